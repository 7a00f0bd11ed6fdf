// What the fuzz targets of the game's files share: a scratch folder for the
// files they write at every input, and quiet standard error for targets
// whose code reports on it (the headless backend logs every message box
// and dialog there).
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace nesu::fuzz {

// "<tmpfs or /tmp>/<name>_<pid>", made at the first call and removed with
// what it holds when the process exits.
inline const std::string& ScratchFolder(const char* name) {
    // Never destroyed, so that the exit handler still finds it.
    static const std::string* const folder = [name] {
        auto* f = new std::string((::access("/dev/shm", W_OK) == 0 ? "/dev/shm/" : "/tmp/") + std::string(name) +
                                  "_" + std::to_string(::getpid()));
        ::mkdir(f->c_str(), 0700);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(*folder, ignored);
        });
        return f;
    }();
    return *folder;
}

// Called from LLVMFuzzerInitialize, before libFuzzer reads its flags: adds
// -close_fd_mask=2 in front of the given flags, so the target's own
// standard error is closed while libFuzzer's reports still show. A
// -close_fd_mask=0 on the command line brings the target's output back.
inline void QuietTargetOutput(int* argc, char*** argv) {
    static char flag[] = "-close_fd_mask=2";
    static std::vector<char*> args;
    args.assign(*argv, *argv + *argc);
    args.insert(args.begin() + 1, flag);
    args.push_back(nullptr);
    *argc = static_cast<int>(args.size()) - 1;
    *argv = args.data();
}

}  // namespace nesu::fuzz
