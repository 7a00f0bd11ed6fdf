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
int32_t TruncToInt32(float v);

// Two's-complement sum and difference (no overflow trap).
inline int32_t WrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t WrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// Angles are in 1/65536 of a turn; only their low 16 bits count.
void Matrix_Translate(MATRIX* m, float x, float y, float z);
void Matrix_Translate(MATRIX* m, const VECTOR3& v);
void Matrix_RotateX(MATRIX* m, int32_t angle);
void Matrix_RotateY(MATRIX* m, int32_t angle);
void Matrix_RotateZ(MATRIX* m, int32_t angle);
// Y, then X, then Z.
void Matrix_Rotate(MATRIX* m, int32_t ax, int32_t ay, int32_t az);
void Matrix_Scale(MATRIX* m, float sx, float sy, float sz);
void Matrix_Scale(MATRIX* m, const VECTOR3& v);
// x' and y' of the point, each truncated toward zero and kept as 16 bits
// (sign-extended when read back).
void Matrix_TransformPoint(const MATRIX* m, const VECTOR3& p, int16_t out[2]);

// The global stack of saved matrices. It starts with room for n entries and
// grows when a push finds it full, so deep nesting never writes past its
// end; a pop from an empty stack is reported and leaves the matrix alone.
void MatrixStack_Create(int n);
void MatrixStack_Free();
void MatrixStack_Push(const MATRIX* m);
void MatrixStack_Pop(MATRIX* m);
int MatrixStack_Depth();
int MatrixStack_Capacity();

}  // namespace nesu
