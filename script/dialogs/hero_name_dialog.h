// The hero-name dialog (dialog 116): the two hero names of message text,
// "#1" under "姓" and "#2" under "名", each up to 8 characters typed
// (Japanese through the input method). OK with either edit empty does
// nothing; the dialog stays open. The names go into the live COMMON block:
// the next message that shows them uses them, and the session's end saves
// them.
//
// The shell's menu command 40029 and the title's settings menu open it
// through ShowHeroNameDialog.
#pragma once

#include "platform/dialog.h"

namespace nesu {

// The controls of dialog 116 (1 OK, 2 "ｷｬﾝｾﾙ").
enum HeroNameControl : int {
    IDC_HERO_FIRST = 1061,  // under "姓": the text of "#1"
    IDC_HERO_LAST = 1062,   // under "名": the text of "#2"
};

inline constexpr int kHeroNameTypedChars = 8;

platform::DialogTemplate HeroNameDialogTemplate();

class HeroNameDlgProc : public platform::DialogController {
public:
    void OnInit(platform::Dialog& d) override;
    void OnCommand(platform::Dialog& d, int id) override;
};

// Runs dialog 116 over the main window.
void ShowHeroNameDialog();

}  // namespace nesu
