// The machinery that every menu screen of the game shares: the title and
// its two submenus, the manual, the CG album and the scene replay.
//
// A screen's sprites are held by a MenuScreen, which adds them to the
// screen surface (above everything already there, later ones above earlier
// ones) and destroys them, newest first, however the screen ends: when it
// returns, and when a ScriptException (a menu jump) or the error exception
// leaves it. The pictures the sprites show are the screen's own and must
// outlive them, so a screen declares its pictures before its MenuScreen.
//
// Some of the sprites are entries of the menu loop: each has a normal and a
// hover frame of its picture and a hit rectangle in screen coordinates
// (left and top inside, right and bottom outside), and is numbered in the
// order the entries were added. The loop runs one frame per pass: the entry
// under the pointer shows its hover frame, every other entry its normal
// frame; a newly pressed left button on an entry chooses it, a newly
// pressed right button goes back where the screen has a back action. There
// is no keyboard navigation and no sound on hover or click.
#pragma once

#include <cstdint>
#include <vector>

#include "dxdraw/dxdraw/sprite.h"
#include "dxdraw/dxsurface/texanim.h"
#include "lib/geometry.h"
#include "script/panels/panel_sprites.h"

namespace nesu {

// One item of a page screen's current page: 1 when it may be chosen, 0
// when it is locked.
struct MENUDATA {
    uint8_t unlocked = 0;
};

// What the right button does in a menu loop, and which click wins when
// both buttons go down in the same frame.
enum class MenuBack : uint8_t {
    kNone,        // nothing (the title)
    kLeftFirst,   // goes back; a left click on an entry in the same frame wins (the submenus)
    kRightFirst,  // goes back and wins over a left click (the manual, the page screens)
};

class MenuScreen {
public:
    // What Choose returns for the back action.
    static constexpr int kBack = -2;

    MenuScreen() = default;
    ~MenuScreen() { Clear(); }
    MenuScreen(const MenuScreen&) = delete;
    MenuScreen& operator=(const MenuScreen&) = delete;

    // A new shown sprite over the picture (null: none yet) with the frame
    // (null: the whole picture) and the blit flags, at (x, y), added to the
    // screen surface as its newest child.
    DxDraw::DxSprite* AddSprite(DxDraw::DxSurface* picture, const TEXANIM* frame, uint32_t bltFlags, int x, int y);
    // Makes one of this screen's sprites the next entry of the loop; returns
    // its index.
    int AddEntry(DxDraw::DxSprite* sprite, const TEXANIM& normal, const TEXANIM& hover, const RECT& hit);
    // A sprite on its normal frame at (x, y), made the next entry.
    int AddButton(DxDraw::DxSurface* picture, const TEXANIM& normal, const TEXANIM& hover, int x, int y,
                  const RECT& hit, uint32_t bltFlags = 0);

    // The menu loop: every entry on its normal frame, then frame after
    // frame (WaitFrame) until a choice. Returns the index of the entry
    // chosen with the left button, or kBack. A hidden entry keeps its hit
    // rectangle and can still be chosen. A ScriptException and the error
    // exception pass through.
    int Choose(MenuBack back);

    // Puts the entry on its hover frame or back on its normal frame.
    void ShowFrame(int index, bool hover);
    // Shows or hides the entries' sprites, or every sprite of the screen.
    void ShowEntries(bool shown);
    void ShowAll(bool shown);
    // Destroys every sprite, newest first, and forgets the entries.
    void Clear();

    const std::vector<SpriteHolder>& sprites() const { return sprites_; }
    DxDraw::DxSprite* entrySprite(int index) const { return entries_[static_cast<size_t>(index)].sprite; }
    int entryCount() const { return static_cast<int>(entries_.size()); }

private:
    struct Entry {
        DxDraw::DxSprite* sprite = nullptr;
        TEXANIM normal{};
        TEXANIM hover{};
    };
    // The chosen entry after a frame's input, kBack, or -1 for none.
    static int Decide(int hovered, uint32_t pushed, MenuBack back);

    std::vector<SpriteHolder> sprites_;
    std::vector<Entry> entries_;
    std::vector<RECT> rects_;
};

}  // namespace nesu
