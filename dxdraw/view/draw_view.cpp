/*
 * Places views relative to their parents, converts between local and screen coordinates, and
 * passes updates, draws and hit tests down the tree. Screen positions are worked out on demand: a
 * world-transform message climbs to the root, and each group applies its own placement on the way
 * back down. Drawing instead changes the shared CurrentMatrix around the children's draw. Draw
 * also refreshes the group's accumulated record, which children fetch by message.
 */
#include "dxdraw/view/draw_view.h"

#include <vector>

namespace nesu {

namespace {

// The translation of a view's origin on screen: every ancestor's transform
// applied, root first, to the view's position.
void ScreenOrigin(const DrawView& v, ssGroup* parent, TRANSFORMDATA* record, int16_t origin[2]) {
    // Starting from identity, a view without a parent gets its own position. The view's own
    // rotation, scale and pivot play no part; the record collects the ancestors' combined values.
    MATRIX m = kIdentityMatrix;
    if (parent) parent->OnMessage(VIEWMSG_WORLDTRANSFORM, reinterpret_cast<ViewWord>(&m),
                                  reinterpret_cast<ViewWord>(record));
    Matrix_TransformPoint(&m, v.m_vPos, origin);
}

}  // namespace

// ---- DrawView ----

void DrawView::SetPos(const POINT* p) {
    m_vPos.x = static_cast<float>(p->x);
    m_vPos.y = static_cast<float>(p->y);
}

void DrawView::SetPos(int x, int y) {
    m_vPos.x = static_cast<float>(x);
    m_vPos.y = static_cast<float>(y);
}

void DrawView::SetPos(float x, float y) {
    m_vPos.x = x;
    m_vPos.y = y;
}

void DrawView::GetRect(RECT* /*r*/) {}

void DrawView::LocalToScreen(POINT* points, int count) {
    TRANSFORMDATA record;
    int16_t o[2];
    ScreenOrigin(*this, m_pParent, &record, o);
    for (int i = 0; i < count; ++i) {
        points[i].x = WrapAdd(points[i].x, o[0]);
        points[i].y = WrapAdd(points[i].y, o[1]);
    }
}

void DrawView::LocalToScreen(RECT* r) {
    POINT corners[2] = {{r->left, r->top}, {r->right, r->bottom}};
    LocalToScreen(corners, 2);
    *r = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

void DrawView::ScreenToLocal(POINT* points, int count) {
    POINT origin{0, 0};
    // Sending (0, 0) through LocalToScreen yields the view's origin, which is then subtracted from
    // each point.
    LocalToScreen(&origin, 1);
    for (int i = 0; i < count; ++i) {
        points[i].x = WrapSub(points[i].x, origin.x);
        points[i].y = WrapSub(points[i].y, origin.y);
    }
}

void DrawView::ScreenToLocal(RECT* r) {
    POINT corners[2] = {{r->left, r->top}, {r->right, r->bottom}};
    ScreenToLocal(corners, 2);
    *r = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

void DrawView::ApplyTransform(MATRIX* m) {
    if (!m) return;
    uint32_t f = m_nTransformFlags;
    // Each step acts in the space set up by those before it: pre-rotation swings the position
    // about the parent's origin, while the later rotation turns the view in place. With position
    // (100, 50), scale 2 and pivot (8, 8), local (8, 8) lands on (100, 50) and local (0, 0) on
    // (84, 34).
    if (f & XFORM_PREROTATE) Matrix_Rotate(m, m_nPreRotation[0], m_nPreRotation[1], m_nPreRotation[2]);
    Matrix_Translate(m, m_vPos);
    if (f & XFORM_ROTATE) Matrix_Rotate(m, m_nRotation[0], m_nRotation[1], m_nRotation[2]);
    // Multiplying by 1 changes no value, so a unit scale is left out.
    if ((f & XFORM_SCALE) && !(m_vScale == VECTOR3{1.0f, 1.0f, 1.0f})) Matrix_Scale(m, m_vScale);
    if (f & XFORM_PIVOT) Matrix_Translate(m, -m_vPivot.x, -m_vPivot.y, -m_vPivot.z);
}

// Combines component by component without consulting the transform flags. Scales multiply (2 under
// 3 gives 6) and the rest add up, so the position is a plain sum that ignores the ancestors'
// rotation and scale.
void DrawView::AccumulateTransform(TRANSFORMDATA* r) {
    if (!r) return;
    r->rotation.x += static_cast<float>(m_nRotation[0]);
    r->rotation.y += static_cast<float>(m_nRotation[1]);
    r->rotation.z += static_cast<float>(m_nRotation[2]);
    r->scale.x *= m_vScale.x;
    r->scale.y *= m_vScale.y;
    r->scale.z *= m_vScale.z;
    r->pivot.x += m_vPivot.x;
    r->pivot.y += m_vPivot.y;
    r->pivot.z += m_vPivot.z;
    r->preRotation.x += static_cast<float>(m_nPreRotation[0]);
    r->preRotation.y += static_cast<float>(m_nPreRotation[1]);
    r->preRotation.z += static_cast<float>(m_nPreRotation[2]);
    r->position.x += m_vPos.x;
    r->position.y += m_vPos.y;
    r->position.z += m_vPos.z;
}

uint32_t DrawView::OnMessage(uint32_t msg, ViewWord a, ViewWord b) {
    if (msg == VIEWMSG_UPDATE) {
        if (m_pfnUpdate) m_pfnUpdate(this);
        return 0;
    }
    return ssView::OnMessage(msg, a, b);
}

void DrawView::Update() {
    if (m_pfnUpdate) m_pfnUpdate(this);
}

// ---- DrawGroup ----

void DrawGroup::GetRect(RECT* r) {
    TRANSFORMDATA record;
    int16_t o[2];
    ScreenOrigin(*this, m_pParent, &record, o);
    // The record holds the ancestors' combined scale: a width of 100 at own scale 2 under 0.5
    // gives 100. The group's own rotation and pivot do not enter.
    int32_t w = TruncToInt32(static_cast<float>(m_nWidth) * m_vScale.x * record.scale.x);
    int32_t h = TruncToInt32(static_cast<float>(m_nHeight) * m_vScale.y * record.scale.y);
    *r = {o[0], o[1], WrapAdd(o[0], w), WrapAdd(o[1], h)};
}

uint32_t DrawGroup::OnMessage(uint32_t msg, ViewWord a, ViewWord b) {
    switch (msg) {
        case VIEWMSG_UPDATE:
            if (m_pfnUpdate) m_pfnUpdate(this);
            return 0;
        case VIEWMSG_GETTRANSFORM:
            return AnswerGetTransform(a, b);
        case VIEWMSG_WORLDTRANSFORM:
            // The parent goes first, so that the matrix is built from the root down.
            if (m_pParent) m_pParent->OnMessage(msg, a, b);
            ApplyTransform(reinterpret_cast<MATRIX*>(a));
            AccumulateTransform(reinterpret_cast<TRANSFORMDATA*>(b));
            return 0;
        case VIEWMSG_HITTEST: {
            if (!IsShown()) return 0;
            POINT* p = reinterpret_cast<POINT*>(a);
            auto** hit = reinterpret_cast<DxDraw::DxSprite**>(b);
            // The point is rewritten in place for the children: (120, 80) in a group at (100, 50)
            // becomes (20, 30). A miss restores it, so the next sibling is tested with the same
            // point; after a hit it stays converted.
            const POINT saved = *p;
            p->x = WrapSub(p->x, TruncToInt32(m_vPos.x));
            p->y = WrapSub(p->y, TruncToInt32(m_vPos.y));
            *hit = nullptr;
            // Newest (topmost) first. The pass keeps the views alive while
            // they are asked; one that left the group meanwhile is skipped.
            ViewPassScope pass;
            std::vector<ssView*> children;
            for (ssView* v = GetFirstChild(); v; v = v->GetNextSibling()) children.push_back(v);
            for (auto it = children.rbegin(); it != children.rend(); ++it) {
                ssView* v = *it;
                if (v->GetParent() != this) continue;
                v->OnMessage(msg, a, b);
                if (*hit) return 1;
            }
            *p = saved;
            return 0;
        }
        default:
            return ssGroup::OnMessage(msg, a, b);
    }
}

void DrawGroup::Update() {
    ViewPassScope pass;  // the callback may destroy the group itself
    if (m_pfnUpdate) m_pfnUpdate(this);
    UpdateChildren();
}

void DrawGroup::Draw(DxDraw::DRAWCONTEXT* ctx) {
    if (!IsShown()) return;
    ViewPassScope pass;
    // Children take this record as their starting value, so it must hold the parent's values and
    // the group's own before DrawChildren runs.
    ResetTransform();
    AccumulateTransform(&m_Transform);
    // Push and pop bracket the group's change, so that siblings drawn later start from the
    // parent's matrix again.
    MatrixStack_Push(&CurrentMatrix);
    ApplyTransform(&CurrentMatrix);
    DrawChildren(ctx);
    MatrixStack_Pop(&CurrentMatrix);
}

}  // namespace nesu
