/*
 * Turns a failed assertion into a message box, and the answer into a throw, a debugger break or a
 * plain return.
 */
#include "script/frame/assert_message.h"

#include <csignal>
#include <string>

#include "lib/debug.h"
#include "lib/exception.h"
#include "lib/format.h"
#include "lib/report_sites.h"
#include "platform/platform.h"

namespace nesu {

void AssertMessage(const char* expression, const char* file, int line, const char* message) {
    std::u16string text = message ? Format(u"Assert(%hs);\nFile %hs, line %d.  %hs", expression, file, line, message)
                                  : Format(u"Assert(%hs);\nFile %hs, line %d.", expression, file, line);
    platform::Platform* p = platform::CurrentPlatform();
    if (!p) {
        // With no platform to ask on, the text goes to the debug output and the caller carries on,
        // as after Ignore.
        DebugPrintf(u"%s\n", text);
        return;
    }
    platform::MessageBoxParams box;
    box.text = text;
    box.caption = u"NESU";
    box.buttons = platform::MessageButtons::kAbortRetryIgnore;
    box.icon = platform::MessageIcon::kStop;
    switch (p->dialogs().MessageBox(platform::Owner::kMainWindow, box)) {
        // The text is passed as an argument, because a percent sign in the expression, as in "a %
        // 2", would be read as a directive if the text were the format.
        case platform::Answer::kAbort: throw MakeException(sites::kAssertAbort, kExceptionError, u"%s", text);
        case platform::Answer::kRetry:
            // Without a debugger the trap would end the program: Retry then
            // does what Ignore does.
            if (platform::IsDebuggerAttached()) std::raise(SIGTRAP);
            return;
        default: return;
    }
}

}  // namespace nesu
