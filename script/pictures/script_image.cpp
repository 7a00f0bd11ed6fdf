/*
 * Turns a picture's base name into a 32-bit surface in two steps: a lookup that settles on one
 * archive member and its format, then a decoding chosen by that format alone. The loading function
 * runs both steps and is where a failure becomes a thrown exception; the decoders below it report
 * failure as null. No state is kept between calls, so the steps can also be called separately, as
 * the picture jobs do on their workers.
 */
#include "script/pictures/script_image.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "dxdraw/dxsurface/surface.h"
#include "dxdraw/dxsurface/surface_loader.h"
#include "dxdraw/image/dib.h"
#include "dxdraw/image/image.h"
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
struct Extension {
    std::u16string_view format;
    PictureFormat kind;
};
// The array order is the search order: for "brand" with both brand.jpg and brand.png in the
// archive, the loop in FindScriptImage stops at brand.jpg.
constexpr Extension kExtensions[] = {
    {u"%s.jpg", PictureFormat::Jpeg},
    {u"%s.tif", PictureFormat::Tiff},
    {u"%s.png", PictureFormat::Png},
    {u"%s.bmp", PictureFormat::Bmp},
};

// A new surface filled from a packed DIB, or null when the DIB is refused.
DxSurface32* SurfaceFromDib(const void* dib, size_t bytes) {
    ComPtr<DxDraw::DxSurface> surface(DxDraw::CreateSurface(32));
    if (!surface || !surface->CreateFromDib(dib, bytes)) return nullptr;
    // detach passes the one reference on to the caller; otherwise the holder would release the
    // surface on return. The downcast relies on the 32 given to CreateSurface.
    return static_cast<DxSurface32*>(surface.detach());
}

DxSurface32* DecodeTiff(const uint8_t* data, size_t size) {
    DxDraw::PackedDib dib = DxDraw::LoadTiffToDib(data, size);
    return dib ? SurfaceFromDib(dib.data(), dib.size()) : nullptr;
}

// A BMP file: the bitmap information follows the 14-byte file header. A
// member too short for both headers or without "BM" does not decode.
DxSurface32* DecodeBmp(const uint8_t* data, size_t size) {
    // The size is tested first, so the two signature bytes are read only when they exist, and the
    // subtraction below cannot wrap around.
    if (size < DxDraw::kBitmapFileHeaderSize + DxDraw::kBitmapInfoHeaderSize || data[0] != 'B' || data[1] != 'M')
        return nullptr;
    return SurfaceFromDib(data + DxDraw::kBitmapFileHeaderSize, size - DxDraw::kBitmapFileHeaderSize);
}

DxSurface32* DecodeJpeg(const uint8_t* data, size_t size) { return LoadJpegSurface(data, size); }

}  // namespace

bool ArchiveFileExists(IArchive* archive, std::u16string_view name, std::u16string* out) {
    // A null archive counts as one that holds nothing, so a lookup in it ends as a picture not
    // found.
    if (!archive || !archive->Exists(name)) return false;
    if (out) *out = name;
    return true;
}

DxSurface32* LoadJpegSurface(const void* bytes, size_t size) {
    ComPtr<DxDraw::DxSurface> surface(DxDraw::CreateSurface(32));
    if (!surface || !DxDraw::LoadJpegToImage(bytes, size, *surface.get())) return nullptr;
    return static_cast<DxSurface32*>(surface.detach());
}

std::optional<PictureMember> FindScriptImage(IArchive* archive, std::u16string_view baseName) {
    for (const Extension& e : kExtensions) {
        std::u16string member = Format(e.format, baseName);
        if (ArchiveFileExists(archive, member)) return PictureMember{std::move(member), e.kind};
    }
    return std::nullopt;
}

DxSurface32* DecodeScriptImage(IArchive* archive, const PictureMember& member) {
    // PNG leaves before the read because its loader takes the archive and the name itself; the
    // other formats decode from the bytes read here.
    if (member.format == PictureFormat::Png)
        return static_cast<DxSurface32*>(DxDraw::TryLoadSurfaceArchive(archive, member.name));
    DxDraw::PixelBuffer file;
    uint32_t size = 0;
    if (!DxDraw::ReadPictureFile(archive, member.name, &file, &size)) return nullptr;
    switch (member.format) {
        case PictureFormat::Jpeg: return DecodeJpeg(file.data(), size);
        case PictureFormat::Tiff: return DecodeTiff(file.data(), size);
        case PictureFormat::Bmp: return DecodeBmp(file.data(), size);
        case PictureFormat::Png: break;
    }
    return nullptr;
}

// Builds the exception without throwing it, so the caller picks the moment. For the base name
// "brand" the JPEG and BMP messages name "brand", the TIFF one "brand.tif".
ExceptionHandle ScriptImageError(const PictureMember& member, std::u16string_view baseName) {
    switch (member.format) {
        case PictureFormat::Jpeg:
            return MakeException(sites::kJpegDecodeError, kExceptionError, u"Script Error: JPEG decode error '%s'.", baseName);
        case PictureFormat::Tiff:
            return MakeException(sites::kTiffDecodeError, kExceptionError, u"Script Error: file not found '%s'.", member.name);
        case PictureFormat::Png: return DxDraw::SurfaceNotFoundError(member.name);
        case PictureFormat::Bmp: break;
    }
    return MakeException(sites::kBmpDecodeError, kExceptionError, u"Script Error: BMP decode error '%s'.", baseName);
}

DxSurface32* LoadScriptImage(IArchive* archive, std::u16string_view baseName, int quiet, int record) {
    if (const std::optional<PictureMember> member = FindScriptImage(archive, baseName)) {
        // Recorded before the decoding, so a member that then fails to decode is already in the
        // history when the exception leaves.
        if (record) TextScript::RecordPictureHistory(member->name);
        DxSurface32* surface = DecodeScriptImage(archive, *member);
        if (!surface) throw ScriptImageError(*member, baseName);
        return surface;
    }
    if (quiet) return nullptr;
    throw MakeException(sites::kPictureNotFound, kExceptionError, u"Script Error: file not found '%s'.", baseName);
}

}  // namespace nesu
