// The display driver choice (dialog 102, "ドライバの選択") that the display
// set-up offers with --SELDRIVER, and the display object's end.
#pragma once

#include "dxdraw/display/direct_draw.h"
#include "platform/dialog.h"

namespace nesu {

inline constexpr int IDC_DRIVER_LIST = 1000;

// Dialog 102: a text, the drop-down list of the drivers, OK and "ｷｬﾝｾﾙ".
platform::DialogTemplate SelectDriverDialogTemplate();

// The dialog's procedure: the drivers' descriptions in order with the first
// selected; OK ends with the selected index, Cancel (and the close box)
// with -1.
class SelectDriverDlgProc : public platform::DialogController {
public:
    SelectDriverDlgProc(int count, const DDDRIVERINFO* drivers) : count_(count), drivers_(drivers) {}
    void OnInit(platform::Dialog& d) override;
    void OnCommand(platform::Dialog& d, int id) override;

private:
    int count_;
    const DDDRIVERINFO* drivers_;
};

// Runs dialog 102 modally without an owner window: the chosen driver's
// index, or -1 (the display set-up then takes the first driver).
int SelectDriver(int count, const DDDRIVERINFO* drivers);

// Releases the display object (leaving full screen) and frees it; nothing
// for null.
void DestroyDisplay(DxDirectDraw* display);

}  // namespace nesu
