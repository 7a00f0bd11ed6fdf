#include "script/pictures/script_image.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "dxdraw/dxsurface/surface.h"
#include "dxdraw/dxsurface/surface_loader.h"
#include "dxdraw/image/dib.h"
#include "dxdraw/image/jpeg_decoder.h"
#include "dxdraw/image/tiff_decoder.h"
#include "lib/archive/archive.h"
#include "lib/combase/com_ptr.h"
#include "lib/exception.h"
#include "lib/report_sites.h"
#include "script/textscript/history.h"

namespace nesu {
namespace {

using DxDraw::DxSurface32;

// The extensions in the order they are tried, each with its own format.
enum class PictureKind { Jpeg, Tiff, Png, Bmp };
struct Extension {
    std::u16string_view format;
    PictureKind kind;
};
constexpr Extension kExtensions[] = {
    {u"%s.jpg", PictureKind::Jpeg},
    {u"%s.tif", PictureKind::Tiff},
    {u"%s.png", PictureKind::Png},
    {u"%s.bmp", PictureKind::Bmp},
};

// A new surface filled from a packed DIB, or null when the DIB is refused.
DxSurface32* SurfaceFromDib(const void* dib, size_t bytes) {
    ComPtr<DxDraw::DxSurface> surface(DxDraw::CreateSurface(32));
    if (!surface || !surface->CreateFromDib(dib, bytes)) return nullptr;
    return static_cast<DxSurface32*>(surface.detach());
}

DxSurface32* DecodeTiff(const uint8_t* data, size_t size) {
    DxDraw::PackedDib dib = DxDraw::LoadTiffToDib(data, size);
    return dib ? SurfaceFromDib(dib.data(), dib.size()) : nullptr;
}

// A BMP file: the bitmap information follows the 14-byte file header. A
// member too short for both headers or without "BM" does not decode.
DxSurface32* DecodeBmp(const uint8_t* data, size_t size) {
    if (size < DxDraw::kBitmapFileHeaderSize + DxDraw::kBitmapInfoHeaderSize || data[0] != 'B' || data[1] != 'M')
        return nullptr;
    return SurfaceFromDib(data + DxDraw::kBitmapFileHeaderSize, size - DxDraw::kBitmapFileHeaderSize);
}

DxSurface32* DecodeJpeg(const uint8_t* data, size_t size) { return LoadJpegSurface(data, size); }

// Reads the member whole and decodes it; a member that cannot be read or
// does not decode raises the format's error, naming `name`.
DxSurface32* DecodeMember(IArchive* archive, std::u16string_view member, DxSurface32* (*decode)(const uint8_t*, size_t),
                          const ReportSite& site, std::u16string_view error, std::u16string_view name) {
    uint32_t size = 0;
    std::unique_ptr<uint8_t, void (*)(void*)> bytes(
        static_cast<uint8_t*>(ReadArchiveMember(archive, member, nullptr, &size)), std::free);
    DxSurface32* surface = bytes ? decode(bytes.get(), size) : nullptr;
    if (!surface) throw MakeException(site, kExceptionError, error, name);
    return surface;
}

}  // namespace

bool ArchiveFileExists(IArchive* archive, std::u16string_view name, std::u16string* out) {
    if (!archive || !archive->Exists(name)) return false;
    if (out) *out = name;
    return true;
}

DxSurface32* LoadJpegSurface(const void* bytes, size_t size) {
    DxDraw::PackedDib dib = DxDraw::LoadJpeg(bytes, size);
    return dib ? SurfaceFromDib(dib.data(), dib.size()) : nullptr;
}

DxSurface32* LoadScriptImage(IArchive* archive, std::u16string_view baseName, int quiet, int record) {
    for (const Extension& e : kExtensions) {
        const std::u16string member = Format(e.format, baseName);
        if (!ArchiveFileExists(archive, member)) continue;
        if (record) TextScript::RecordPictureHistory(member);
        switch (e.kind) {
            case PictureKind::Jpeg:
                return DecodeMember(archive, member, DecodeJpeg, sites::kJpegDecodeError,
                                    u"Script Error: JPEG decode error '%s'.", baseName);
            case PictureKind::Tiff:
                return DecodeMember(archive, member, DecodeTiff, sites::kTiffDecodeError,
                                    u"Script Error: file not found '%s'.", member);
            case PictureKind::Png: return static_cast<DxSurface32*>(DxDraw::LoadSurfaceArchive_Dx(archive, member));
            case PictureKind::Bmp:
                return DecodeMember(archive, member, DecodeBmp, sites::kBmpDecodeError,
                                    u"Script Error: BMP decode error '%s'.", baseName);
        }
    }
    if (quiet) return nullptr;
    throw MakeException(sites::kPictureNotFound, kExceptionError, u"Script Error: file not found '%s'.", baseName);
}

}  // namespace nesu
