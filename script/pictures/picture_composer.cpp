#include "script/pictures/picture_composer.h"

#include <memory>
#include <optional>

#include "dxdraw/dxsurface/surface.h"
#include "dxdraw/error_box.h"
#include "lib/text.h"
#include "script/config/system_config.h"
#include "script/pictures/picture_jobs.h"
#include "script/pictures/script_image.h"
#include "script/pictures/string_helpers.h"
#include "script/state/game_state.h"
#include "script/textscript/history.h"

namespace nesu {
namespace {

using DxDraw::DxSurface32;

constexpr size_t kGrpPrefixChars = 3;
constexpr size_t kCharacterCodeChars = 7;

// One picture of a code and where it goes.
struct Placed {
    std::u16string name;
    int x;
};

// Loads each picture (quiet, recorded) and blits it whole at (x, 0) with
// per-pixel transparency, in order; a missing one shows the box. The
// pictures decode at the same time: those decoded ahead are taken, the
// others each by a worker but the first, which decodes here
// meanwhile. What shows, the picture history and the errors come picture by
// picture as LoadScriptImage gives them.
void ComposePictures(DxSurface32* target, const std::vector<Placed>& pictures, std::u16string_view label) {
    std::vector<std::optional<PictureMember>> members;
    std::vector<std::unique_ptr<PictureJob>> jobs;
    bool first = true;
    for (const Placed& p : pictures) {
        std::optional<PictureMember> member = FindScriptImage(ScriptArchive, p.name);
        std::unique_ptr<PictureJob> job;
        if (member) {
            job = TakeDecodedAhead(ScriptArchive, member->name);
            if (!job && !first) job = std::make_unique<PictureJob>(ScriptArchive, *member);
            first = false;
        }
        members.push_back(std::move(member));
        jobs.push_back(std::move(job));
    }
    for (size_t i = 0; i < pictures.size(); ++i) {
        if (!members[i]) {
            ShowMissingPictureBox(label, pictures[i].name);
            continue;
        }
        TextScript::RecordPictureHistory(members[i]->name);
        SurfaceRef picture(jobs[i] ? jobs[i]->Take() : DecodeScriptImage(ScriptArchive, *members[i]));
        const bool opaque = jobs[i] ? jobs[i]->opaque() : DecodedOpaque(*members[i], picture.get(), false);
        jobs[i].reset();
        if (!picture) throw ScriptImageError(*members[i], pictures[i].name);
        // A picture without a transparent pixel blends to itself, so the
        // plain copy gives the same bytes at a fraction of the work.
        DxDraw::BLTPARAM blt;
        blt.flags = opaque ? 0 : DxDraw::BLT_ALPHA;
        target->Blt(pictures[i].x, 0, picture.get(), nullptr, nullptr, &blt);
    }
}

// The first matching entry wins, and a '*' entry matches every letter, so it belongs at the end of
// the table. Only the given letter is raised to upper case; table letters must already be so. No
// match gives 0.
int PositionOf(char16_t letter, const std::vector<CharPosEntry>& table) {
    const char16_t upper = ToUpperAscii(letter);
    for (const CharPosEntry& e : table)
        if (e.letter == upper || e.letter == u'*') return e.x;
    return 0;
}

}  // namespace

// The base has every layer digit set to 0, and each non-zero digit adds a name with that digit
// alone. "ABC1020" gives "ABC0000", "ABC1000" and "ABC0020". A code that is not 7 or 9 characters
// long gives no names, so nothing is drawn.
std::vector<std::u16string> GrpLayerNames(std::u16string_view code) {
    std::vector<std::u16string> names;
    if (code.size() != kGrpPrefixChars + 4 && code.size() != kGrpPrefixChars + 6) return names;
    const std::u16string_view prefix = code.substr(0, kGrpPrefixChars);
    const std::u16string_view layers = code.substr(kGrpPrefixChars);
    const std::u16string base = std::u16string(prefix) + std::u16string(layers.size(), u'0');
    names.push_back(base);
    for (size_t i = 0; i < layers.size(); ++i) {
        if (layers[i] == u'0') continue;
        std::u16string name = base;
        name[kGrpPrefixChars + i] = layers[i];
        names.push_back(std::move(name));
    }
    return names;
}

void ComposeGrpLayers(DxSurface32* target, std::u16string_view code, std::u16string_view label) {
    if (!target) return;
    std::vector<Placed> pictures;
    for (std::u16string& name : GrpLayerNames(code)) pictures.push_back({std::move(name), 0});
    // Composed ahead: the pictures counted as loaded, in order, and one copy.
    std::vector<PictureMember> members;
    for (const Placed& p : pictures)
        if (std::optional<PictureMember> member = FindScriptImage(ScriptArchive, p.name)) members.push_back(*member);
    if (members.size() == pictures.size()) {
        if (const SurfaceRef composed = TakeComposedAhead(code, members)) {
            if (composed->GetWidth() == target->GetWidth() && composed->GetRowCount() == target->GetRowCount()) {
                for (const PictureMember& m : members) TextScript::RecordPictureHistory(m.name);
                DxDraw::BLTPARAM copy;
                target->Blt(0, 0, composed.get(), nullptr, nullptr, &copy);
                return;
            }
        }
    }
    ComposePictures(target, pictures, label);
}

void DrawGrpLayers(std::u16string_view code) { ComposeGrpLayers(BackSurface, code, u"GRP"); }

void DrawCharacter(std::u16string_view code, int mode) {
    if (!BackSurface || code.size() < kCharacterCodeChars) return;
    const std::u16string_view letter = code.substr(0, 1);
    const std::u16string_view a = code.substr(1, 2), b = code.substr(3, 2), c = code.substr(5, 2);
    const std::u16string_view label = mode == kCharacterModeChr ? u"CHR" : u"CHL";
    const int x = PositionOf(letter[0], mode == kCharacterModeChr ? ChrPositions : ChlPositions);
    std::vector<Placed> pictures;
    if (a != u"00") pictures.push_back({FormatCStringW(u"H%s0000", a), 0});
    if (b != u"00") pictures.push_back({FormatCStringW(u"%s00%s00", letter, b), x});
    if (c != u"00") pictures.push_back({FormatCStringW(u"%s0000%s", letter, c), x});
    ComposePictures(BackSurface, pictures, label);
}

void ShowMissingPictureBox(std::u16string_view label, std::u16string_view name) {
    DxDraw::ShowErrorBox(platform::Owner::kMainWindow, u"エラー", u"%s:画像ファイル %s がありません。", label,
                         name);
}

}  // namespace nesu
