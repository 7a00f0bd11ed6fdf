// Placement arithmetic of the view tree: the 4x4 single-precision matrix,
// the accumulated placement record, the global current matrix and the
// matrix stack that the passes over the tree push and pop.
#pragma once

#include <cstdint>

namespace nesu {

struct VECTOR3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    friend bool operator==(const VECTOR3&, const VECTOR3&) = default;
};
static_assert(sizeof(VECTOR3) == 12);

// A point (x, y, z) maps to x' = m0*x + m4*y + m8*z + m12 and
// y' = m1*x + m5*y + m9*z + m13; m12 to m14 carry the translation.
struct MATRIX {
    float m[16];
};
static_assert(sizeof(MATRIX) == 64);

inline constexpr MATRIX kIdentityMatrix = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

// The placement values of a view and all its ancestors combined.
struct TRANSFORMDATA {
    VECTOR3 position;               // sum
    VECTOR3 pivot;                  // sum
    VECTOR3 scale{1.0f, 1.0f, 1.0f};  // product
    VECTOR3 rotation;               // sum of the angles, as floats
    VECTOR3 preRotation;            // sum of the angles, as floats

    // All zeros except the scale product (1, 1, 1).
    void Reset() { *this = TRANSFORMDATA{}; }
};
static_assert(sizeof(TRANSFORMDATA) == 60);

// The matrix against which all placement is computed. The identity whenever
// no pass over the tree is running; during the draw and dirty-rectangle
// passes it holds the product of the transforms of the groups above the
// view being visited.
extern MATRIX CurrentMatrix;

// Truncates toward zero. NaN and values outside the 32-bit range give
// INT32_MIN, the value the x86 conversion instruction produces, so callers
// that keep only the low 16 bits see 0 for them.
inline int32_t TruncToInt32(float v) {
    // -2^31 and 2^31 are exact floats; everything in between truncates
    // into range (NaN fails both tests).
    if (!(v >= -2147483648.0f && v < 2147483648.0f)) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Two's-complement sum and difference (no overflow trap).
inline int32_t WrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t WrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// Angles are in 1/65536 of a turn; only their low 16 bits count.
inline void Matrix_Translate(MATRIX* m, float x, float y, float z) {
    float* a = m->m;
    for (int i = 0; i < 4; ++i) a[12 + i] += a[i] * x + a[4 + i] * y + a[8 + i] * z;
}
inline void Matrix_Translate(MATRIX* m, const VECTOR3& v) { Matrix_Translate(m, v.x, v.y, v.z); }
void Matrix_RotateX(MATRIX* m, int32_t angle);
void Matrix_RotateY(MATRIX* m, int32_t angle);
void Matrix_RotateZ(MATRIX* m, int32_t angle);
// Y, then X, then Z.
void Matrix_Rotate(MATRIX* m, int32_t ax, int32_t ay, int32_t az);
inline void Matrix_Scale(MATRIX* m, float sx, float sy, float sz) {
    float* a = m->m;
    a[0] *= sx, a[4] *= sx, a[8] *= sx;
    a[1] *= sy, a[5] *= sy, a[9] *= sy;
    a[2] *= sz, a[6] *= sz, a[10] *= sz;
}
inline void Matrix_Scale(MATRIX* m, const VECTOR3& v) { Matrix_Scale(m, v.x, v.y, v.z); }
// x' and y' of the point, each truncated toward zero and kept as 16 bits
// (sign-extended when read back).
inline void Matrix_TransformPoint(const MATRIX* m, const VECTOR3& p, int16_t out[2]) {
    const float* a = m->m;
    float x = a[0] * p.x + a[4] * p.y + a[8] * p.z + a[12];
    float y = a[1] * p.x + a[5] * p.y + a[9] * p.z + a[13];
    out[0] = static_cast<int16_t>(TruncToInt32(x));
    out[1] = static_cast<int16_t>(TruncToInt32(y));
}

// The global stack of saved matrices. It starts with room for n entries and
// grows when a push finds it full, so deep nesting never writes past its
// end; a pop from an empty stack is reported and leaves the matrix alone.
void MatrixStack_Create(int n);
void MatrixStack_Free();
int MatrixStack_Depth();
int MatrixStack_Capacity();

namespace matrix_detail {
struct Stack {
    MATRIX* entries = nullptr;
    int capacity = 0;
    int depth = 0;
};
extern Stack g_stack;
void Grow();
void PopEmpty();
}  // namespace matrix_detail

// Saves m on the stack.
inline void MatrixStack_Push(const MATRIX* m) {
    matrix_detail::Stack& s = matrix_detail::g_stack;
    if (s.depth >= s.capacity) matrix_detail::Grow();
    s.entries[s.depth++] = *m;
}

// Restores the last saved matrix into m.
inline void MatrixStack_Pop(MATRIX* m) {
    matrix_detail::Stack& s = matrix_detail::g_stack;
    if (s.depth <= 0) return matrix_detail::PopEmpty();
    *m = s.entries[--s.depth];
}

}  // namespace nesu
