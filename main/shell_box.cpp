/*
 * Shows a message through the current platform's dialogs, or writes caption and text as one debug
 * line when no platform is current, so that an early failure still leaves a trace.
 */
#include "main/shell_box.h"

#include "lib/debug.h"
#include "platform/platform.h"

namespace nesu {

void ShowExclamationBox(std::u16string_view caption, std::u16string_view text) {
    platform::Platform* p = platform::CurrentPlatform();
    if (!p) {
        DebugOutput(std::u16string(caption) + u": " + std::u16string(text) + u"\n");
        return;
    }
    platform::MessageBoxParams box;
    box.text = std::u16string(text);
    box.caption = std::u16string(caption);
    box.buttons = platform::MessageButtons::kOk;
    box.icon = platform::MessageIcon::kExclamation;
    p->dialogs().MessageBox(platform::Owner::kNone, box);
}

}  // namespace nesu
