// The whole program, run in-process on the headless backend with the demo
// data, with each frame's host time taken around the frame's work.
//
// A run calls WinMain with the built program's path (so the program finds
// the demo data in ../data/ beside its bin/ folder, as the installed game
// does) and a headless platform of the benchmark's own, in a documents
// folder and runtime folder of its own. The platform's frame hook splits
// the host time: the frame's work runs from the moment the pacer returns
// (kStarted; for the first frame, from the call of WinMain) to the moment
// the program calls it again (kPaced); what lies between those two is the
// platform's own (the virtual clock, the audio pull, the driving below)
// and is kept apart. The virtual clock moves on by one frame period at
// every pacer call, so timed waits, the message print and the music run
// by it as they would on a real display.
//
// Each run happens in a child process forked from the benchmark as it
// stands before any run, so every run starts as a fresh program would:
// nothing of an earlier run (fonts opened, glyphs cached, settings read,
// globals set) is left in it. The child hands its figures back through a
// pipe.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "lib/archive/archive.h"
#include "lib/cmdline.h"
#include "lib/text.h"
#include "main/main_menu.h"
#include "main/win_main.h"
#include "platform/headless/headless_platform.h"
#include "platform/menu.h"
#include "script/panels/message_window.h"
#include "script/state/game_state.h"
#include "script/textscript/message_base.h"

namespace nesu::bench {

using SteadyClock = std::chrono::steady_clock;

inline double Seconds(SteadyClock::time_point a, SteadyClock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

inline constexpr double kFrameSeconds = 1.0 / 60.0;

// A folder of its own under the system's temporary folder, removed at the
// end.
class RunFolder {
public:
    explicit RunFolder(const std::string& name) {
        path_ = std::filesystem::temp_directory_path() /
                ("nesu_bench_" + name + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_ / "docs");
        std::filesystem::create_directories(path_ / "runtime");
    }
    ~RunFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// One run of the program. The hooks see the frame numbers of the headless
// platform: frame k's work ends at atWorkEnd(k, its seconds), and the next
// frame starts after atFrameStart(k + 1), where a driver gives its input
// as a script line of that frame would.
class ProgramRun {
public:
    // Frames after which a run that hangs is stopped as an error.
    static constexpr uint64_t kFrameLimit = 30000;

    explicit ProgramRun(const RunFolder& folder) : folder_(folder) {
        platform.SetFrameLimit(kFrameLimit);
        platform.SetFrameHook([this](platform::HeadlessPlatform::FramePoint point, uint64_t frame) {
            if (point == platform::HeadlessPlatform::FramePoint::kPaced) {
                const auto now = SteadyClock::now();
                const double work = Seconds(started_, now);
                work_seconds += work;
                if (atWorkEnd) atWorkEnd(frame, work);
                paced_ = now;
            } else {
                if (atFrameStart) atFrameStart(frame);
                started_ = SteadyClock::now();
                platform_seconds += Seconds(paced_, started_);
            }
        });
    }

    // WinMain over the program's path and the arguments; its exit code.
    int Run(const std::vector<std::u16string>& args) {
        ::setenv("NESU_DOCUMENTS", (folder_.path() / "docs").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (folder_.path() / "runtime").c_str(), 1);
        const std::u16string program = Utf8ToUtf16(NESU_PROGRAM_PATH);
        started_ = paced_ = SteadyClock::now();
        return WinMain(JoinCommandLine(program, args), &platform);
    }

    // The documents folder's save database.
    std::filesystem::path SaveFile() const { return folder_.path() / "docs/brindlecot/nesu_trial/save.dat"; }

    platform::HeadlessPlatform platform;
    std::function<void(uint64_t frame, double work_seconds)> atWorkEnd;
    std::function<void(uint64_t frame)> atFrameStart;
    // Totals so far: the frames' work (from the call of WinMain on), and
    // the platform's own time between frames.
    double work_seconds = 0;
    double platform_seconds = 0;

private:
    const RunFolder& folder_;
    SteadyClock::time_point started_;
    SteadyClock::time_point paced_;
};

// Runs `body` in a child process and returns the numbers it gave back;
// false, with what went wrong in *error, when the child did not end
// normally. The child's standard error goes to a file that the error
// quotes the end of.
inline bool InChild(const std::function<std::vector<double>()>& body, std::vector<double>* out,
                    std::string* error) {
    const std::string log = (std::filesystem::temp_directory_path() /
                             ("nesu_bench_child_" + std::to_string(::getpid()) + ".log")).string();
    int fds[2];
    if (::pipe(fds) != 0) {
        *error = "no pipe";
        return false;
    }
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        *error = "no fork";
        return false;
    }
    if (pid == 0) {
        ::close(fds[0]);
        const int err = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err >= 0) ::dup2(err, 2);
        std::vector<double> values = body();
        const uint64_t n = values.size();
        bool ok = ::write(fds[1], &n, sizeof n) == static_cast<ssize_t>(sizeof n);
        const auto* bytes = reinterpret_cast<const char*>(values.data());
        size_t left = n * sizeof(double);
        while (ok && left > 0) {
            const ssize_t w = ::write(fds[1], bytes, left);
            ok = w > 0;
            if (ok) {
                bytes += w;
                left -= static_cast<size_t>(w);
            }
        }
        std::fflush(nullptr);
        ::_exit(ok ? 0 : 3);
    }
    ::close(fds[1]);
    std::vector<char> data;
    char buffer[65536];
    for (ssize_t r; (r = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (r < 0) {
            if (errno == EINTR) continue;
            break;
        }
        data.insert(data.end(), buffer, buffer + r);
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    uint64_t n = 0;
    const bool complete = data.size() >= sizeof n &&
                          (std::memcpy(&n, data.data(), sizeof n), data.size() == sizeof n + n * sizeof(double));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !complete) {
        std::string tail;
        if (FILE* f = std::fopen(log.c_str(), "rb")) {
            std::string all;
            for (size_t r; (r = std::fread(buffer, 1, sizeof buffer, f)) > 0;) all.append(buffer, r);
            std::fclose(f);
            tail = all.size() > 2000 ? all.substr(all.size() - 2000) : all;
        }
        *error = "the run did not end normally (status " + std::to_string(status) + "): " + tail;
        std::remove(log.c_str());
        return false;
    }
    std::remove(log.c_str());
    out->assign(n, 0.0);
    std::memcpy(out->data(), data.data() + sizeof n, n * sizeof(double));
    return true;
}

// For an anchor run in a process of its own: the demo data's "script.saf"
// and "system.saf", opened from ../data/ beside the program's folder as the
// program opens them, set as ScriptArchive and SystemArchive (kept until
// the process ends). False when one is missing.
inline bool OpenDemoArchives() {
    const std::filesystem::path data = std::filesystem::path(NESU_PROGRAM_PATH).parent_path() / "../data";
    ScriptArchive = OpenSafArchive(Utf8ToUtf16((data / "script.saf").string()));
    SystemArchive = OpenSafArchive(Utf8ToUtf16((data / "system.saf").string()));
    return ScriptArchive && SystemArchive;
}

// --- what the game shows, read at the end of a frame's work ---

// The page break or a choice waits for the player: the save command is
// offered only then (outside a scene replay).
inline bool WaitsForPlayer() { return MainMenu && MainMenu->IsEnabled(ID_SAVE); }
// The page break's wait (a message has been printed); a choice waits with
// none printed since the page break before it.
inline bool WaitsAtPage() { return WaitsForPlayer() && MessageShown == 1; }
inline bool WaitsAtChoice() { return WaitsForPlayer() && MessageShown == 0; }
// The title screen has begun (its session offers the back-to-title
// command from the title on).
inline bool TitleBegun() { return MainMenu && MainMenu->IsEnabled(ID_TO_TITLE); }

// Where the message view's next character goes; (-1, -1) without a shown
// message window.
inline POINT MessageTextPos() {
    if (!GameMessageWindow || !GameMessageWindow->IsShown()) return {-1, -1};
    return GameMessageWindow->GetView()->GetTextPos();
}

// The picture code of the page's base picture when it is a GRP picture,
// else empty.
inline std::string BaseGrpCode() {
    if (PageState[PAGE_BASE].kind != 2) return {};
    return std::string(PageState[PAGE_BASE].name, strnlen(PageState[PAGE_BASE].name, sizeof PageState[PAGE_BASE].name));
}

// --- figures ---

struct Spread {
    size_t count = 0;
    double mean = 0, median = 0, p99 = 0, max = 0;
};

inline Spread SpreadOf(std::vector<double> v) {
    Spread s;
    s.count = v.size();
    if (v.empty()) return s;
    std::sort(v.begin(), v.end());
    s.mean = std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
    s.median = v[v.size() / 2];
    s.p99 = v[std::min(v.size() - 1, static_cast<size_t>(0.99 * static_cast<double>(v.size())))];
    s.max = v.back();
    return s;
}

}  // namespace nesu::bench
