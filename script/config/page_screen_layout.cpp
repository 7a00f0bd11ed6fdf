/*
 * Turns the config.xml element of a page screen into a PageScreenLayout and works out frames, hit
 * areas and running numbers from it. A running number counts through all pages and picks the row
 * in the thumbnail sheet, so the counting in ReadPageScreenLayout and ItemsBefore must match the
 * order of the sheet's rows.
 */
#include "script/config/page_screen_layout.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "script/config/config_file.h"
#include "script/config/value_formats.h"

namespace nesu {
namespace {

// Sums and products of layout numbers stay in the int range.
int32_t Clamp(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

const std::u16string_view kButtonNames[kPageButtonCount] = {u"exit", u"prev", u"next"};

}  // namespace

TEXANIM PageButtonLayout::NormalFrame() const { return AreaFrame(nx, ny, w, h); }
TEXANIM PageButtonLayout::HoverFrame() const { return AreaFrame(hx, hy, w, h); }

// Pages of 12, 12 and 5 elements give 24 for page 2. A page past the end gives the total, which
// TotalItems relies on, and a negative one gives 0.
int PageScreenLayout::ItemsBefore(int page) const {
    int64_t n = 0;
    for (int p = 0; p < page && p < static_cast<int>(pages.size()); ++p) n += pages[p].elementCount;
    return Clamp(n);
}

int PageScreenLayout::TotalItems() const { return ItemsBefore(static_cast<int>(pages.size())); }

TEXANIM PageScreenLayout::ThumbFrame(int g, bool hover) const {
    // With a rowPitch of 105, running number 24 starts at y = 2520.
    return AreaFrame(hover ? hoverX : 0, Clamp(int64_t{g} * rowPitch), thumbWidth, thumbHeight);
}

RECT PageScreenLayout::ItemHitRect(const PageItemLayout& item) const {
    return DxDraw::RectFromXYWH(item.pos.x, item.pos.y, thumbWidth, thumbHeight);
}

PageScreenLayout ReadPageScreenLayout(std::u16string_view screen) {
    std::unique_ptr<XML::Node> root = ReadConfigFile();
    const XML::Node& element = RequireElement(*root, screen, u"");
    const std::u16string path(screen);
    PageScreenLayout layout;
    ScanIntList(RequireAttribute(element, u"width", path), &layout.thumbWidth, 1);
    ScanIntList(RequireAttribute(element, u"height", path), &layout.thumbHeight, 1);
    // Filled with the defaults first, because a number that cannot be read leaves its place
    // untouched.
    int cell[2] = {layout.hoverX, layout.rowPitch};
    ScanIntList(RequireAttribute(element, u"thumbsize", path), cell, 2);
    layout.hoverX = cell[0];
    layout.rowPitch = cell[1];
    for (int b = 0; b < kPageButtonCount; ++b) {
        int v[8] = {};
        RequireIntList(element, kButtonNames[b], path, v, 8);
        layout.buttons[b] = {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]};
    }
    const std::u16string itemPath = path + u"/page/cg";
    for (const XML::Node* page : element.FindChildren(u"page")) {
        PageLayout p;
        // Counts every child element, not only "cg", so elementCount can exceed items.size();
        // running numbers go by this count.
        for (const XML::Node* child : page->children) p.elementCount += child->kind == XML::kElementNode;
        for (const XML::Node* cg : page->FindChildren(u"cg")) {
            PageItemLayout item;
            int pos[2] = {};
            RequireIntList(*cg, u"pos", itemPath, pos, 2);
            item.pos = {pos[0], pos[1]};
            item.flag = RequireAttribute(*cg, u"flag", itemPath);
            item.text = cg->GetText();
            p.items.push_back(std::move(item));
        }
        layout.pages.push_back(std::move(p));
    }
    return layout;
}

}  // namespace nesu
