// Any XML that parses, as config.xml of the script archive: the four readers
// (the system values, the backlog's face table, the CG album's and the scene
// replay's layouts), then every value the game derives from what they read:
// the frames and hit rectangles of the page screens' buttons and items, the
// running numbers of the pages, the item texts split at commas, the face
// frames. Each reader either reads the file or raises the error exception;
// nothing crashes and nothing overflows.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "lib/archive/archive.h"
#include "fuzz/support.h"
#include "lib/debug.h"
#include "lib/exception.h"
#include "lib/text.h"
#include "lib/xml/node.h"
#include "script/config/backlog_faces.h"
#include "script/config/page_screen_layout.h"
#include "script/config/system_config.h"
#include "script/config/value_formats.h"
#include "script/records/save_records.h"
#include "script/state/game_state.h"

namespace {

using namespace nesu;

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

const std::string& Folder() { return fuzz::ScratchFolder("nesu_fuzz_config"); }

void UseLayout(const PageScreenLayout& layout, bool album) {
    for (const PageButtonLayout& b : layout.buttons) {
        (void)b.NormalFrame();
        (void)b.HoverFrame();
        (void)b.HitRect();
    }
    const int total = layout.TotalItems();
    (void)layout.ThumbFrame(total, false);
    for (int p = 0; p < static_cast<int>(layout.pages.size()); ++p) {
        const PageLayout& page = layout.pages[static_cast<size_t>(p)];
        const int before = layout.ItemsBefore(p);
        Check(before >= 0 && before <= total);
        for (size_t i = 0; i < page.items.size(); ++i) {
            const PageItemLayout& item = page.items[i];
            const int row = before + static_cast<int>(i);
            (void)layout.ThumbFrame(row, false);
            (void)layout.ThumbFrame(row, true);
            (void)layout.ItemHitRect(item);
            if (album) Check(!SplitComma(item.text).empty());
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetDebugSink([](std::u16string_view) {});
    ScriptArchive = OpenDirArchive(Utf8ToUtf16(Folder()));
    if (!ScriptArchive) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Only documents that parse: the readers' own error for the others is
    // a single line.
    std::unique_ptr<XML::Node> parsed(XML::Parse(data, static_cast<uint32_t>(size), XML::kTrimText));
    if (!parsed) return 0;
    parsed.reset();
    const std::string path = Folder() + "/config.xml";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);

    ClearCommonData();
    TitleMenuPosition = {0, 0};
    EndingPictureCount = 0;
    try {
        LoadSystemConfig();
        Check(CommonData.firstName[kHeroNameChars - 1] == 0 && CommonData.lastName[kHeroNameChars - 1] == 0);
    } catch (const ExceptionHandle&) {
    }
    try {
        const BacklogFaceTable faces = ReadBacklogFaces();
        for (const BacklogFace& face : faces.faces) (void)BacklogFaceFrame(face.number);
        for (int k = 0; k < std::min(faces.frameCount, 64); ++k) (void)BacklogFaceFrame(k);
    } catch (const ExceptionHandle&) {
    }
    for (bool album : {true, false}) {
        try {
            UseLayout(ReadPageScreenLayout(album ? kCgAlbumElement : kScenePlayElement), album);
        } catch (const ExceptionHandle&) {
        }
    }
    return 0;
}
