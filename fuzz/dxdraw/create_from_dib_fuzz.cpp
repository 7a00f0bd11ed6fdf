// DxImage::CreateFromDib on arbitrary bytes, as one packed block and as a
// header block with the rows given apart.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "dxdraw/image/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    nesu::DxDraw::DxImage image(32);
    image.CreateFromDib(data, size);
    // The first byte chooses where the rows start.
    if (size > 1) {
        const size_t split = std::min<size_t>(size - 1, 40 + 4 * static_cast<size_t>(data[0]));
        image.CreateFromDib(data + 1, split, data + 1 + split, size - 1 - split);
    }
    return 0;
}
