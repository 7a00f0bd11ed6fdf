// The program: its arguments joined into one command line behind the real
// program path, handed to WinMain. Whatever escapes it is reported and
// ends the program with exit code 1.
#include <string>
#include <vector>

#include "lib/cmdline.h"
#include "lib/text.h"
#include "main/error_report.h"
#include "main/win_main.h"
#include "platform/files.h"

// fontconfig keeps its parsed configuration for the life of the process
// where LeakSanitizer cannot see a pointer to it (sanitizer builds only
// read this); the program's own leaks still count.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

int main(int argc, char** argv) {
    try {
        std::vector<std::u16string> args;
        for (int i = 1; i < argc; ++i) args.push_back(nesu::Utf8ToUtf16(argv[i]));
        return nesu::WinMain(nesu::JoinCommandLine(nesu::platform::ProgramPath(), args));
    } catch (...) {
        nesu::ShowExceptionReport(nesu::CurrentExceptionAsError(), true);
        return 1;
    }
}
