// The program's entry.
//
// WinMain ends at once with 0 when another copy of the program runs (the
// platform's single-instance lock on the class "NESU"), with one line on
// the debug output that names the lock file; otherwise it makes
// the platform current, prepares the drawing library and the view tree's
// matrix stack, and runs the WinApp over the command line: the program path
// followed by the arguments. The exit code is WinApp::Run's: 0, or 1 after
// an error (its box shown). An exception that leaves the WinApp is reported
// in the box "Ostrevane 体験版 Exception Error" (standard error gets its
// report too) and gives 1; the player's quit gives 0.
//
// The program runs on the platform given, which stays the caller's (a
// benchmark hands in a headless platform whose frames it watches), or
// without one on a platform of its own of the backend that NESU_PLATFORM
// names.
#pragma once

#include <string_view>

namespace nesu {

namespace platform {
class Platform;
}

int WinMain(std::u16string_view command_line, platform::Platform* system = nullptr);

}  // namespace nesu
