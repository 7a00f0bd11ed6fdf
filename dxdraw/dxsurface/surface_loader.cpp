#include "dxdraw/dxsurface/surface_loader.h"

#include "lib/exception.h"
#include "lib/report_sites.h"

namespace nesu::DxDraw {

DxSurface* LoadSurfaceArchive_Dx(IArchive* archive, std::u16string_view name) {
    DxSurface* surface = CreateSurface(32);
    if (surface && surface->Load(archive, name)) return surface;
    if (surface) surface->Release();
    throw MakeException(sites::kSurfaceFileNotFound, kExceptionError, u"LoadSurfaceArchive_Dx: file not found '%s'.\n",
                        name);
}

}  // namespace nesu::DxDraw
