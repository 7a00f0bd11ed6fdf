// Drawable views: DrawView places a view in 2D/3D against the current
// matrix; DrawGroup is a drawable group whose transform applies to all its
// children during the draw pass.
#pragma once

#include <cstdint>

#include "dxdraw/view/matrix.h"
#include "dxdraw/view/view.h"
#include "lib/geometry.h"

namespace nesu {

inline constexpr uint32_t XFORM_PIVOT = 0x1;
inline constexpr uint32_t XFORM_SCALE = 0x2;
inline constexpr uint32_t XFORM_ROTATE = 0x4;
inline constexpr uint32_t XFORM_PREROTATE = 0x8;

class DrawView : public virtual ssView {
public:
    using UpdateCallback = void (*)(DrawView* view);

    DrawView() = default;

    // Position x and y := the given values as floats; z stays.
    virtual void SetPos(const POINT* p);
    virtual void SetPos(int x, int y);
    virtual void SetPos(float x, float y);
    // The view's screen rectangle; a plain view leaves r untouched.
    virtual void GetRect(RECT* r);
    // Add the screen position of the view's origin (only the translation of
    // the view and its ancestors reaches the points).
    virtual void LocalToScreen(POINT* points, int count);
    virtual void LocalToScreen(RECT* r);
    virtual void ScreenToLocal(POINT* points, int count);
    virtual void ScreenToLocal(RECT* r);
    // Multiplies the view's placement into m (null: nothing): pre-rotation,
    // translation to the position, rotation, scale, pivot, as the transform
    // flags select.
    virtual void ApplyTransform(MATRIX* m);
    // Combines the view's placement into r (null: nothing).
    virtual void AccumulateTransform(TRANSFORMDATA* r);

    // The accumulated record := the parent's accumulated values (the reset
    // value without a parent); matrix pointer := CurrentMatrix.
    void ResetTransform() {
        m_Transform.Reset();
        m_pMatrix = &CurrentMatrix;
        if (m_pParent)
            m_pParent->OnMessage(VIEWMSG_GETTRANSFORM, reinterpret_cast<ViewWord>(&m_pMatrix),
                                 reinterpret_cast<ViewWord>(&m_Transform));
    }

    // VIEWMSG_UPDATE runs the update callback and answers 0.
    uint32_t OnMessage(uint32_t msg, ViewWord a, ViewWord b) override;
    void Update() override;

    UpdateCallback m_pfnUpdate = nullptr;
    MATRIX* m_pMatrix = &CurrentMatrix;
    VECTOR3 m_vPos;
    VECTOR3 m_vPivot;  // the point of the view that sits at its position
    VECTOR3 m_vScale{1.0f, 1.0f, 1.0f};
    int32_t m_nRotation[3] = {0, 0, 0};     // about the view's own position
    int32_t m_nPreRotation[3] = {0, 0, 0};  // about the parent's origin
    uint32_t m_nTransformFlags = XFORM_PIVOT | XFORM_SCALE;
    TRANSFORMDATA m_Transform;
};

class DrawGroup : public DrawView, public virtual ssGroup {
public:
    DrawGroup() = default;

    // (origin, origin + size x scale x the ancestors' scale), truncated.
    void GetRect(RECT* r) override;
    // VIEWMSG_UPDATE, VIEWMSG_GETTRANSFORM, VIEWMSG_WORLDTRANSFORM and
    // VIEWMSG_HITTEST (children asked newest first); the rest as a group.
    uint32_t OnMessage(uint32_t msg, ViewWord a, ViewWord b) override;
    // The callback, then the children.
    void Update() override;
    // Nothing when hidden; else the children under the group's transform.
    void Draw(DxDraw::DRAWCONTEXT* ctx) override;

    int16_t m_nWidth = 0;
    int16_t m_nHeight = 0;

protected:
    // VIEWMSG_GETTRANSFORM: the group's matrix pointer to *a and its
    // accumulated record to *b (either may be 0); answers 0.
    uint32_t AnswerGetTransform(ViewWord a, ViewWord b) const {
        if (a) *reinterpret_cast<MATRIX**>(a) = m_pMatrix;
        if (b) *reinterpret_cast<TRANSFORMDATA*>(b) = m_Transform;
        return 0;
    }
};

}  // namespace nesu
