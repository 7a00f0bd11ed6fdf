/*
 * Builds and runs the modal driver choice and takes down the display object. SelectDriver hands
 * the template and a controller to the platform's dialog runner; the value the controller passes
 * to End becomes the result.
 */
#include "main/driver_dialog.h"

#include "platform/platform.h"

namespace nesu {

using platform::ControlKind;

platform::DialogTemplate SelectDriverDialogTemplate() {
    platform::DialogTemplate t;
    t.title = u"ドライバの選択";
    t.width = 199;
    t.height = 87;
    t.font = {u"ＭＳ Ｐゴシック", 9};
    t.Add(ControlKind::kStatic, -1, u"このゲームで使用する DirectDraw のドライバを選択して下さい。", 16, 13, 176, 24);
    t.Add(ControlKind::kComboBox, IDC_DRIVER_LIST, u"", 7, 50, 134, 112);
    t.Add(ControlKind::kDefaultButton, 1, u"OK", 148, 50, 44, 14);
    t.Add(ControlKind::kButton, 2, u"ｷｬﾝｾﾙ", 148, 68, 44, 14);
    return t;
}

void SelectDriverDlgProc::OnInit(platform::Dialog& d) {
    // Items go in driver order, so a list position is also the driver's index and OnCommand can
    // return the selection unchanged.
    for (int i = 0; i < count_; ++i) d.AddItem(IDC_DRIVER_LIST, drivers_[i].description);
    d.Select(IDC_DRIVER_LIST, 0);
}

void SelectDriverDlgProc::OnCommand(platform::Dialog& d, int id) {
    if (id == 1) d.End(d.Selection(IDC_DRIVER_LIST));
    if (id == 2) d.End(-1);
}

int SelectDriver(int count, const DDDRIVERINFO* drivers) {
    platform::Platform* p = platform::CurrentPlatform();
    // Without a platform no dialog can run; the answer is the same as for Cancel.
    if (!p) return -1;
    SelectDriverDlgProc proc(count, drivers);
    return p->dialogs().RunDialog(platform::Owner::kNone, SelectDriverDialogTemplate(), proc);
}

void DestroyDisplay(DxDirectDraw* display) {
    if (!display) return;
    display->Release();
    delete display;
}

}  // namespace nesu
