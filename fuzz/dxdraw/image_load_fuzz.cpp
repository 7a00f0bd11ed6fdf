// DxImage::LoadFromMemory on arbitrary bytes: BMP and PNG files (the
// common PNGs through the loader's own decoding, the others through
// libpng) decode or are refused, never read outside the data and never
// leak.
#include <cstddef>
#include <cstdint>

#include "dxdraw/image/image.h"
#include "lib/debug.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static nesu::DebugSink quiet = nesu::SetDebugSink([](std::u16string_view) {});
    nesu::DxDraw::DxImage image(32);
    if (image.LoadFromMemory(data, size)) {
        // Every pixel the image claims must be there.
        const uint8_t* last = image.GetPixelAddress(image.GetWidth() - 1, image.GetRowCount() - 1);
        volatile uint8_t sink = last[3];
        (void)sink;
    }
    return 0;
}
