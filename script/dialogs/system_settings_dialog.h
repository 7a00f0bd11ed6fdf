// The system settings dialog (dialog 113): screen mode, drawing speed, the
// message window's tint with its swatch, the message font and the two skip
// rules. It edits a copy of ConfigData that takes effect on OK; the close
// box (there is no Cancel button) changes nothing.
//
// The shell's menu command 40028 and the title's settings menu open it
// through RunSystemSettingsDialog.
#pragma once

#include "dxdraw/image/dib_section.h"
#include "dxdraw/text/font.h"
#include "lib/geometry.h"
#include "platform/dialog.h"
#include "script/state/game_state.h"

namespace nesu {

// The controls of dialog 113 (1 is OK).
enum SystemSettingsControl : int {
    IDC_SCREEN_WINDOW = 1028,      // "ウィンドウ"
    IDC_SCREEN_FULL = 1029,        // "全画面"
    IDC_DRAW_NORMAL = 1030,        // "通常"
    IDC_DRAW_FAST = 1031,          // "高速"
    IDC_TINT_RED = 1032,           // vertical trackbars, the top meaning 255
    IDC_TINT_GREEN = 1033,
    IDC_TINT_BLUE = 1034,
    IDC_TINT_ALPHA = 1035,
    IDC_TINT_DEFAULT = 1036,       // "Default"
    IDC_FONT_LIST = 1037,
    IDC_STOP_SKIP_UNREAD = 1043,   // "未読でスキップ等を止める"
    IDC_CANCEL_SKIP_CHOICE = 1044, // "選択時にスキップ等を解除"
    IDC_TINT_SWATCH = 1045,        // the colour preview, 27 x 63
};

// The tint that "Default" sets (the settings file's own default is
// 64, 64, 240, 160).
inline constexpr uint8_t kDefaultTint[4] = {32, 32, 240, 160};

platform::DialogTemplate SystemSettingsDialogTemplate();

// Paints `area` of the preview bitmap with the colour (0x00BBGGRR) and
// gives the whole bitmap to the picture control `swatch`. The area is cut
// at the bitmap; a bitmap without pixels shows nothing.
void FillColorPreview(platform::Dialog& dialog, int swatch, DxDraw::DibSection& preview, const RECT* area,
                      DxDraw::COLORREF colour);

// The procedure of dialog 113, over the copy of the settings it edits.
class SystemSettingsDlgProc : public platform::DialogController {
public:
    explicit SystemSettingsDlgProc(CONFIGDATA& copy) : copy_(copy) {}

    void OnInit(platform::Dialog& d) override;
    void OnCommand(platform::Dialog& d, int id) override;
    void OnTrackbar(platform::Dialog& d, int id, platform::TrackMove move, int position) override;

private:
    uint8_t* TintOf(int trackbar);
    void ShowTint(platform::Dialog& d);

    CONFIGDATA& copy_;
    DxDraw::DibSection preview_;
};

// Runs dialog 113 over the main window. On OK: a changed screen mode sends
// ID_TOGGLE_SCREEN to the main window's queue, a changed stop-skip rule
// raises SETTINGS_STOPSKIP, a changed tint repaints the message window, a
// changed font raises SETTINGS_FONT, and ConfigData becomes the copy.
void RunSystemSettingsDialog();

}  // namespace nesu
