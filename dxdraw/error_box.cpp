/*
 * Shows a message box through the current platform, or prints to the debug output without one.
 */
#include "dxdraw/error_box.h"

#include "lib/debug.h"
#include "platform/platform.h"

namespace nesu::DxDraw {

void ShowErrorBoxText(platform::Owner owner, std::u16string_view caption, std::u16string_view text) {
    // A start of 0 cannot throw, and a shorter or empty text passes through whole.
    std::u16string_view shown = text.substr(0, kErrorBoxCapacity - 1);
    platform::Platform* p = platform::CurrentPlatform();
    if (!p) {
        DebugPrintf(u"%s: %s\n", caption, shown);
        return;
    }
    platform::MessageBoxParams box;
    box.text = std::u16string(shown);
    box.caption = std::u16string(caption);
    box.buttons = platform::MessageButtons::kOk;
    p->dialogs().MessageBox(owner, box);
}

}  // namespace nesu::DxDraw
