/*
 * Hands out new surfaces filled from pictures, each with its single reference passed to the
 * caller. The throwing loader wraps the one that answers null.
 */
#include "dxdraw/dxsurface/surface_loader.h"

#include "lib/report_sites.h"

namespace nesu::DxDraw {

DxSurface* LoadSurfaceArchive_Dx(IArchive* archive, std::u16string_view name) {
    if (DxSurface* surface = TryLoadSurfaceArchive(archive, name)) return surface;
    throw SurfaceNotFoundError(name);
}

DxSurface* TryLoadSurfaceArchive(IArchive* archive, std::u16string_view name) {
    DxSurface* surface = CreateSurface(32);
    if (surface && surface->Load(archive, name)) return surface;
    // A new surface holds one reference, so this Release deletes it.
    if (surface) surface->Release();
    return nullptr;
}

ExceptionHandle SurfaceNotFoundError(std::u16string_view name) {
    return MakeException(sites::kSurfaceFileNotFound, kExceptionError, u"LoadSurfaceArchive_Dx: file not found '%s'.\n",
                         name);
}

}  // namespace nesu::DxDraw
