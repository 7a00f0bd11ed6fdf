// Placement: matrix arithmetic, the transform of a view, screen conversions
// and the matrix stack the passes use.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "dxdraw/view/draw_view.h"
#include "dxdraw/view/matrix.h"
#include "lib/debug.h"

namespace nesu {
namespace {

// The point is taken at z = 0 and comes back as 16-bit integers, so the expected values below
// include the truncation and the wrap to 16 bits.
POINT Map(const MATRIX& m, float x, float y) {
    int16_t out[2];
    Matrix_TransformPoint(&m, {x, y, 0.0f}, out);
    return {out[0], out[1]};
}

TEST(Transform, ViewPlacementTable) {
    struct Case {
        const char* what;
        VECTOR3 pos, pivot, scale;
        // 65536 units make a full turn, so 65536 + 16384 must act like 16384, a quarter turn.
        int32_t rot;  // about z
        // The value 3 turns on pivot and scale without rotation; 7 adds rotation.
        uint32_t flags;
        float x, y;
        POINT expected;
    };
    // With every step on, x becomes position + (x - pivot) * scale: 100 + (20 - 10) * 2 = 120.
    // Without the pivot it is 100 + 20 * 2 = 140, without the scale 100 + 10 = 110. A quarter turn
    // takes (10, 0) to (0, 10). Truncation goes toward zero, so -2.9 gives -2 where rounding down
    // would give -3.
    const Case cases[] = {
        {"position", {30, 40, 0}, {0, 0, 0}, {1, 1, 1}, 0, 3, 5, 6, {35, 46}},
        {"pivot at position", {100, 50, 0}, {10, 10, 0}, {2, 2, 1}, 0, 3, 10, 10, {100, 50}},
        {"scaled from pivot", {100, 50, 0}, {10, 10, 0}, {2, 2, 1}, 0, 3, 20, 10, {120, 50}},
        {"pivot flag off", {100, 50, 0}, {10, 10, 0}, {2, 2, 1}, 0, XFORM_SCALE, 20, 10, {140, 70}},
        {"scale flag off", {100, 50, 0}, {10, 10, 0}, {2, 2, 1}, 0, XFORM_PIVOT, 20, 10, {110, 50}},
        {"quarter turn, 65536 + 16384", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 65536 + 16384, 7, 10, 0, {0, 10}},
        {"half turn about the position", {50, 50, 0}, {0, 0, 0}, {1, 1, 1}, 32768, 7, 10, 0, {40, 50}},
        {"rotation flag off", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 16384, 3, 10, 0, {10, 0}},
        {"truncation of 2.9", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 0, 3, 2.9f, 2.9f, {2, 2}},
        {"truncation of -2.9", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 0, 3, -2.9f, -2.9f, {-2, -2}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        DrawView v;
        v.m_vPos = k.pos;
        v.m_vPivot = k.pivot;
        v.m_vScale = k.scale;
        v.m_nRotation[2] = k.rot;
        v.m_nTransformFlags = k.flags;
        // Starting from identity leaves the view's own placement as the whole result.
        MATRIX m = kIdentityMatrix;
        v.ApplyTransform(&m);
        EXPECT_EQ(Map(m, k.x, k.y), k.expected);
    }
}

TEST(Transform, PreRotationTurnsAboutTheParentOrigin) {
    DrawView v;
    v.m_vPos = {10, 0, 0};
    v.m_nPreRotation[2] = 16384;
    // The flag is added to the defaults, not put in their place.
    v.m_nTransformFlags |= XFORM_PREROTATE;
    MATRIX m = kIdentityMatrix;
    v.ApplyTransform(&m);
    // The view's origin itself moves, from (10, 0) to (0, 10), so this rotation acts after the
    // position. An ordinary rotation would leave the origin at (10, 0).
    EXPECT_EQ(Map(m, 0, 0), (POINT{0, 10}));
    // Rotate applies Y, then X, then Z: a half turn about x flips y.
    MATRIX r = kIdentityMatrix;
    Matrix_Rotate(&r, 32768, 0, 0);
    EXPECT_EQ(Map(r, 3, 7), (POINT{3, -7}));
}

TEST(Transform, PointsOutsideTheSixteenBitRangeKeepTheirLowBits) {
    MATRIX m = kIdentityMatrix;
    // 40000 - 65536 = -25536 and -40000 + 65536 = 25536.
    EXPECT_EQ(Map(m, 40000.0f, -40000.0f), (POINT{-25536, 25536}));
    // Out of the 32-bit range, infinite or NaN: the integer indefinite,
    // whose low 16 bits are 0.
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(Map(m, 3e9f, -3e9f), (POINT{0, 0}));
    EXPECT_EQ(Map(m, inf, std::nanf("")), (POINT{0, 0}));
    EXPECT_EQ(TruncToInt32(-2147483648.0f), INT32_MIN);
    // The largest float below 2^31. The next one, 2^31 itself, no longer fits and gives INT32_MIN,
    // which is also the proper result for -2^31 above.
    EXPECT_EQ(TruncToInt32(2147483520.0f), 2147483520);
    EXPECT_EQ(TruncToInt32(2147483648.0f), INT32_MIN);
}

TEST(Transform, AccumulateCombinesTheChain) {
    DrawView v;
    v.m_vPos = {1, 2, 3};
    v.m_vPivot = {4, 5, 6};
    v.m_vScale = {2, 3, 4};
    v.m_nRotation[0] = 7;
    v.m_nPreRotation[2] = 9;
    TRANSFORMDATA r;
    v.AccumulateTransform(&r);
    // The second call works on the result of the first: positions, pivots and rotations add (7 + 7
    // = 14), scales multiply (3 * 3 = 9). This also needs a new TRANSFORMDATA to start with zero
    // offsets and a scale of 1.
    v.AccumulateTransform(&r);
    EXPECT_EQ(r.position, (VECTOR3{2, 4, 6}));
    EXPECT_EQ(r.pivot, (VECTOR3{8, 10, 12}));
    EXPECT_EQ(r.scale, (VECTOR3{4, 9, 16}));
    EXPECT_EQ(r.rotation, (VECTOR3{14, 0, 0}));
    EXPECT_EQ(r.preRotation, (VECTOR3{0, 0, 18}));
    // Null is accepted by both calls; the check is simply that they return.
    v.AccumulateTransform(nullptr);
    v.ApplyTransform(nullptr);
}

// root (10, 20) > scaled (x2 at 100, 0) > view at (5, 5)
struct Nest {
    // The root is a plain member, while the views below it are on the heap, because a group
    // deletes its children when it is deleted.
    DrawGroup root;
    DrawGroup* scaled = new DrawGroup;
    DrawView* view = new DrawView;
    Nest() {
        root.SetPos(10, 20);
        scaled->SetPos(100, 0);
        scaled->m_vScale = {2, 2, 1};
        scaled->m_nWidth = 30;
        scaled->m_nHeight = 10;
        view->SetPos(5, 5);
        scaled->AddChild(view);
        root.AddChild(scaled);
    }
};

TEST(Transform, ScreenConversionsUseOnlyTheTranslationOfTheView) {
    Nest n;
    POINT pts[2] = {{0, 0}, {1, 1}};
    n.view->LocalToScreen(pts, 2);
    // Origin: 10 + 100 + 2 * 5 = 120, 20 + 0 + 2 * 5 = 30; the points are
    // not scaled.
    EXPECT_EQ(pts[0], (POINT{120, 30}));
    // One unit in the view stays one pixel here: 121, not the 122 that the doubled scale would
    // give.
    EXPECT_EQ(pts[1], (POINT{121, 31}));
    RECT r{0, 0, 4, 4};
    n.view->LocalToScreen(&r);
    EXPECT_EQ(r, (RECT{120, 30, 124, 34}));
    n.view->ScreenToLocal(&r);
    EXPECT_EQ(r, (RECT{0, 0, 4, 4}));
    POINT p{125, 35};
    n.view->ScreenToLocal(&p, 1);
    EXPECT_EQ(p, (POINT{5, 5}));
    // A plain view has no rectangle; a group's is its size under the scale.
    RECT untouched{1, 2, 3, 4};
    n.view->GetRect(&untouched);
    EXPECT_EQ(untouched, (RECT{1, 2, 3, 4}));
    RECT g;
    n.scaled->GetRect(&g);
    // Left is 10 + 100 = 110 and the width 30 * 2 = 60, giving 170; the height 10 * 2 = 20 gives
    // 40.
    EXPECT_EQ(g, (RECT{110, 20, 170, 40}));
    n.root.m_vScale = {1.5f, 1.5f, 1};
    n.scaled->GetRect(&g);
    // The root's scale also stretches the group's offset: 10 + 100 * 1.5 = 160. The size is scaled
    // by 2 * 1.5 = 3, so the right edge is 160 + 90 = 250 and the bottom 20 + 30 = 50.
    EXPECT_EQ(g, (RECT{160, 20, 250, 50}));
}

// Copies the shared CurrentMatrix at the moment of drawing, since the pass puts the old value back
// afterwards. The vector is not owned and must outlive the view.
class DrawRecorder : public DrawView {
public:
    explicit DrawRecorder(std::vector<MATRIX>* seen) : seen_(seen) {}
    void Draw(DxDraw::DRAWCONTEXT*) override { seen_->push_back(CurrentMatrix); }

private:
    std::vector<MATRIX>* seen_;
};

// Exact comparison without a tolerance: the matrix has to be restored, not merely come close.
bool IsIdentity(const MATRIX& m) {
    for (int i = 0; i < 16; ++i)
        if (m.m[i] != kIdentityMatrix.m[i]) return false;
    return true;
}

TEST(Transform, DrawPassComposesGroupsAndRestoresTheCurrentMatrix) {
    std::vector<MATRIX> seen;
    Nest n;
    n.scaled->AddChild(new DrawRecorder(&seen));
    auto* hidden = new DrawGroup;
    hidden->SetPos(7, 7);
    hidden->AddChild(new DrawRecorder(&seen));
    hidden->Hide();
    n.root.AddChild(hidden);
    n.root.Draw(nullptr);
    ASSERT_EQ(seen.size(), 1u);  // the hidden group's child is not drawn
    // The recorder has no offset of its own, so this is the group's matrix: 10 + 100 + 2 * 5 = 120
    // and 20 + 2 * 5 = 30.
    EXPECT_EQ(Map(seen[0], 5, 5), (POINT{120, 30}));
    EXPECT_TRUE(IsIdentity(CurrentMatrix));
    EXPECT_EQ(MatrixStack_Depth(), 0);
    // The view's record starts from its group's accumulated values.
    n.view->ResetTransform();
    // The sum of the two groups' positions, 10 + 100 and 20 + 0; the view's own (5, 5) is not in
    // it.
    EXPECT_EQ(n.view->m_Transform.position, (VECTOR3{110, 20, 0}));
    EXPECT_EQ(n.view->m_Transform.scale, (VECTOR3{2, 2, 1}));
    EXPECT_EQ(n.view->m_pMatrix, &CurrentMatrix);
}

TEST(Transform, MatrixStackGrowsAndRefusesToPopWhenEmpty) {
    // A capacity of 2 forces the stack to grow during the 200 pushes.
    MatrixStack_Create(2);
    MATRIX m = kIdentityMatrix;
    for (int i = 0; i < 200; ++i) {
        // Each matrix carries its number in one element, so the pops can prove the order and that
        // growth kept the contents.
        m.m[12] = static_cast<float>(i);
        MatrixStack_Push(&m);
    }
    EXPECT_EQ(MatrixStack_Depth(), 200);
    EXPECT_GE(MatrixStack_Capacity(), 200);
    for (int i = 199; i >= 0; --i) {
        MatrixStack_Pop(&m);
        ASSERT_EQ(m.m[12], static_cast<float>(i));
    }
    AssertionCapture asserts;
    // The last matrix popped left 0 here, so 42 surviving the refused pop shows that the output
    // was not written.
    m.m[12] = 42;
    MatrixStack_Pop(&m);
    EXPECT_EQ(asserts.count(), 1u);
    EXPECT_EQ(m.m[12], 42);
    MatrixStack_Free();
    // The stack is shared by the whole program, so one is made again for the tests that run after
    // this.
    MatrixStack_Create(128);
}

}  // namespace
}  // namespace nesu
