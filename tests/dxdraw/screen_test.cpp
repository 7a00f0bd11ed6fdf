// Frame presentation: what each presented frame redraws and hands to the
// window, frame skipping, repaints, and a layered scene checked pixel by
// pixel.
#include <gtest/gtest.h>

#include <vector>

#include "dxdraw/display/direct_draw.h"
#include "dxdraw/dxdraw/screen_surface.h"
#include "dxdraw/dxdraw/sprite.h"
#include "platform/presenter.h"

namespace nesu::DxDraw {
namespace {

using platform::RecordingPresenter;

DxSurface32* Solid(int w, int h, uint32_t color) {
    auto* s = static_cast<DxSurface32*>(CreateSurface(32));
    s->Create(w, h);
    s->Fill(nullptr, color, 255);
    return s;
}

// A small screen hung under a root group, as the engine builds it, with a
// recording window.
struct Stage {
    explicit Stage(int w = 32, int h = 24) : window(w, h) {
        screen = new DxScreenSurface32(nullptr, nullptr);
        screen->CreateBackBuffer(w, h);
        root.AddChild(screen);
        ctx.window = &window;
    }
    ~Stage() {
        root.Detach();
        for (DxSurface* s : owned) s->Release();
    }
    DxSprite* Add(ssGroup* parent, DxSurface* pic, int x, int y, uint32_t flags = 0) {
        auto* s = new DxSprite(pic, nullptr, flags);
        s->SetPos(x, y);
        parent->AddChild(s);
        return s;
    }
    DxSurface32* Pic(int w, int h, uint32_t color) {
        owned.push_back(Solid(w, h, color));
        return static_cast<DxSurface32*>(owned.back());
    }
    // One frame of the frame loop: the update pass, then the draw pass.
    std::vector<RECT> Frame() {
        window.ClearRecord();
        root.Update();
        root.Draw(&ctx);
        return window.presented();
    }
    uint32_t Px(int x, int y) const { return window.PixelAt(x, y); }
    uint32_t Back(int x, int y) const {
        return *reinterpret_cast<uint32_t*>(screen->GetBackBuffer()->GetPixelAddress(x, y)) & 0xFFFFFF;
    }

    RecordingPresenter window;
    DxDrawGroup root;
    DxScreenSurface32* screen;
    DRAWCONTEXT ctx;
    std::vector<DxSurface*> owned;
};

TEST(Screen, MovedSpritePresentsTheUnionAndClearsItsOldArea) {
    Stage st;
    DxSurface32* red = st.Pic(4, 4, 0xFF0000);
    DxSprite* s = st.Add(st.screen, red, 2, 2);
    EXPECT_EQ(st.Frame(), (std::vector<RECT>{{2, 2, 6, 6}}));
    EXPECT_EQ(st.Px(2, 2), 0xFF0000u);
    EXPECT_EQ(st.Px(6, 6), 0u);

    s->SetPos(10, 4);
    EXPECT_EQ(st.Frame(), (std::vector<RECT>{{2, 2, 14, 8}}));
    EXPECT_EQ(st.Px(2, 2), 0u);  // old area cleared to black
    EXPECT_EQ(st.Px(5, 3), 0u);
    EXPECT_EQ(st.Px(10, 4), 0xFF0000u);
    EXPECT_EQ(st.Px(13, 7), 0xFF0000u);
    EXPECT_EQ(st.Px(14, 7), 0u);
    EXPECT_TRUE(st.Frame().empty());  // nothing dirty, nothing copied
}

TEST(Screen, SkipReloadThreePresentsOneFrameInFour) {
    Stage st;
    DxSprite* s = st.Add(st.screen, st.Pic(2, 2, 0x00FF00), 0, 0);
    st.screen->m_nSkipReload = 3;
    std::vector<int> presented;
    for (int frame = 1; frame <= 12; ++frame) {
        s->SetPos(frame, 0);
        if (!st.Frame().empty()) presented.push_back(frame);
    }
    EXPECT_EQ(presented, (std::vector<int>{1, 5, 9}));
    // Moves during left-out frames are drawn at the next presented one.
    EXPECT_EQ(st.Px(9, 0), 0x00FF00u);
    EXPECT_EQ(st.Px(8, 0), 0u);
}

TEST(Screen, PaintRepaintsAtOnceWithoutEndingTheFrame) {
    Stage st;
    DxSprite* s = st.Add(st.screen, st.Pic(4, 4, 0x0000FF), 4, 4);
    st.Frame();
    RecordingPresenter other(32, 24);  // a window whose contents were lost
    s->SetPos(8, 4);                    // a change the paint must not consume
    RECT area{0, 0, 8, 8};
    st.screen->OnMessage(VIEWMSG_PAINT, reinterpret_cast<ViewWord>(&area), reinterpret_cast<ViewWord>(&other));
    // The paint redraws the scene as it is now into the union of its area
    // and the dirty views'.
    EXPECT_EQ(other.presented(), (std::vector<RECT>{{0, 0, 12, 8}}));
    EXPECT_EQ(other.PixelAt(4, 4), 0u);
    EXPECT_EQ(other.PixelAt(8, 4), 0x0000FFu);
    EXPECT_EQ(s->m_nDirty, DIRTY_MOVED);  // still dirty
    // The next presented frame draws the same area again with its own.
    EXPECT_EQ(st.Frame(), (std::vector<RECT>{{0, 0, 12, 8}}));
    EXPECT_EQ(st.Px(4, 4), 0u);
    EXPECT_EQ(st.Px(8, 4), 0x0000FFu);
}

TEST(Screen, DestroyedGroupOfSpritesIsClearedAtTheNextFrame) {
    Stage st;
    auto* layer = new DxDrawGroup;
    st.screen->AddChild(layer);
    DxSurface32* pic = st.Pic(3, 3, 0xFFFFFF);
    st.Add(layer, pic, 1, 1);
    st.Add(layer, pic, 20, 10);
    st.Frame();
    ASSERT_EQ(st.Px(21, 11), 0xFFFFFFu);
    layer->Destroy();
    EXPECT_EQ(st.Frame(), (std::vector<RECT>{{1, 1, 23, 13}}));
    EXPECT_EQ(st.Px(1, 1), 0u);
    EXPECT_EQ(st.Px(21, 11), 0u);
}

TEST(Screen, FullFlushClippingCaptureAndCursor) {
    Stage st;
    st.Add(st.screen, st.Pic(4, 4, 0x808080), 0, 0);
    st.Frame();
    // A full flush redraws everything even when nothing is dirty.
    st.window.ClearRecord();
    st.screen->FlushDirty(&st.window, true, nullptr, true);
    EXPECT_EQ(st.window.presented(), (std::vector<RECT>{{0, 0, 32, 24}}));
    // The flush alone ends no frame: the next one draws that area again.
    EXPECT_EQ(st.Frame(), (std::vector<RECT>{{0, 0, 32, 24}}));
    // A dirty rectangle reaching outside is clipped to the screen.
    RECT outside{-10, -10, 20, 20};
    st.screen->OnMessage(VIEWMSG_ADDDIRTYRECT, reinterpret_cast<ViewWord>(&outside), 0);
    EXPECT_EQ(st.Frame(), (std::vector<RECT>{{0, 0, 20, 20}}));
    RECT far{100, 100, 120, 120};
    st.screen->OnMessage(VIEWMSG_ADDDIRTYRECT, reinterpret_cast<ViewWord>(&far), 0);
    EXPECT_TRUE(st.Frame().empty());

    DxSurface* shot = st.screen->CaptureScreen();
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->GetWidth(), 32);
    EXPECT_EQ(*reinterpret_cast<uint32_t*>(shot->GetPixelAddress(3, 3)) & 0xFFFFFF, 0x808080u);
    EXPECT_EQ(shot->GetRefCount(), 1u);
    shot->Release();

    EXPECT_EQ(SystemCursorFlag, 1u);
    DxSurface32* arrow = Solid(8, 8, 0);
    {
        DxScreenSurface32 withCursor(arrow, nullptr);
        EXPECT_EQ(SystemCursorFlag, 0u);
        ASSERT_NE(withCursor.GetCursorSprite(), nullptr);
        EXPECT_EQ(withCursor.GetCursorSprite()->m_Blt.flags, BLT_ALPHA);
        EXPECT_EQ(withCursor.GetCursorSprite()->GetParent(), nullptr);
        // Without a back buffer nothing is presented.
        RecordingPresenter w(8, 8);
        DRAWCONTEXT c;
        c.window = &w;
        withCursor.Draw(&c);
        EXPECT_TRUE(w.presented().empty());
        EXPECT_EQ(withCursor.CaptureScreen(), nullptr);
    }
    arrow->Release();
    DxScreenSurface32 plain(nullptr, nullptr);
    EXPECT_EQ(SystemCursorFlag, 1u);
}

TEST(Screen, DisplayThatDoesNotPresentStillEndsTheFrame) {
    Stage st;
    DxSprite* s = st.Add(st.screen, st.Pic(2, 2, 0xFF00FF), 0, 0);
    DxDirectDraw display;
    display.m_bPresent = 0;
    st.ctx.display = &display;
    EXPECT_TRUE(st.Frame().empty());
    EXPECT_EQ(st.Back(0, 0), 0xFF00FFu);  // composed all the same
    EXPECT_EQ(s->m_nDirty, 0u);
    display.m_bPresent = 1;
    s->SetPos(4, 0);
    EXPECT_EQ(st.Frame(), (std::vector<RECT>{{0, 0, 6, 2}}));
}

TEST(Screen, SpritesOutsideTheScreenDrawNothing) {
    Stage st;
    // The frame loop's context has no target: a sprite hung under the root
    // beside the screen is passed over.
    st.Add(&st.root, st.Pic(4, 4, 0xFFFFFF), 0, 0);
    st.Frame();
    EXPECT_EQ(st.Px(0, 0), 0u);
}

// Background, a sprite with per-pixel transparency, and a hidden group
// whose sprite must not show, on a 6 x 4 screen.
TEST(Screen, LayeredSceneIsComposedPixelByPixel) {
    Stage st(6, 4);
    DxSurface32* bg = st.Pic(6, 4, 0x102030);
    DxSurface32* mark = st.Pic(3, 2, 0xFF0000);
    // Transparency byte 255 (invisible) on the middle column of the mark.
    for (int y = 0; y < 2; ++y) mark->GetPixelAddress(1, y)[3] = 255;
    DxSurface32* hiddenPic = st.Pic(6, 4, 0x00FF00);
    st.Add(st.screen, bg, 0, 0);
    auto* chars = new DxDrawGroup;
    chars->SetPos(1, 1);
    st.screen->AddChild(chars);
    st.Add(chars, mark, 1, 0, BLT_ALPHA);
    auto* hidden = new DxDrawGroup;
    st.screen->AddChild(hidden);
    st.Add(hidden, hiddenPic, 0, 0);
    hidden->Hide();
    st.Frame();
    const uint32_t B = 0x102030, R = 0xFF0000;
    const uint32_t expected[4][6] = {
        {B, B, B, B, B, B},
        {B, B, R, B, R, B},
        {B, B, R, B, R, B},
        {B, B, B, B, B, B},
    };
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(st.Px(x, y), expected[y][x]) << x << "," << y;
    // Showing the group covers everything with its sprite.
    hidden->Show();
    EXPECT_EQ(st.Frame(), (std::vector<RECT>{{0, 0, 6, 4}}));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(st.Px(x, y), 0x00FF00u) << x << "," << y;
}

}  // namespace
}  // namespace nesu::DxDraw
