#include "script/saves/slot_thumbnail.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "dxdraw/dxdraw/sprite.h"
#include "dxdraw/dxsurface/surface.h"
#include "lib/archive/archive.h"
#include "lib/combase/com_ptr.h"
#include "lib/text.h"
#include "script/pictures/script_image.h"
#include "script/state/game_state.h"

namespace nesu {

namespace {

// The picture drawn for the thumbnails of a GRP code: "thumb/" and the
// code's first three characters, when the script archive has it as a TIFF
// or a PNG. Null otherwise.
DxDraw::DxSurface32* LoadThumbPicture() {
    const PAGESTATE& base = PageState[PAGE_BASE];
    if (base.kind != 2 || ScriptArchive == nullptr) return nullptr;
    const std::u16string code = Cp932ToUtf16({base.name, strnlen(base.name, sizeof base.name)});
    const std::u16string name = u"thumb/" + code.substr(0, 3);
    if (!ScriptArchive->Exists(name + u".tif") && !ScriptArchive->Exists(name + u".png")) return nullptr;
    return LoadScriptImage(ScriptArchive, name, 0, 0);
}

}  // namespace

void MakeSlotThumbnail(SAVEDATA2& header) {
    const SurfaceRef picture(LoadThumbPicture());
    DxDraw::DxSurface* source = picture ? picture.get() : ScreenSprite ? ScreenSprite->GetSurface() : nullptr;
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
