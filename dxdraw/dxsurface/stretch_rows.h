// The shrinking horizontal pass of Stretch in AVX2: every output pixel is
// the truncated average of the source pixels first[i] .. first[i + 1] - 1 of
// its row.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nesu::DxDraw {

// Whether ShrinkRowsAvx2 is built in.
bool ShrinkRowsAvx2BuiltIn();

// `src` is the first source pixel of the area's top row, `readable` the
// number of pixels that may be read from there along each row (to the end
// of the source row). Columns that span more than 8 pixels, or whose 8-pixel
// read would pass `readable`, go through a plain loop. Call only on a
// processor with AVX2.
void ShrinkRowsAvx2(const uint8_t* src, ptrdiff_t src_pitch, int readable, uint8_t* dst, ptrdiff_t dst_pitch, int rows,
                    const int* first, int columns);

}  // namespace nesu::DxDraw
