/*
 * Fills one list dialog with either the script variables or the session's scene names, depending
 * on which of the two procedures runs it.
 */
#include "script/dialogs/variable_list_dialog.h"

#include "lib/format.h"
#include "script/play/script_state_app.h"

namespace nesu {

using platform::ControlKind;
using platform::Dialog;

platform::DialogTemplate VariableListTemplate() {
    platform::DialogTemplate t{u"変数一覧", 187, 197, {}, {u"ＭＳ Ｐゴシック", 9}};
    t.Add(ControlKind::kListBox, IDC_LIST_LINES, u"", 7, 6, 173, 164, platform::kSorted | platform::kFixedPitch)
        .Add(ControlKind::kDefaultButton, 1, u"OK", 68, 176, 50, 14);
    return t;
}

std::u16string FormatVariableLine(const TextScript::Variable& variable) {
    // A text variable without text shows as empty quotes.
    if (variable.type == TextScript::kVariableText)
        return Format(u"%8s : \"%s\"", variable.name, variable.text ? variable.text : u"");
    // The name ABC with the value 5 gives five spaces, then "ABC : 5".
    return Format(u"%8s : %d", variable.name, variable.value);
}

void VariableListDlgProc::OnInit(Dialog& d) {
    for (const auto& [key, variable] : TextScript::ScriptVariables.entries())
        d.AddItem(IDC_LIST_LINES, FormatVariableLine(*variable));
}

void VariableListDlgProc::OnCommand(Dialog& d, int id) {
    // SceneFlagListDlgProc inherits this, so both lists close with 0.
    if (id == 1 || id == 2) d.End(0);
}

// The base OnInit is not called, since it would add the variables to the same list.
void SceneFlagListDlgProc::OnInit(Dialog& d) {
    d.SetTitle(u"シーン再生フラグ一覧");
    for (const std::u16string& name : session_.sceneNames()) d.AddItem(IDC_LIST_LINES, Format(u"%s", name));
}

}  // namespace nesu
