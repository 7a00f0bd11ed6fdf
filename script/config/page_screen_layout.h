// The layout of the two page screens, the CG album (config.xml element
// "cgalbum") and the scene replay ("sceneplay"), which each screen reads
// afresh every time it opens: the thumbnail cells, the exit and page
// buttons, and the pages with their items.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dxdraw/dxsurface/texanim.h"
#include "dxdraw/rect_ops.h"
#include "lib/geometry.h"

namespace nesu {

inline constexpr std::u16string_view kCgAlbumElement = u"cgalbum";
inline constexpr std::u16string_view kScenePlayElement = u"sceneplay";

// A button: it stands at (x, y); its normal frame is (nx, ny, nx + w,
// ny + h) of the page picture and its hover frame (hx, hy, hx + w, hy + h).
struct PageButtonLayout {
    int x = 0, y = 0, w = 0, h = 0, nx = 0, ny = 0, hx = 0, hy = 0;

    TEXANIM NormalFrame() const;
    TEXANIM HoverFrame() const;
    // Its right and bottom edges stay in the int range, as the frames' do.
    RECT HitRect() const { return DxDraw::RectFromXYWH(x, y, w, h); }
};

enum PageScreenButton : int { PAGEBUTTON_EXIT = 0, PAGEBUTTON_PREV = 1, PAGEBUTTON_NEXT = 2, kPageButtonCount = 3 };

// One item (a "cg" element of a page).
struct PageItemLayout {
    POINT pos{};         // the thumbnail's top-left corner on the screen
    std::u16string flag;  // the album prefix or the scene label
    std::u16string text;  // the element's text (the album's picture codes)
};

struct PageLayout {
    int elementCount = 0;  // child elements of the page, items and any others
    std::vector<PageItemLayout> items;
};

struct PageScreenLayout {
    int thumbWidth = 140;  // kept when the value does not parse
    int thumbHeight = 105;
    int hoverX = 0;  // the hover column's x offset in the thumbnail sheet
    int rowPitch = 0;
    PageButtonLayout buttons[kPageButtonCount];
    std::vector<PageLayout> pages;

    // The running number of the first item of a page: the child elements
    // of every page before it.
    int ItemsBefore(int page) const;
    // The child elements of all pages; the thumbnail row of the locked frame.
    int TotalItems() const;
    // The thumbnail frame of running number g, normal or hovered.
    TEXANIM ThumbFrame(int g, bool hover) const;
    // Where the item takes clicks: its thumbnail's place on the screen,
    // its right and bottom edges kept in the int range.
    RECT ItemHitRect(const PageItemLayout& item) const;
};

// Reads the element (kCgAlbumElement or kScenePlayElement) of config.xml.
// width, height and thumbsize keep their defaults when they do not parse;
// exit, prev and next need eight numbers each and an item's pos two, or
// the error exception is raised, as it is for anything missing.
PageScreenLayout ReadPageScreenLayout(std::u16string_view screen);

}  // namespace nesu
