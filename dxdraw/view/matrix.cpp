#include "dxdraw/view/matrix.h"

#include <cmath>
#include <vector>

#include "lib/debug.h"

namespace nesu {

MATRIX CurrentMatrix = kIdentityMatrix;

namespace {

struct StackState {
    std::vector<MATRIX> entries;
    int depth = 0;
};

StackState& Stack() {
    static StackState state;
    return state;
}

// (angle AND 0xFFFF) x 2 x pi / 65536, in single precision.
void SinCos(int32_t angle, float* s, float* c) {
    constexpr float kPi = 3.14159265358979f;
    float radians = static_cast<float>(angle & 0xFFFF) * 2.0f * kPi / 65536.0f;
    *s = std::sin(radians);
    *c = std::cos(radians);
}

}  // namespace

int32_t TruncToInt32(float v) {
    // -2^31 and 2^31 are exact floats; everything in between truncates
    // into range (NaN fails both tests).
    if (!(v >= -2147483648.0f && v < 2147483648.0f)) return INT32_MIN;
    return static_cast<int32_t>(v);
}

void Matrix_Translate(MATRIX* m, float x, float y, float z) {
    float* a = m->m;
    for (int i = 0; i < 4; ++i) a[12 + i] += a[i] * x + a[4 + i] * y + a[8 + i] * z;
}

void Matrix_Translate(MATRIX* m, const VECTOR3& v) { Matrix_Translate(m, v.x, v.y, v.z); }

void Matrix_RotateX(MATRIX* m, int32_t angle) {
    float s, c;
    SinCos(angle, &s, &c);
    float* a = m->m;
    for (int i = 0; i < 4; ++i) {
        float r1 = a[4 + i], r2 = a[8 + i];
        a[4 + i] = r1 * c + r2 * s;
        a[8 + i] = r2 * c - r1 * s;
    }
}

void Matrix_RotateY(MATRIX* m, int32_t angle) {
    float s, c;
    SinCos(angle, &s, &c);
    float* a = m->m;
    for (int i = 0; i < 4; ++i) {
        float r0 = a[i], r2 = a[8 + i];
        a[i] = r0 * c - r2 * s;
        a[8 + i] = r2 * c + r0 * s;
    }
}

void Matrix_RotateZ(MATRIX* m, int32_t angle) {
    float s, c;
    SinCos(angle, &s, &c);
    float* a = m->m;
    for (int i = 0; i < 4; ++i) {
        float r0 = a[i], r1 = a[4 + i];
        a[i] = r0 * c + r1 * s;
        a[4 + i] = r1 * c - r0 * s;
    }
}

void Matrix_Rotate(MATRIX* m, int32_t ax, int32_t ay, int32_t az) {
    Matrix_RotateY(m, ay);
    Matrix_RotateX(m, ax);
    Matrix_RotateZ(m, az);
}

void Matrix_Scale(MATRIX* m, float sx, float sy, float sz) {
    float* a = m->m;
    a[0] *= sx, a[4] *= sx, a[8] *= sx;
    a[1] *= sy, a[5] *= sy, a[9] *= sy;
    a[2] *= sz, a[6] *= sz, a[10] *= sz;
}

void Matrix_Scale(MATRIX* m, const VECTOR3& v) { Matrix_Scale(m, v.x, v.y, v.z); }

void Matrix_TransformPoint(const MATRIX* m, const VECTOR3& p, int16_t out[2]) {
    const float* a = m->m;
    float x = a[0] * p.x + a[4] * p.y + a[8] * p.z + a[12];
    float y = a[1] * p.x + a[5] * p.y + a[9] * p.z + a[13];
    out[0] = static_cast<int16_t>(TruncToInt32(x));
    out[1] = static_cast<int16_t>(TruncToInt32(y));
}

void MatrixStack_Create(int n) {
    StackState& s = Stack();
    s.entries.assign(n > 0 ? static_cast<size_t>(n) : 0, kIdentityMatrix);
    s.depth = 0;
}

void MatrixStack_Free() {
    StackState& s = Stack();
    s.entries.clear();
    s.entries.shrink_to_fit();
    s.depth = 0;
}

void MatrixStack_Push(const MATRIX* m) {
    StackState& s = Stack();
    if (static_cast<size_t>(s.depth) >= s.entries.size())
        s.entries.resize(s.entries.empty() ? 16 : s.entries.size() * 2);
    s.entries[static_cast<size_t>(s.depth++)] = *m;
}

void MatrixStack_Pop(MATRIX* m) {
    StackState& s = Stack();
    NESU_ASSERT(s.depth > 0);
    if (s.depth <= 0) return;
    *m = s.entries[static_cast<size_t>(--s.depth)];
}

int MatrixStack_Depth() { return Stack().depth; }
int MatrixStack_Capacity() { return static_cast<int>(Stack().entries.size()); }

}  // namespace nesu
