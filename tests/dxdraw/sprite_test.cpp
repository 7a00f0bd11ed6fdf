// Sprites: screen rectangles, the dirty areas they report, drawing at the
// collected rectangle, hit tests and the surface sprite's reference count.
#include <gtest/gtest.h>

#include <vector>

#include "dxdraw/dxdraw/dirty_rect_list.h"
#include "dxdraw/dxdraw/draw_context.h"
#include "dxdraw/dxdraw/sprite.h"

namespace nesu::DxDraw {
namespace {

// The caller gets the surface's first reference and has to give it back with Release.
DxSurface32* Solid(int w, int h, uint32_t color) {
    auto* s = static_cast<DxSurface32*>(CreateSurface(32));
    s->Create(w, h);
    s->Fill(nullptr, color, 255);
    // Fill itself marks the filled area as updated, so the update rectangle is emptied here.
    // Without this a test would find a pending change that it did not make.
    s->SetUpdateRect(RECT{});
    return s;
}

// Sizes are stored in 16 unsigned bits and hot spots in 16 signed ones. A width of 40000 therefore
// fits the field, but reads as 40000 - 65536 = -25536 once it is taken as a signed 16-bit number.
TEXANIM Frame(int w, int h, int hx, int hy, RECT src) {
    TEXANIM f;
    f.width = static_cast<uint16_t>(w);
    f.height = static_cast<uint16_t>(h);
    f.hot_x = static_cast<int16_t>(hx);
    f.hot_y = static_cast<int16_t>(hy);
    f.left = src.left;
    f.top = src.top;
    f.right = src.right;
    f.bottom = src.bottom;
    return f;
}

// A root group standing in for the screen: collects in list mode and keeps
// what climbs to it.
class Top : public DxDrawGroup {
public:
    // Dirty rectangles sent up by children end here: the rectangle is copied into `added`, so the
    // sender's may go away. Other messages go on to the base group, which still does the
    // collecting, drawing and hit testing.
    uint32_t OnMessage(uint32_t msg, ViewWord a, ViewWord b) override {
        if (msg == VIEWMSG_ADDDIRTYRECT) {
            added.push_back(*reinterpret_cast<const RECT*>(a));
            return 1;
        }
        return DxDrawGroup::OnMessage(msg, a, b);
    }
    // Plays one frame's collection: the sprites work out their rectangles and put the dirty ones
    // into the list, then VIEWMSG_ENDFRAME clears the update rectangles of the sources. The end
    // must come second, because collecting still reads them.
    std::vector<RECT> Collect(bool endFrame = true) {
        DirtyRectList list(500);
        list.Reset(1);
        OnMessage(VIEWMSG_COLLECTDIRTY, 0, reinterpret_cast<ViewWord>(&list));
        if (endFrame) OnMessage(VIEWMSG_ENDFRAME, 0, 0);
        std::vector<RECT> out;
        // All-zero rectangles are dropped, so a frame that reports nothing compares equal to an
        // empty vector.
        for (int i = 0; i < list.count(); ++i)
            if (!(list.rects()[i] == RECT{})) out.push_back(list.rects()[i]);
        return out;
    }
    std::vector<RECT> added;
};

TEST(Sprite, ScreenRectangles) {
    struct Case {
        const char* what;
        float x, y;
        TEXANIM frame;
        POINT group;
        RECT expected;
    };
    // A corner is the truncated position plus the group's offset minus the hot spot: 100 + 10 - 8
    // = 102 and 50 - 20 - 8 = 22 in the moved group. Fractions go towards zero, so -2.9 gives -2,
    // not -3. Left wraps in 16 bits: -32760 - 100 = -32860, and adding 65536 gives 32676. The
    // right edge is added afterwards: 32676 + 16 = 32692.
    const Case cases[] = {
        {"hot spot", 100, 50, Frame(16, 16, 8, 8, {0, 0, 16, 16}), {0, 0}, {92, 42, 108, 58}},
        {"in a moved group", 100, 50, Frame(16, 16, 8, 8, {0, 0, 16, 16}), {10, -20}, {102, 22, 118, 38}},
        {"negative hot spot", 0, 0, Frame(4, 2, -3, -1, {0, 0, 4, 2}), {0, 0}, {3, 1, 7, 3}},
        {"fraction truncated", 2.9f, -2.9f, Frame(1, 1, 0, 0, {0, 0, 1, 1}), {0, 0}, {2, -2, 3, -1}},
        {"width of 32768 is negative", 0, 0, Frame(32768, 4, 0, 0, {0, 0, 4, 4}), {0, 0}, {0, 0, -32768, 4}},
        {"width of 40000 is negative", 10, 0, Frame(40000, 4, 0, 0, {0, 0, 4, 4}), {0, 0}, {10, 0, 10 - 25536, 4}},
        {"left wraps in 16 bits", -32760, 0, Frame(16, 1, 100, 0, {0, 0, 16, 1}), {0, 0}, {32676, 0, 32692, 1}},
        {"position beyond 16 bits", 32777, 0, Frame(16, 1, 0, 0, {0, 0, 16, 1}), {0, 0}, {-32759, 0, -32743, 1}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Top top;
        top.SetPos(k.group.x, k.group.y);
        auto* s = new DxSprite(nullptr, &k.frame, 0);
        s->SetPos(k.x, k.y);
        top.AddChild(s);
        // SetPos alone leaves m_rcCurrent as it was; the collection computes it. The sprite needs
        // no source surface for this, as the size comes from its frame.
        top.Collect();
        EXPECT_EQ(s->m_rcCurrent, k.expected);
    }
}

TEST(Sprite, ConstructionAndFrames) {
    DxSurface32* pic = Solid(30, 20, 0x123456);
    {
        // Without a frame the sprite takes the whole source as its picture, here 30 x 20 with the
        // hot spot left out of the call. The flags reach m_Blt unchanged.
        DxSprite s(pic, nullptr, 0x10002);
        TEXANIM f;
        s.GetSpriteInfo(&f);
        EXPECT_EQ(f.width, 30);
        EXPECT_EQ(f.height, 20);
        EXPECT_EQ((RECT{f.left, f.top, f.right, f.bottom}), (RECT{0, 0, 30, 20}));
        EXPECT_EQ(s.m_Blt.flags, 0x10002u);
        EXPECT_EQ(s.m_Blt.level, 32);
        EXPECT_EQ(s.m_Blt.mask, nullptr);
        EXPECT_EQ(s.m_nDirty, DIRTY_MOVED);
        EXPECT_FALSE(s.OwnsSurface());

        TEXANIM small = Frame(5, 5, 1, 1, {2, 2, 7, 7});
        // Cleared by hand, so that the flag checked below can only come from SetSpriteInfo.
        s.m_nDirty = 0;
        s.SetSpriteInfo(&small);
        s.GetSpriteInfo(&f);
        EXPECT_EQ(f.hot_x, 1);
        EXPECT_EQ(s.m_nDirty, DIRTY_CHANGED);
        s.SetSpriteInfo(nullptr);  // back to the whole source
        s.GetSpriteInfo(&f);
        EXPECT_EQ(f.width, 30);
    }
    DxSprite empty(nullptr, nullptr, 0);
    empty.m_nDirty = 0;
    // With neither a frame nor a source there is no size to fall back on: the frame stays zero and
    // the sprite is not marked dirty.
    empty.SetSpriteInfo(nullptr);
    EXPECT_EQ(empty.m_nDirty, 0u);
    TEXANIM f;
    empty.GetSpriteInfo(&f);
    EXPECT_EQ(f.width, 0);

    // An owned source is released when replaced; a new one is not owned.
    pic->AddRef();
    // The reference added above is the one handed over by SetOwnsSurface(true). Replacing the
    // source drops it, so the count goes from 2 to 1 and the test's own reference remains.
    empty.SetSurface(pic);
    empty.SetOwnsSurface(true);
    DxSurface32* other = Solid(2, 2, 0);
    empty.SetSurface(other);
    EXPECT_EQ(pic->GetRefCount(), 1u);
    EXPECT_FALSE(empty.OwnsSurface());
    EXPECT_EQ(empty.m_nDirty, DIRTY_CHANGED);
    // SetSurface has reset the ownership flag, so it must be set again before `other` is let go;
    // otherwise its one reference would stay behind.
    empty.SetOwnsSurface(true);
    empty.SetSurface(nullptr);  // releases `other` for good
    pic->Release();
}

TEST(Sprite, HiddenSpriteReportsItsOldAreaOnce) {
    DxSurface32* pic = Solid(10, 10, 0xFF0000);
    Top top;
    auto* s = new DxSprite(pic, nullptr, 0);
    s->SetPos(5, 5);
    top.AddChild(s);
    EXPECT_EQ(top.Collect(), (std::vector<RECT>{{5, 5, 15, 15}}));
    s->Hide();
    // The area drawn last frame has to be repainted without the sprite, so hiding reports the old
    // rectangle one more time. After that m_rcCurrent is empty and there is nothing left to
    // report.
    EXPECT_EQ(top.Collect(), (std::vector<RECT>{{5, 5, 15, 15}}));
    EXPECT_EQ(s->m_rcCurrent, (RECT{}));
    s->SetPos(50, 50);  // moving a hidden sprite covers nothing new
    EXPECT_TRUE(top.Collect().empty());
    EXPECT_TRUE(top.Collect().empty());
    // Destroying a sprite reports its drawn area to the parent, which would show up in `added`.
    // This one was hidden and collected before, so its area is already empty.
    s->Destroy();
    EXPECT_TRUE(top.added.empty());  // nothing drawn to clear
    pic->Release();
}

TEST(Sprite, OnlyTheChangedPartOfTheSourceIsReported) {
    struct Case {
        const char* what;
        RECT frameSource;
        POINT pos;
        RECT changed;
        uint32_t alsoFlags;
        std::vector<RECT> expected;
    };
    // A change moves from source to screen by subtracting the frame's corner and adding the
    // position: 20 - 16 + 100 = 104 and 30 - 16 + 100 = 114. It is first cut to the frame, so {60,
    // 60, 90, 90} ends at 64. DIRTY_MOVED overrides this and reports the full 64 x 64 sprite.
    const Case cases[] = {
        {"inside", {0, 0, 64, 64}, {100, 100}, {10, 10, 20, 20}, 0, {{110, 110, 120, 120}}},
        {"frame offset in the source", {16, 16, 80, 80}, {100, 100}, {20, 20, 30, 30}, 0, {{104, 104, 114, 114}}},
        {"partly outside the frame", {0, 0, 64, 64}, {0, 0}, {60, 60, 90, 90}, 0, {{60, 60, 64, 64}}},
        {"outside the frame", {0, 0, 64, 64}, {0, 0}, {70, 70, 90, 90}, 0, {}},
        {"moved as well", {0, 0, 64, 64}, {100, 100}, {10, 10, 20, 20}, DIRTY_MOVED, {{100, 100, 164, 164}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        DxSurface32* pic = Solid(96, 96, 0x00FF00);
        TEXANIM f = Frame(64, 64, 0, 0, k.frameSource);
        Top top;
        auto* s = new DxSprite(pic, &f, 0);
        s->SetPos(k.pos.x, k.pos.y);
        top.AddChild(s);
        // A new sprite starts as DIRTY_MOVED. This first frame uses that up; otherwise the next
        // collection would report the whole sprite in the other cases too.
        top.Collect();
        // The changed area is given in the source's coordinates, not the sprite's or the screen's.
        pic->AddUpdateRect(&k.changed);
        s->Invalidate(k.alsoFlags);
        // Previous and current rectangles are the same, so list mode keeps
        // one copy.
        EXPECT_EQ(top.Collect(), k.expected);
        EXPECT_EQ(pic->GetUpdateRect(), (RECT{}));  // cleared at the end of the frame
        EXPECT_EQ(s->m_nDirty, 0u);
        s->Destroy();
        pic->Release();
    }
}

TEST(Sprite, DrawsAtTheCollectedRectangleClippedToTheContext) {
    DxSurface32* pic = Solid(4, 4, 0xFF0000);
    DxSurface32* target = Solid(16, 16, 0x000000);
    Top top;
    auto* s = new DxSprite(pic, nullptr, 0);
    s->SetPos(2, 2);
    top.AddChild(s);
    top.Collect();
    s->SetPos(8, 8);  // not collected yet: the sprite still draws at (2, 2)
    DRAWCONTEXT ctx;
    ctx.target = target;
    // The sprite covers columns 2 to 5 and rows 2 to 5. The clip ends before column 3, so column 2
    // is drawn over its full height and the rest is cut.
    ctx.clip = {0, 0, 3, 16};
    top.Draw(&ctx);
    // The top byte holds transparency and is masked off, leaving 0xRRGGBB to compare.
    auto px = [&](int x, int y) { return *reinterpret_cast<uint32_t*>(target->GetPixelAddress(x, y)) & 0xFFFFFF; };
    EXPECT_EQ(px(2, 2), 0xFF0000u);
    EXPECT_EQ(px(2, 5), 0xFF0000u);
    EXPECT_EQ(px(3, 2), 0u);  // outside the clip
    EXPECT_EQ(px(8, 8), 0u);

    // A context without a target draws nothing (and does not crash).
    DRAWCONTEXT none;
    none.clip = {0, 0, 16, 16};
    top.Draw(&none);
    top.Draw(nullptr);
    target->Release();
    s->Destroy();
    pic->Release();
}

TEST(Sprite, HitTestCoversTheSpriteArea) {
    DxSurface32* pic = Solid(16, 16, 0);
    Top top;
    top.SetPos(100, 0);
    auto* below = new DxSprite(pic, nullptr, 0);
    auto* above = new DxSprite(pic, nullptr, 0);
    below->SetPos(0, 0);
    above->SetPos(10, 10);
    top.AddChild(below);
    top.AddChild(above);
    // Gives the sprites their screen rectangles: {100, 0, 116, 16} for `below` and {110, 10, 126,
    // 26} for `above`.
    top.Collect();
    struct Case {
        POINT p;
        DxSprite* hit;
        POINT after;
    };
    // A hit turns the point into one relative to the sprite: 112 - 100 - 10 = 2 and 13 - 10 = 3.
    // Right and bottom edges are outside, so x = 125 hits `above` and x = 126 misses. A miss
    // leaves the point and the result pointer alone.
    const Case cases[] = {
        {{112, 13}, above, {2, 3}},   // both cover it: the newest wins
        {{105, 5}, below, {5, 5}},
        {{125, 25}, above, {15, 15}},
        {{126, 10}, nullptr, {126, 10}},
        {{99, 0}, nullptr, {99, 0}},
    };
    for (const Case& k : cases) {
        POINT p = k.p;
        DxSprite* hit = nullptr;
        // Both arguments are addresses: the point is changed in place and the sprite found is
        // written through the second one.
        top.OnMessage(VIEWMSG_HITTEST, reinterpret_cast<ViewWord>(&p), reinterpret_cast<ViewWord>(&hit));
        EXPECT_EQ(hit, k.hit) << k.p.x << "," << k.p.y;
        EXPECT_EQ(p, k.after) << k.p.x << "," << k.p.y;
    }
    // No collection follows, so a hidden sprite has to drop out of the hit test at once and let
    // the one below it be found.
    above->Hide();
    POINT p{112, 13};
    DxSprite* hit = nullptr;
    top.OnMessage(VIEWMSG_HITTEST, reinterpret_cast<ViewWord>(&p), reinterpret_cast<ViewWord>(&hit));
    EXPECT_EQ(hit, below);
    top.Detach();
    pic->Release();
}

TEST(SurfaceSprite, StartsTransparentAndDirtyWhole) {
    Top top;
    auto* s = new DxSurfaceSprite32(8, 6);
    EXPECT_EQ(s->GetRefCount(), 1u);
    // The object is sprite and surface in one and serves as its own source. The cast selects its
    // DxSurface part, whose address may differ from that of the whole object.
    EXPECT_EQ(s->GetSurface(), static_cast<DxSurface*>(s));
    // The whole area starts as updated, which makes the first collection report {3, 4, 11, 10},
    // the full 8 x 6 at (3, 4).
    EXPECT_EQ(s->GetUpdateRect(), (RECT{0, 0, 8, 6}));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(*reinterpret_cast<uint32_t*>(s->GetPixelAddress(x, y)), 0xFF000000u);
    s->SetPos(3, 4);
    top.AddChild(s);
    EXPECT_EQ(top.Collect(), (std::vector<RECT>{{3, 4, 11, 10}}));
    // Drawing into it afterwards reports only what was drawn.
    s->FillXYWH(2, 1, 2, 2, 0xFFFFFF, 255);
    // The fill covers {2, 1, 4, 3} of the surface; with the sprite at (3, 4) this is {5, 5, 7, 7}
    // on the screen.
    EXPECT_EQ(top.Collect(), (std::vector<RECT>{{5, 5, 7, 7}}));
    EXPECT_TRUE(top.Collect().empty());
}

TEST(SurfaceSprite, ReleaseDetachesWhileHeldAndDestroysAtTheLast) {
    Top top;
    auto* layer = new DxDrawGroup;
    auto* s = new DxSurfaceSprite32(4, 4);
    layer->AddChild(s);
    top.AddChild(layer);
    top.Collect();
    // The count is now 2, so the Release below cannot destroy the sprite. It still takes it out of
    // its group and reports the area it covered, which climbs through `layer` to `top`.
    s->AddRef();
    EXPECT_EQ(s->Release(), 1u);
    EXPECT_EQ(s->GetParent(), nullptr);
    EXPECT_EQ(layer->GetFirstChild(), nullptr);
    EXPECT_EQ(top.added, (std::vector<RECT>{{0, 0, 4, 4}}));

    // A group destroying its children only detaches one held elsewhere.
    layer->AddChild(s);
    s->AddRef();
    // The group gives up one reference of 2. The sprite loses its parent but lives on until the
    // Release below.
    layer->Destroy();
    EXPECT_EQ(s->GetRefCount(), 1u);
    EXPECT_EQ(s->GetParent(), nullptr);
    s->FillXYWH(0, 0, 1, 1, 0, 255);  // still alive
    EXPECT_EQ(s->Release(), 0u);

    // Destroy on the last reference (through the surface side as well).
    auto* t = new DxSurfaceSprite32(2, 2);
    top.AddChild(t);
    EXPECT_EQ(t->Destroy(), 0);
    EXPECT_EQ(top.GetFirstChild(), nullptr);
    // Held through the surface base and without any parent: Release must still reach the end of
    // the complete object.
    DxSurface* u = new DxSurfaceSprite32(2, 2);
    EXPECT_EQ(u->Release(), 0u);
}

// A sprite that notes its own end.
class CountedSprite : public DxSprite {
public:
    CountedSprite(DxSurface* source, int* deleted) : DxSprite(source, nullptr, 0), deleted_(deleted) {}
    // The counter belongs to the test, so it can be read after the sprite is gone.
    ~CountedSprite() override { ++*deleted_; }

private:
    int* deleted_;
};

TEST(Sprite, SharedPointersDetachTheSpriteFromItsGroupThenDeleteIt) {
    Top top;
    auto* layer = new DxDrawGroup;
    top.AddChild(layer);
    DxSurface32* picture = Solid(8, 4, 0x123456);
    int deleted = 0;
    auto* raw = new CountedSprite(picture, &deleted);
    raw->SetPos(10, 20);
    layer->AddChild(raw);
    top.Collect();

    // `held` and `copy` share one claim on the sprite. Letting go of the first changes nothing;
    // the last one releases the sprite, which leaves its group, reports its area and is deleted.
    SharedPtr<DxSprite> held(raw, release_deleter<DxSprite>());
    SharedPtr<DxSprite> copy = held;
    held.Release();
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(layer->GetFirstChild(), raw);
    copy.Release();
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(layer->GetFirstChild(), nullptr);
    EXPECT_EQ(top.added, (std::vector<RECT>{{10, 20, 18, 24}}));  // its area is redrawn
    EXPECT_EQ(picture->GetRefCount(), 1u);                       // the source is not the sprite's
    picture->Release();

    // A surface sprite that someone else holds is only detached.
    auto* surface = new DxSurfaceSprite32(2, 2);
    layer->AddChild(surface);
    surface->AddRef();
    {
        // The holder gives back one reference at the closing brace, taking the count from 2 to 1:
        // the sprite leaves `layer` but is not destroyed.
        ScopedHolder<DxSprite, release_deleter<DxSprite>> scoped(surface);
    }
    EXPECT_EQ(layer->GetFirstChild(), nullptr);
    EXPECT_EQ(surface->GetRefCount(), 1u);
    EXPECT_EQ(surface->Release(), 0u);
}

}  // namespace
}  // namespace nesu::DxDraw
