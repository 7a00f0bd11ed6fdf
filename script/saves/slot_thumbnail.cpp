#include "script/saves/slot_thumbnail.h"

#include <algorithm>
#include <cstring>

#include "dxdraw/dxdraw/sprite.h"
#include "dxdraw/dxsurface/surface.h"
#include "lib/combase/com_ptr.h"
#include "script/state/game_state.h"

namespace nesu {

void MakeSlotThumbnail(SAVEDATA2& header) {
    DxDraw::DxSurface* source = ScreenSprite ? ScreenSprite->GetSurface() : nullptr;
    if (source == nullptr || !source->HasPixels()) return;

    ComPtr<DxDraw::DxSurface> thumb(DxDraw::CreateSurface(32));
    if (!thumb || !thumb->Create(SAVEDATA2::kThumbnailWidth, SAVEDATA2::kThumbnailHeight)) return;
    const RECT target{0, 0, SAVEDATA2::kThumbnailWidth, SAVEDATA2::kThumbnailHeight};
    const RECT whole = source->GetBounds();
    thumb->Stretch(&target, source, &whole);

    header.thumbnailHeader = *thumb->GetHeader();
    std::memcpy(header.thumbnailPixels, thumb->GetPixels(),
                std::min(thumb->GetPixelBytes(), sizeof header.thumbnailPixels));
}

}  // namespace nesu
