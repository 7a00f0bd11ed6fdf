// The list dialog of the debug window (dialog 118): every live script
// variable, or the unlocked replay scenes of the session, one line each in
// a sorted list of a fixed-pitch font.
#pragma once

#include <string>

#include "platform/dialog.h"
#include "script/textscript/variables.h"

namespace nesu {

class ScriptStateGroup_App;

inline constexpr int IDC_LIST_LINES = 1071;

// Dialog 118 titled "変数一覧".
platform::DialogTemplate VariableListTemplate();

// A variable's line: the name right-aligned in 8 columns, then
// " : " and the number ("%8s : %d"), or a text variable's text in double
// quotes ("%8s : \"%s\"").
std::u16string FormatVariableLine(const TextScript::Variable& variable);

// Lists ScriptVariables.
class VariableListDlgProc : public platform::DialogController {
public:
    void OnInit(platform::Dialog& d) override;
    void OnCommand(platform::Dialog& d, int id) override;
};

// Lists the session's scene names, retitled "シーン再生フラグ一覧".
class SceneFlagListDlgProc : public VariableListDlgProc {
public:
    explicit SceneFlagListDlgProc(const ScriptStateGroup_App& session) : session_(session) {}
    void OnInit(platform::Dialog& d) override;

private:
    const ScriptStateGroup_App& session_;
};

}  // namespace nesu
