/*
 * Wraps one run in nested lifetimes: the instance lock outlasts the platform, which outlasts the
 * WinApp. What the WinApp throws becomes an exit code here, so the matrix stack is freed after
 * either outcome.
 */
#include "main/win_main.h"

#include <memory>
#include <string>

#include "dxdraw/dxsurface/library_init.h"
#include "dxdraw/view/matrix.h"
#include "lib/debug.h"
#include "lib/format.h"
#include "lib/text.h"
#include "main/error_report.h"
#include "main/win_app.h"
#include "platform/instance_lock.h"
#include "platform/platform.h"

namespace nesu {

int WinMain(std::u16string_view command_line, platform::Platform* system) {
    // Only one copy runs; a second one says why it ends at once.
    const std::string lock_name = Utf16ToUtf8(kWindowClassName);
    std::unique_ptr<platform::InstanceLock> lock = platform::InstanceLock::Acquire(lock_name);
    if (!lock) {
        DebugOutput(Format(u"Another copy of the program is running: it holds the lock %s\n",
                           Utf8ToUtf16(platform::InstanceLock::LockPath(lock_name))));
        return 0;
    }

    // Declared before `current`, so an owned platform is destroyed after it; stays null when the
    // caller supplied one.
    std::unique_ptr<platform::Platform> own;
    if (!system) {
        own = platform::CreatePlatform();
        system = own.get();
    }
    platform::ScopedCurrentPlatform current(system);
    DxDraw::InitLibrary(nullptr);
    MatrixStack_Create(128);

    int code = 0;
    try {
        // Lives inside the try block so that its destructor, which uses the current platform's
        // window, has finished before a handler runs or the matrix stack goes.
        WinApp app;
        code = app.Run(command_line);
    } catch (...) {
        ExceptionHandle e = CurrentExceptionAsError();
        if (e.type == kExceptionQuit) {
            code = 0;
        } else {
            ShowExceptionReport(e, true);
            code = 1;
        }
    }
    MatrixStack_Free();
    return code;
}

}  // namespace nesu
