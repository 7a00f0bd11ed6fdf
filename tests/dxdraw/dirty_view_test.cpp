// Redraw bookkeeping of drawing views and groups: dirty flags, the two
// rectangles, the collect and end-of-frame messages and the reports of
// views that leave.
#include <gtest/gtest.h>

#include <vector>

#include "dxdraw/dxdraw/dirty_rect_list.h"
#include "dxdraw/dxdraw/dx_draw_view.h"

namespace nesu::DxDraw {
namespace {

// A drawing view covering a fixed size at its position, placed through the
// current matrix as sprites are.
class Box : public DxDrawView {
public:
    Box(int w, int h) : w_(w), h_(h) {}
    void GetScreenRect(DxScreenSurface*, RECT* r) override {
        if (!IsShown()) return;
        int16_t p[2];
        Matrix_TransformPoint(m_pMatrix, m_vPos, p);
        *r = {p[0], p[1], p[0] + w_, p[1] + h_};
    }

private:
    int w_, h_;
};

// Stands in for the screen: the top of the tree, keeping the rectangles
// that climb to it.
class Top : public DxDrawGroup {
public:
    uint32_t OnMessage(uint32_t msg, ViewWord a, ViewWord b) override {
        if (msg == VIEWMSG_ADDDIRTYRECT) {
            added.push_back(*reinterpret_cast<const RECT*>(a));
            return 1;
        }
        return DxDrawGroup::OnMessage(msg, a, b);
    }
    std::vector<RECT> Collect() {
        DirtyRectList list(500);
        list.Reset(1);
        OnMessage(VIEWMSG_COLLECTDIRTY, 0, reinterpret_cast<ViewWord>(&list));
        OnMessage(VIEWMSG_ENDFRAME, 0, 0);
        return {list.rects(), list.rects() + list.count()};
    }
    std::vector<RECT> added;
};

TEST(DirtyView, ShownMaskFlagsChangedEvenWithoutAChange) {
    struct Case {
        const char* what;
        void (*act)(DxDrawView*);
        uint32_t dirty;
    };
    const Case cases[] = {
        {"SetFlags shown on a shown view", [](DxDrawView* v) { v->SetFlags(VIEW_SHOWN, true); }, DIRTY_CHANGED},
        {"SetFlags shown off", [](DxDrawView* v) { v->SetFlags(VIEW_SHOWN, false); }, DIRTY_CHANGED},
        {"SetFlags of a wider mask", [](DxDrawView* v) { v->SetFlags(VIEW_SHOWN | VIEW_ACTIVE, true); }, 0},
        {"SetFlags active", [](DxDrawView* v) { v->SetFlags(VIEW_ACTIVE, true); }, 0},
        {"Show of a shown view", [](DxDrawView* v) { v->Show(); }, 0},
        {"Hide", [](DxDrawView* v) { v->Hide(); }, DIRTY_CHANGED},
        {"SetPos int", [](DxDrawView* v) { v->SetPos(1, 2); }, DIRTY_MOVED},
        {"SetPos float", [](DxDrawView* v) { v->SetPos(1.5f, 2.0f); }, DIRTY_MOVED},
        {"SetPos point", [](DxDrawView* v) {
             POINT p{3, 4};
             v->SetPos(&p);
         }, DIRTY_MOVED},
        {"invalidate message", [](DxDrawView* v) { v->OnMessage(VIEWMSG_INVALIDATE, DIRTY_SOURCE, 0); }, DIRTY_SOURCE},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        DxDrawView v;
        k.act(&v);
        EXPECT_EQ(v.m_nDirty, k.dirty);
    }
    DxDrawView v;
    POINT p{-3, 4};
    v.SetPos(&p);
    EXPECT_EQ(v.m_vPos, (VECTOR3{-3, 4, 0}));
    v.SetPos(2.9f, -2.9f);
    RECT r;
    v.GetPosRect(&r);
    EXPECT_EQ(r, (RECT{2, -2, 2, -2}));
}

TEST(DirtyView, GroupChangesReachEveryViewBelow) {
    Top top;
    auto* layer = new DxDrawGroup;
    auto* inner = new DxDrawGroup;
    auto* a = new Box(10, 10);
    auto* b = new Box(10, 10);
    inner->AddChild(b);
    layer->AddChild(a);
    layer->AddChild(inner);
    top.AddChild(layer);
    EXPECT_EQ(a->m_nDirty, DIRTY_CHANGED);  // attached
    top.Collect();
    ASSERT_EQ(b->m_nDirty, 0u);

    layer->Hide();
    EXPECT_EQ(a->m_nDirty, DIRTY_CHANGED);
    EXPECT_EQ(b->m_nDirty, DIRTY_CHANGED);
    top.Collect();
    layer->SetPos(5, 5);
    EXPECT_EQ(b->m_nDirty, DIRTY_MOVED);
    top.Collect();
    layer->SetFlags(VIEW_SHOWN, false);  // already hidden: still flagged
    EXPECT_EQ(b->m_nDirty, DIRTY_CHANGED);
}

TEST(DirtyView, CollectAddsOldAndNewAreasOfDirtyViewsOnly) {
    Top top;
    auto* moving = new Box(10, 10);
    auto* still = new Box(800, 600);
    auto* nothing = new DxDrawView;  // draws nothing: both rectangles empty
    top.AddChild(still);
    top.AddChild(moving);
    top.AddChild(nothing);
    EXPECT_EQ(top.Collect(), (std::vector<RECT>{{0, 0, 800, 600}}));  // all new
    EXPECT_EQ(moving->m_rcPrevious, (RECT{0, 0, 10, 10}));
    EXPECT_EQ(moving->m_nDirty, 0u);

    moving->SetPos(100, 0);
    nothing->Invalidate(DIRTY_CHANGED);
    EXPECT_EQ(top.Collect(), (std::vector<RECT>{{0, 0, 10, 10}, {100, 0, 110, 10}}));
    EXPECT_TRUE(top.Collect().empty());  // clean views add nothing
}

TEST(DirtyView, HiddenGroupStillPlacesItsChildren) {
    Top top;
    auto* layer = new DxDrawGroup;
    auto* box = new Box(10, 10);
    layer->SetPos(50, 60);
    layer->AddChild(box);
    top.AddChild(layer);
    top.Collect();
    layer->Hide();
    // The box itself is shown, so its area under the hidden group is still
    // reported, at the group's place.
    EXPECT_EQ(top.Collect(), (std::vector<RECT>{{50, 60, 60, 70}}));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(CurrentMatrix.m[i], kIdentityMatrix.m[i]);
    EXPECT_EQ(MatrixStack_Depth(), 0);
}

TEST(DirtyView, LeavingViewsReportTheirLastAreaToTheTop) {
    Top top;
    auto* layer = new DxDrawGroup;
    auto* a = new Box(10, 10);
    auto* b = new Box(20, 20);
    auto* undrawn = new Box(5, 5);
    a->SetPos(1, 1);
    b->SetPos(30, 30);
    layer->AddChild(a);
    layer->AddChild(b);
    top.AddChild(layer);
    top.Collect();
    layer->AddChild(undrawn);  // never presented: nothing to clear
    undrawn->Destroy();
    EXPECT_TRUE(top.added.empty());

    a->Destroy();
    EXPECT_EQ(top.added, (std::vector<RECT>{{1, 1, 11, 11}}));
    // Destroying a group destroys its children, and each child's report
    // climbs to the top.
    top.added.clear();
    layer->Destroy();
    EXPECT_EQ(top.added, (std::vector<RECT>{{30, 30, 50, 50}}));

    // A drawn view deleted without being detached first reports as well.
    auto* c = new Box(4, 4);
    top.AddChild(c);
    top.Collect();
    top.added.clear();
    delete c;
    EXPECT_EQ(top.added, (std::vector<RECT>{{0, 0, 4, 4}}));
    EXPECT_EQ(top.GetFirstChild(), nullptr);

    // A group without a parent drops what reaches it.
    DxDrawGroup lone;
    RECT r{0, 0, 1, 1};
    EXPECT_EQ(lone.OnMessage(VIEWMSG_ADDDIRTYRECT, reinterpret_cast<ViewWord>(&r), 0), 1u);
}

}  // namespace
}  // namespace nesu::DxDraw
