/*
 * Keeps the sprites of a menu and turns pointer and button input into the index of a chosen entry.
 * AddEntry fills entries_ and rects_ side by side, so one index names an entry in both, in the
 * hover tracker's result and in what Choose returns. Choose waits a frame, asks the tracker for
 * the entry under the pointer, swaps frames and lets Decide judge the buttons.
 */
#include "script/screens/menu_screen.h"

#include "dxdraw/dxdraw/screen_surface.h"
#include "dxdraw/view/hover_tracker.h"
#include "script/frame/frame_loop.h"
#include "script/frame/input_state.h"

namespace nesu {

DxDraw::DxSprite* MenuScreen::AddSprite(DxDraw::DxSurface* picture, const TEXANIM* frame, uint32_t bltFlags, int x,
                                        int y) {
    SpriteHolder sprite = HoldSprite(new DxDraw::DxSprite(picture, frame, bltFlags));
    sprite->SetPos(x, y);
    if (FrameTargets.screen) FrameTargets.screen->AddChild(sprite.get());
    sprites_.push_back(sprite);
    return sprite.get();
}

int MenuScreen::AddEntry(DxDraw::DxSprite* sprite, const TEXANIM& normal, const TEXANIM& hover, const RECT& hit) {
    entries_.push_back({sprite, normal, hover});
    rects_.push_back(hit);
    return static_cast<int>(entries_.size()) - 1;
}

int MenuScreen::AddButton(DxDraw::DxSurface* picture, const TEXANIM& normal, const TEXANIM& hover, int x, int y,
                          const RECT& hit, uint32_t bltFlags) {
    return AddEntry(AddSprite(picture, &normal, bltFlags, x, y), normal, hover, hit);
}

// With entry 2 hovered and both buttons pressed, kRightFirst gives kBack, while kLeftFirst and
// kNone give 2; a right click alone under kNone gives -1.
int MenuScreen::Decide(int hovered, uint32_t pushed, MenuBack back) {
    const bool left = hovered >= 0 && (pushed & INPUT_LBUTTON);
    const bool right = back != MenuBack::kNone && (pushed & INPUT_RBUTTON);
    if (right && (back == MenuBack::kRightFirst || !left)) return kBack;
    return left ? hovered : -1;
}

void MenuScreen::ShowFrame(int index, bool hover) {
    const Entry& e = entries_[static_cast<size_t>(index)];
    e.sprite->SetSpriteInfo(hover ? &e.hover : &e.normal);
}

int MenuScreen::Choose(MenuBack back) {
    // An earlier call may have returned with an entry still on its hover frame.
    for (int i = 0; i < entryCount(); ++i) ShowFrame(i, false);
    HoverTracker hover;
    hover.Reset();
    int last = -1;
    for (;;) {
        WaitFrame();
        const int hovered = hover.Update(rects_.data(), static_cast<int>(rects_.size()), InputState.mouseX,
                                         InputState.mouseY, nullptr);
        // Only the entry left and the one entered change frame; a negative index means no entry.
        if (hovered != last) {
            if (last >= 0) ShowFrame(last, false);
            if (hovered >= 0) ShowFrame(hovered, true);
            last = hovered;
        }
        const int chosen = Decide(hovered, InputState.pushed, back);
        if (chosen != -1) return chosen;
    }
}

void MenuScreen::ShowEntries(bool shown) {
    for (const Entry& e : entries_) shown ? e.sprite->Show() : e.sprite->Hide();
}

void MenuScreen::ShowAll(bool shown) {
    for (const SpriteHolder& s : sprites_) shown ? s->Show() : s->Hide();
}

void MenuScreen::Clear() {
    // The entries point to the sprites without owning them, so they go first.
    entries_.clear();
    rects_.clear();
    while (!sprites_.empty()) sprites_.pop_back();
}

}  // namespace nesu
