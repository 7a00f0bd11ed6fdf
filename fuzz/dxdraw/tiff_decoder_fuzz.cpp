// LoadTiffToDib on arbitrary bytes, and the DIB it gives into a 32-bit image.
#include <cstddef>
#include <cstdint>

#include "dxdraw/image/image.h"
#include "dxdraw/image/tiff_decoder.h"
#include "lib/debug.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static nesu::DebugSink quiet = nesu::SetDebugSink([](std::u16string_view) {});
    nesu::DxDraw::PackedDib dib = nesu::DxDraw::LoadTiffToDib(data, size);
    if (dib) {
        nesu::DxDraw::DxImage image(32);
        image.CreateFromDib(dib.data(), dib.size());
    }
    return 0;
}
