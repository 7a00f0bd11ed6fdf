/*
 * Rotates 4x4 matrices in place and owns the storage behind the matrix stack. A rotation combines
 * rows of the matrix, so it acts on a point before whatever the matrix already held. Pushes and
 * pops work inline on the shared g_stack and call in here only to grow a full stack or report an
 * empty pop.
 */
#include "dxdraw/view/matrix.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "lib/debug.h"

namespace nesu {

MATRIX CurrentMatrix = kIdentityMatrix;

namespace matrix_detail {

Stack g_stack;

namespace {
std::unique_ptr<MATRIX[]>& Storage() {
    static std::unique_ptr<MATRIX[]> storage;
    return storage;
}

void Reserve(int n) {
    auto grown = std::make_unique<MATRIX[]>(static_cast<size_t>(n));
    // The saved entries are copied before Storage takes the new array, because that assignment
    // frees the old one. n must be at least depth.
    if (g_stack.depth > 0) std::copy(g_stack.entries, g_stack.entries + g_stack.depth, grown.get());
    Storage() = std::move(grown);
    g_stack.entries = Storage().get();
    g_stack.capacity = n;
}
}  // namespace

void Grow() { Reserve(g_stack.capacity > 0 ? g_stack.capacity * 2 : 16); }

void PopEmpty() { NESU_ASSERT(g_stack.depth > 0); }

}  // namespace matrix_detail

namespace {

// (angle AND 0xFFFF) x 2 x pi / 65536, in single precision.
void SinCos(int32_t angle, float* s, float* c) {
    constexpr float kPi = 3.14159265358979f;
    // The mask brings negative angles into one turn: -16384 becomes 49152, which gives 3*pi/2.
    float radians = static_cast<float>(angle & 0xFFFF) * 2.0f * kPi / 65536.0f;
    *s = std::sin(radians);
    *c = std::cos(radians);
}

}  // namespace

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
    // The last rotation applied is the first a point meets, so a point turns about Z, then X, then
    // Y.
    Matrix_RotateY(m, ay);
    Matrix_RotateX(m, ax);
    Matrix_RotateZ(m, az);
}

void MatrixStack_Create(int n) {
    // A depth of zero keeps Reserve from copying old entries.
    matrix_detail::g_stack.depth = 0;
    matrix_detail::Reserve(std::max(n, 1));
}

void MatrixStack_Free() {
    matrix_detail::Storage().reset();
    // Drops the pointer to the freed entries; a later push finds capacity 0 and grows to 16.
    matrix_detail::g_stack = {};
}

int MatrixStack_Depth() { return matrix_detail::g_stack.depth; }
int MatrixStack_Capacity() { return matrix_detail::g_stack.capacity; }

}  // namespace nesu
