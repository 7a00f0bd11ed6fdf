// Pictures by their base name: the game names every picture without its
// extension ("title/title", "brand", a GRP or character code) and finds it
// in an archive as ".jpg", ".tif", ".png" or ".bmp", tried in this order.
// The first extension present decides the format; the later ones are not
// looked at, even when that one does not decode.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "dxdraw/dxsurface/surface.h"
#include "lib/combase/com_ptr.h"
#include "lib/exception.h"

namespace nesu {

class IArchive;

// One reference of a surface, released when the holder goes.
using SurfaceRef = ComPtr<DxDraw::DxSurface32>;

// A new 32-bit surface with the picture, one reference for the caller
// (who drops it with Release). A picture found under none of the
// extensions gives null when quiet is non-zero and raises the error
// exception "Script Error: file not found '<base>'." otherwise; a member
// that is present but does not decode always raises its error. With record
// non-zero the found member's bare name goes into the picture history.
DxDraw::DxSurface32* LoadScriptImage(IArchive* archive, std::u16string_view baseName, int quiet, int record);

// Whether the archive holds a member of that name (compared without regard
// to case); when it does and out is given, the name is copied there.
bool ArchiveFileExists(IArchive* archive, std::u16string_view name, std::u16string* out = nullptr);

// A new 32-bit surface holding the JPEG, or null when it does not decode.
DxDraw::DxSurface32* LoadJpegSurface(const void* bytes, size_t size);

// LoadScriptImage in its steps, for the composers, which decode several
// pictures at once (picture_jobs.h).
enum class PictureFormat { Jpeg, Tiff, Png, Bmp };
struct PictureMember {
    std::u16string name;  // the base name with the extension found
    PictureFormat format;
};
// The member LoadScriptImage takes for the base name: the first extension
// present. Looks only; nothing else happens.
std::optional<PictureMember> FindScriptImage(IArchive* archive, std::u16string_view baseName);
// Reads the member whole and decodes it: a new surface with one reference,
// or null when it cannot be read or does not decode. Raises nothing and
// may run on any thread (the decoders' messages go to the debug output).
DxDraw::DxSurface32* DecodeScriptImage(IArchive* archive, const PictureMember& member);
// The error LoadScriptImage raises for a member that did not decode.
ExceptionHandle ScriptImageError(const PictureMember& member, std::u16string_view baseName);

}  // namespace nesu
