#include "script/saves/slot_thumbnail.h"

#include <algorithm>
#include <cstring>

#include "dxdraw/dxdraw/sprite.h"
#include "dxdraw/dxsurface/surface.h"
#include "script/state/game_state.h"

namespace nesu {

namespace {

// One reference of a surface, released at the end of the scope.
class SurfaceRef {
public:
    explicit SurfaceRef(DxDraw::DxSurface* s = nullptr) : s_(s) {}
    ~SurfaceRef() {
        if (s_) s_->Release();
    }
    SurfaceRef(const SurfaceRef&) = delete;
    SurfaceRef& operator=(const SurfaceRef&) = delete;
    DxDraw::DxSurface* get() const { return s_; }

private:
    DxDraw::DxSurface* s_;
};

}  // namespace

void MakeSlotThumbnail(SAVEDATA2& header) {
    DxDraw::DxSurface* source = ScreenSprite ? ScreenSprite->GetSurface() : nullptr;
    if (source == nullptr || !source->HasPixels()) return;

    SurfaceRef thumb(DxDraw::CreateSurface(32));
    if (thumb.get() == nullptr ||
        !thumb.get()->Create(SAVEDATA2::kThumbnailWidth, SAVEDATA2::kThumbnailHeight))
        return;
    const RECT target{0, 0, SAVEDATA2::kThumbnailWidth, SAVEDATA2::kThumbnailHeight};
    const RECT whole = source->GetBounds();
    thumb.get()->Stretch(&target, source, &whole);

    header.thumbnailHeader = *thumb.get()->GetHeader();
    std::memcpy(header.thumbnailPixels, thumb.get()->GetPixels(),
                std::min(thumb.get()->GetPixelBytes(), sizeof header.thumbnailPixels));
}

}  // namespace nesu
