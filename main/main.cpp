// The program: its arguments joined into one command line behind the real
// program path, handed to WinMain. Whatever escapes it is reported and
// ends the program with exit code 1.
//
// A write beyond the file-size limit (ulimit -f) fails with EFBIG instead
// of killing the process, so that the save or settings write that meets it
// reports its error and the program ends in order.
#include <csignal>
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
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        std::vector<std::u16string> args;
        for (int i = 1; i < argc; ++i) args.push_back(nesu::Utf8ToUtf16(argv[i]));
        return nesu::WinMain(nesu::JoinCommandLine(nesu::platform::ProgramPath(), args));
    } catch (...) {
        nesu::ShowExceptionReport(nesu::CurrentExceptionAsError(), true);
        return 1;
    }
}
