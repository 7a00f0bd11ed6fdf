// The debug window (dialog 117), a developer's tool of sessions started
// with the debug option: shows, changes and adds script variables, asks for
// a jump to a label (made by the next page break), opens the lists of all
// variables and of the unlocked replay scenes, and shows the line of the
// current command and what the page shows and plays, as they stood when
// the window opened.
//
// The shell's menu command 40013 ("変数表示", in the debug popup that only
// the debug option keeps) opens it through ShowDebugWindow.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/dialog.h"

namespace nesu {

class ScriptStateGroup_App;

// The controls of dialog 117 (2 is "閉じる").
enum DebugWindowControl : int {
    IDC_DEBUG_VAR_NAME = 1063,
    IDC_DEBUG_VAR_VALUE = 1064,  // digits only
    IDC_DEBUG_VAR_SHOW = 1065,   // "表示"
    IDC_DEBUG_VAR_CHANGE = 1066, // "変更"
    IDC_DEBUG_LABEL = 1067,
    IDC_DEBUG_JUMP = 1068,       // "ジャンプ"
    IDC_DEBUG_PAGE_CHR = 1069,
    IDC_DEBUG_PAGE_GRP = 1070,
    IDC_DEBUG_PAGE_WAV = 1071,
    IDC_DEBUG_PAGE_S1 = 1072,
    IDC_DEBUG_PAGE_S2 = 1073,
    IDC_DEBUG_VAR_LIST = 1074,   // "変数一覧"
    IDC_DEBUG_PAGE_CHL = 1075,
    IDC_DEBUG_SCENE_LIST = 1076, // "シーン再生フラグ"
    IDC_DEBUG_LINE = 1077,
};

// The characters of a name, value or label that the window reads.
inline constexpr size_t kDebugFieldChars = 29;

platform::DialogTemplate DebugWindowTemplate();

// A typed value as a decimal number: leading blanks, an optional sign and
// the digits after it (wrapping in 32 bits); 0 without digits.
int32_t ReadTypedNumber(std::u16string_view text);

class DebugWindowDlgProc : public platform::DialogController {
public:
    explicit DebugWindowDlgProc(ScriptStateGroup_App& session) : session_(session) {}

    void OnInit(platform::Dialog& d) override;
    void OnCommand(platform::Dialog& d, int id) override;

private:
    void ShowPage(platform::Dialog& d);
    void ShowVariable(platform::Dialog& d);
    void ChangeVariable(platform::Dialog& d);
    void Jump(platform::Dialog& d);

    ScriptStateGroup_App& session_;
};

// Opens the debug window over the main window while a session runs with
// the debug option set; otherwise does nothing.
void ShowDebugWindow();

}  // namespace nesu
