// Pictures of the game data straight into drawing surfaces.
#pragma once

#include <string_view>

#include "dxdraw/dxsurface/surface.h"
#include "lib/exception.h"

namespace nesu {
class IArchive;
}

namespace nesu::DxDraw {

// A new 32-bit surface holding the picture `name` of the archive (or of the
// disk without one), with one reference for the caller. A picture that is
// missing or does not decode throws SurfaceNotFoundError(name).
DxSurface* LoadSurfaceArchive_Dx(IArchive* archive, std::u16string_view name);

// The same without the throw: null for a picture that is missing or does
// not decode.
DxSurface* TryLoadSurfaceArchive(IArchive* archive, std::u16string_view name);

// ExceptionHandle "LoadSurfaceArchive_Dx: file not found '<name>'.\n"
// (source "dxdraw/dxdraw", line 431, type 0).
ExceptionHandle SurfaceNotFoundError(std::u16string_view name);

}  // namespace nesu::DxDraw
