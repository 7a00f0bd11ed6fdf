// Runs of the built program (bin/nesu) on the headless backend, each in a
// folder of its own that holds its documents folder, its runtime and
// temporary folders (so that parallel runs never see each other's instance
// lock), its script and its screenshots.
//
// A run is driven by a headless script and ends by it: the script's marks
// and screenshots show how far it got, standard error holds the program's
// debug output and the platform's log (message boxes, ignored commands,
// marks), and the documents folder what the program wrote.
#pragma once

#include <gtest/gtest.h>
#include <png.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "lib/archive/archive.h"
#include "lib/combase/com_ptr.h"
#include "lib/text.h"
#include "tests/support/temp_folder.h"

extern char** environ;

namespace nesu::test {

namespace fs = std::filesystem;

// Where the build put the program and the demo data.
inline const std::string kProgramPath = NESU_PROGRAM_PATH;
inline const std::string kDemoDataPath = NESU_DEMO_DATA_PATH;

// The pixels of a screenshot (0xRRGGBB, rows top-down); empty when the file
// is missing or not the headless backend's RGB PNG.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    bool empty() const { return pixels.empty(); }
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    bool operator==(const Picture&) const = default;
};

inline Picture ReadPicture(const fs::path& path) {
    Picture pic;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return pic;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f);
        png_read_info(png, info);
        if (png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB && png_get_bit_depth(png, info) == 8) {
            pic.width = static_cast<int>(png_get_image_width(png, info));
            pic.height = static_cast<int>(png_get_image_height(png, info));
            std::vector<png_byte> row(static_cast<size_t>(pic.width) * 3);
            for (int y = 0; y < pic.height; ++y) {
                png_read_row(png, row.data(), nullptr);
                for (int x = 0; x < pic.width; ++x) {
                    const png_byte* p = &row[static_cast<size_t>(x) * 3];
                    pic.pixels.push_back(uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]);
                }
            }
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return pic;
}

// How many pixels of the picture are not black (a frame that shows
// something).
inline size_t LitPixels(const Picture& pic) {
    size_t n = 0;
    for (uint32_t p : pic.pixels) n += p != 0;
    return n;
}

inline std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

struct ProgramResult {
    int exitCode = -1;
    std::string err;  // standard error
    // The marks the script reached, in order, with their frames.
    std::vector<std::pair<std::string, uint64_t>> marks;

    bool Reached(const std::string& mark) const {
        for (const auto& m : marks)
            if (m.first == mark) return true;
        return false;
    }
    bool Logged(const std::string& text) const { return err.find(text) != std::string::npos; }
    // The platform's log lines of message boxes: "CAPTION": TEXT -> ANSWER.
    std::vector<std::string> Boxes() const {
        std::vector<std::string> out;
        std::istringstream in(err);
        const std::string prefix = "headless: message box ";
        for (std::string line; std::getline(in, line);)
            if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(prefix.size()));
        return out;
    }
};

inline std::vector<std::pair<std::string, uint64_t>> ParseMarks(const std::string& err) {
    std::vector<std::pair<std::string, uint64_t>> marks;
    std::istringstream in(err);
    const std::string prefix = "headless: mark ";
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(prefix, 0) != 0) continue;
        const size_t at = line.rfind(" at frame ");
        if (at == std::string::npos) continue;
        marks.emplace_back(line.substr(prefix.size(), at - prefix.size()),
                           std::stoull(line.substr(at + 10)));
    }
    return marks;
}

// One run of the program. Set what it needs, then Run (or Start and Wait).
class ProgramRun {
public:
    ProgramRun() {
        fs::create_directories(Path("runtime"));
        fs::create_directories(Path("tmp"));
    }
    ~ProgramRun() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            Wait();
        }
    }
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    fs::path Path(const std::string& relative) const { return folder_.path() / relative; }
    // The settings folder and file of this run's documents folder.
    fs::path SettingsFolder() const { return Path("docs/brindlecot/nesu_trial"); }
    std::string Ini() const { return ReadText(SettingsFolder() / "nesu.ini"); }
    void WriteIni(const std::string& text) const { WriteText(SettingsFolder() / "nesu.ini", text); }
    Picture Shot(const std::string& name) const { return ReadPicture(Path("shots/" + name + ".png")); }

    // Starts the program without waiting for it.
    void Start() {
        WriteText(Path("script.txt"), script);
        fs::create_directories(Path("shots"));
        std::map<std::string, std::string> vars;
        for (char** e = environ; *e; ++e) {
            std::string kv = *e;
            const size_t eq = kv.find('=');
            if (eq != std::string::npos) vars[kv.substr(0, eq)] = kv.substr(eq + 1);
        }
        vars["NESU_PLATFORM"] = platform;
        vars.erase("NESU_SCRIPT");
        vars.erase("NESU_FRAME_LIMIT");
        vars.erase("NESU_AUDIO_WAV");
        if (platform == "headless") {
            vars["NESU_SCRIPT"] = Path("script.txt").string();
            vars["NESU_FRAME_LIMIT"] = std::to_string(frameLimit);
        }
        vars["NESU_DOCUMENTS"] = Path("docs").string();
        vars["XDG_RUNTIME_DIR"] = (runtime.empty() ? Path("runtime") : runtime).string();
        vars["TMPDIR"] = Path("tmp").string();
        for (const auto& [k, v] : env) vars[k] = v;
        std::vector<std::string> env_strings;
        for (const auto& [k, v] : vars) env_strings.push_back(k + "=" + v);
        std::vector<char*> envp;
        for (std::string& s : env_strings) envp.push_back(s.data());
        envp.push_back(nullptr);

        std::vector<std::string> argv_strings{program};
        argv_strings.insert(argv_strings.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& s : argv_strings) argv.push_back(s.data());
        argv.push_back(nullptr);

        const std::string err_path = Path("stderr.txt").string();
        if (honourFileModes && ::geteuid() == 0) {
            StartWithoutFileOverride(argv, envp, err_path);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        if (!workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
        // The child takes the file-size limit from this process at the
        // spawn; this process writes nothing meanwhile.
        rlimit saved{};
        if (fileSizeLimit > 0) {
            ::getrlimit(RLIMIT_FSIZE, &saved);
            rlimit limited = saved;
            limited.rlim_cur = fileSizeLimit;
            ::setrlimit(RLIMIT_FSIZE, &limited);
        }
        const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
        if (fileSizeLimit > 0) ::setrlimit(RLIMIT_FSIZE, &saved);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            ADD_FAILURE() << "cannot start " << program;
            pid_ = -1;
        }
    }

    // Whether the program has ended, without waiting for it.
    bool Ended() {
        if (pid_ <= 0) return true;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
        ended_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        pid_ = -1;
        return true;
    }

    ProgramResult Wait() {
        ProgramResult r;
        r.exitCode = ended_code_;
        if (pid_ > 0) {
            int status = 0;
            ::waitpid(pid_, &status, 0);
            r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            pid_ = -1;
        }
        r.err = StandardError();
        r.marks = ParseMarks(r.err);
        return r;
    }

    ProgramResult Run() {
        Start();
        return Wait();
    }

    // What the running program has written to standard error so far.
    std::string StandardError() const { return ReadText(Path("stderr.txt")); }
    // Waits (up to 60 s) until standard error shows the mark.
    bool WaitForMark(const std::string& mark) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < end) {
            for (const auto& m : ParseMarks(StandardError()))
                if (m.first == mark) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // The exit code of a run with honourFileModes whose child could not
    // give up root's file capabilities (the test should skip).
    static constexpr int kCannotHonourFileModes = 125;

    std::string program = kProgramPath;
    // "headless" (driven by `script`) or "gtk" (driven from outside).
    std::string platform = "headless";
    std::vector<std::string> args;
    std::string script;
    std::map<std::string, std::string> env;
    fs::path runtime;  // another run's runtime folder; empty: this run's own
    int frameLimit = 20000;
    // The folder the program starts in; empty: this process's.
    fs::path workingFolder;
    // The largest file the program may write, in bytes (ulimit -f); 0: no
    // limit of its own.
    rlim_t fileSizeLimit = 0;
    // Runs the program as bound by file modes, also under root: without the
    // capabilities that let root write read-only files and folders.
    bool honourFileModes = false;

private:
    // Forks and executes the program after dropping CAP_DAC_OVERRIDE,
    // CAP_DAC_READ_SEARCH and CAP_FOWNER from the child's bounding set, so
    // the program started has none of them.
    void StartWithoutFileOverride(std::vector<char*>& argv, std::vector<char*>& envp, const std::string& err_path) {
        const pid_t pid = ::fork();
        if (pid < 0) {
            ADD_FAILURE() << "cannot fork";
            return;
        }
        if (pid == 0) {
            for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
                if (::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) != 0) ::_exit(kCannotHonourFileModes);
            const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int out = ::open("/dev/null", O_WRONLY);
            if (err < 0 || out < 0) ::_exit(kCannotHonourFileModes);
            ::dup2(err, 2);
            ::dup2(out, 1);
            if (err > 2) ::close(err);
            if (out > 2) ::close(out);
            if (!workingFolder.empty() && ::chdir(workingFolder.c_str()) != 0) ::_exit(126);
            if (fileSizeLimit > 0) {
                rlimit limited{};
                ::getrlimit(RLIMIT_FSIZE, &limited);
                limited.rlim_cur = fileSizeLimit;
                ::setrlimit(RLIMIT_FSIZE, &limited);
            }
            ::execve(program.c_str(), argv.data(), envp.data());
            ::_exit(127);
        }
        pid_ = pid;
    }

    TempFolder folder_;
    pid_t pid_ = -1;
    int ended_code_ = -1;
};

// The program and the game data laid out in a folder of their own: a copy
// of the program in bin/ (its path is how it finds its data) and the data
// where a test puts them.
class GameLayout {
public:
    GameLayout() {
        fs::create_directories(Path("bin"));
        fs::copy_file(kProgramPath, Path("bin/nesu"));
    }
    fs::path Path(const std::string& relative) const { return folder_.path() / relative; }
    std::string Program() const { return Path("bin/nesu").string(); }

    // The demo's archives (all three, or the ones named) into a folder of
    // the layout.
    void PutDemoArchives(const std::string& folder, std::vector<std::string> names = {"system.saf", "script.saf",
                                                                                        "sound.saf"}) {
        fs::create_directories(Path(folder));
        for (const std::string& n : names) fs::copy_file(fs::path(kDemoDataPath) / n, Path(folder) / n);
    }
    // A demo archive unpacked into a folder of the layout (the loose
    // folders of development mode).
    void UnpackDemoArchive(const std::string& archive, const std::string& folder) {
        ComPtr<IArchive> saf(OpenSafArchive(Utf8ToUtf16((fs::path(kDemoDataPath) / archive).string())));
        ASSERT_TRUE(saf);
        for (const FileEntry& e : saf->ListFiles()) {
            uint32_t size = 0;
            void* bytes = ReadArchiveMember(saf.get(), e.path, nullptr, &size);
            ASSERT_TRUE(bytes) << Utf16ToUtf8(e.path);
            std::string rel = Utf16ToUtf8(e.path);
            for (char& c : rel)
                if (c == '\\') c = '/';
            const fs::path out = Path(folder) / rel;
            fs::create_directories(out.parent_path());
            std::ofstream(out, std::ios::binary).write(static_cast<const char*>(bytes), size);
            std::free(bytes);
        }
    }

private:
    TempFolder folder_;
};

}  // namespace nesu::test
