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
#include "script/textscript/history.h"

namespace nesu {
namespace {

using DxDraw::DxSurface32;

constexpr std::u16string_view kSource = u"script/scr_gui";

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

struct FreeBytes {
    void operator()(void* p) const { std::free(p); }
};
using MemberBytes = std::unique_ptr<void, FreeBytes>;

MemberBytes ReadMember(IArchive* archive, std::u16string_view name, uint32_t* size) {
    *size = 0;
    return MemberBytes(ReadArchiveMember(archive, name, nullptr, size));
}

// A new surface filled from a packed DIB, or null when the DIB is refused.
DxSurface32* SurfaceFromDib(const void* dib, size_t bytes) {
    ComPtr<DxDraw::DxSurface> surface(DxDraw::CreateSurface(32));
    if (!surface || !surface->CreateFromDib(dib, bytes)) return nullptr;
    return static_cast<DxSurface32*>(surface.detach());
}

DxSurface32* LoadTiffMember(IArchive* archive, std::u16string_view member) {
    uint32_t size = 0;
    MemberBytes bytes = ReadMember(archive, member, &size);
    DxDraw::PackedDib dib = bytes ? DxDraw::LoadTiffToDib(bytes.get(), size) : DxDraw::PackedDib();
    DxSurface32* surface = dib ? SurfaceFromDib(dib.data(), dib.size()) : nullptr;
    if (!surface)
        throw MakeException(kSource, 530, kExceptionError, u"Script Error: file not found '%s'.", member);
    return surface;
}

DxSurface32* LoadJpegMember(IArchive* archive, std::u16string_view member, std::u16string_view baseName) {
    uint32_t size = 0;
    MemberBytes bytes = ReadMember(archive, member, &size);
    DxSurface32* surface = bytes ? LoadJpegSurface(bytes.get(), size) : nullptr;
    if (!surface)
        throw MakeException(kSource, 517, kExceptionError, u"Script Error: JPEG decode error '%s'.", baseName);
    return surface;
}

// A BMP file: the bitmap information follows the 14-byte file header. A
// member too short for both headers, without "BM", or whose bitmap does
// not convert is a decode error.
DxSurface32* LoadBmpMember(IArchive* archive, std::u16string_view member, std::u16string_view baseName) {
    uint32_t size = 0;
    MemberBytes bytes = ReadMember(archive, member, &size);
    const auto* data = static_cast<const uint8_t*>(bytes.get());
    DxSurface32* surface = nullptr;
    if (data && size >= DxDraw::kBitmapFileHeaderSize + DxDraw::kBitmapInfoHeaderSize && data[0] == 'B' &&
        data[1] == 'M')
        surface = SurfaceFromDib(data + DxDraw::kBitmapFileHeaderSize, size - DxDraw::kBitmapFileHeaderSize);
    if (!surface)
        throw MakeException(kSource, 551, kExceptionError, u"Script Error: BMP decode error '%s'.", baseName);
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
            case PictureKind::Jpeg: return LoadJpegMember(archive, member, baseName);
            case PictureKind::Tiff: return LoadTiffMember(archive, member);
            case PictureKind::Png: return static_cast<DxSurface32*>(DxDraw::LoadSurfaceArchive_Dx(archive, member));
            case PictureKind::Bmp: return LoadBmpMember(archive, member, baseName);
        }
    }
    if (quiet) return nullptr;
    throw MakeException(kSource, 573, kExceptionError, u"Script Error: file not found '%s'.", baseName);
}

}  // namespace nesu
