// The page screen that the CG album and the scene replay share: pages of
// thumbnails laid out by config.xml, each page with its background picture
// (which also holds the frames of the exit, previous-page and next-page
// buttons) and its items cut from one thumbnail sheet. An unlocked item
// shows its own thumbnail and lights up under the pointer; a locked one
// shows the sheet's locked thumbnail (the row after every item's) and does
// nothing.
//
// The right button or the exit button leaves; the page buttons turn pages
// (the previous-page button is hidden on the first page and the next-page
// button on the last, where clicking their place does nothing); a click on
// an unlocked item hands it to the screen, and afterwards the page is built
// again.
#pragma once

#include <string_view>

#include "script/config/page_screen_layout.h"
#include "script/pictures/script_image.h"
#include "script/screens/menu_screen.h"

namespace nesu {

// What tells the two page screens apart.
struct PageScreenKind {
    std::u16string_view element;     // of config.xml
    const char16_t* pagePicture;     // format of the page picture, page counted from 1
    std::u16string_view thumbSheet;  // the thumbnail sheet
    bool (*unlocked)(std::u16string_view flag);
    // The title music is started again each time a page is built.
    bool titleMusicAtEveryPage;
};

class PageScreen {
public:
    // Reads the layout of the kind's element afresh. A layout without any
    // page raises the error exception naming config.xml.
    explicit PageScreen(const PageScreenKind& kind);
    PageScreen(const PageScreenKind&&) = delete;

    // Called for the unlocked item the player clicked; the page's sprites
    // are still shown. The page is built again when it returns.
    using ItemAction = void (*)(PageScreen& screen, const PageItemLayout& item);
    // Builds the first page and runs the menu loop until the player leaves.
    // A missing page picture or thumbnail sheet raises the picture loader's
    // error. Whatever leaves it (a menu jump, an error) removes the page.
    void Run(ItemAction action);

    // Hides or shows the background, the items and the buttons.
    void ShowPage(bool shown);

private:
    // What one page holds: the pictures before the sprites that show them.
    struct Page {
        SurfaceRef picture;
        SurfaceRef thumbs;
        MenuScreen menu;
        std::vector<MENUDATA> items;
    };
    void Build(Page& page);

    const PageScreenKind& kind_;
    PageScreenLayout layout_;
    int current_ = 0;
    Page* page_ = nullptr;
};

}  // namespace nesu
