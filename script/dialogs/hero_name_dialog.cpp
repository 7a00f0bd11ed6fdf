/*
 * Edits the two names held in CommonData through a small modal dialog. Opening fills both edits
 * from HeroName, OK copies the typed text back into the shared block, and cancel closes without
 * writing anything.
 */
#include "script/dialogs/hero_name_dialog.h"

#include <string>

#include "lib/text.h"
#include "platform/platform.h"
#include "script/records/save_records.h"
#include "script/services/hero_names.h"

namespace nesu {

using platform::ControlKind;
using platform::Dialog;

platform::DialogTemplate HeroNameDialogTemplate() {
    platform::DialogTemplate t{u"主人公名変更", 187, 93, {}, {u"ＭＳ Ｐゴシック", 9}};
    t.Add(ControlKind::kStatic, -1, u"主人公の名前を入力してください", 14, 10, 160, 8)
        .Add(ControlKind::kStatic, -1, u"姓", 20, 28, 20, 8)
        .Add(ControlKind::kEdit, IDC_HERO_FIRST, u"", 20, 38, 60, 14)
        .Add(ControlKind::kStatic, -1, u"名", 104, 28, 20, 8)
        .Add(ControlKind::kEdit, IDC_HERO_LAST, u"", 104, 38, 60, 14)
        .Add(ControlKind::kDefaultButton, 1, u"OK", 33, 68, 50, 14)
        .Add(ControlKind::kButton, 2, u"ｷｬﾝｾﾙ", 104, 68, 50, 14);
    return t;
}

void HeroNameDlgProc::OnInit(Dialog& d) {
    d.SetTextLimit(IDC_HERO_FIRST, kHeroNameTypedChars);
    d.SetTextLimit(IDC_HERO_LAST, kHeroNameTypedChars);
    d.SetText(IDC_HERO_FIRST, HeroName(1));
    d.SetText(IDC_HERO_LAST, HeroName(2));
}

void HeroNameDlgProc::OnCommand(Dialog& d, int id) {
    if (id == 2) {
        d.End(-1);
        return;
    }
    if (id != 1) return;
    const std::u16string first = d.GetText(IDC_HERO_FIRST);
    const std::u16string last = d.GetText(IDC_HERO_LAST);
    // Both names are tested before either is written, so a refused OK leaves CommonData untouched:
    // with "山田" typed and the second edit empty, neither field changes.
    if (first.empty() || last.empty()) return;
    CopyString(CommonData.firstName, kHeroNameChars, first);
    CopyString(CommonData.lastName, kHeroNameChars, last);
    d.End(1);
}

// The dialog's result is not needed here: OnCommand has already stored the names by the time it
// ends with 1. Without a platform the names simply stay as they are.
void ShowHeroNameDialog() {
    platform::Platform* p = platform::CurrentPlatform();
    if (p == nullptr) return;
    HeroNameDlgProc proc;
    p->dialogs().RunDialog(platform::Owner::kMainWindow, HeroNameDialogTemplate(), proc);
}

}  // namespace nesu
