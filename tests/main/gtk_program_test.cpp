// The built program on the gtk backend, on a virtual X display (run under
// xvfb-run): it opens its window, reaches the title screen as the headless
// backend shows it, and the close box answered with Yes ends it with exit
// code 0 after the settings were written; with -w -s in the settings'
// Options it starts in a window and opens no sound output.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/main/program_run.h"
#include "tests/support/xdotool.h"

namespace nesu::test {
namespace {

using Clock = std::chrono::steady_clock;

// A shell command's standard output (its exit code in *code).
std::string Output(const std::string& command, int* code = nullptr) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    char buffer[256];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, p)) out.append(buffer, n);
    const int status = ::pclose(p);
    if (code) *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

std::string Helper() { return std::string("python3 ") + NESU_TEST_SOURCE_DIR + "/x_window.py"; }

struct Point {
    int x, y;
};

// The points of the frame compared: a grid over the whole frame.
std::vector<Point> SamplePoints() {
    std::vector<Point> points;
    for (int y = 30; y < 600; y += 90)
        for (int x = 40; x < 800; x += 120) points.push_back({x, y});
    return points;
}

// The colours the window shows at the points, or empty.
std::vector<uint32_t> ShownOnScreen(const std::string& window, const std::vector<Point>& points) {
    std::string command = Helper() + " pixels " + window;
    for (const Point& p : points) command += " " + std::to_string(p.x) + " " + std::to_string(p.y);
    std::istringstream in(Output(command + " 2>/dev/null"));
    std::vector<uint32_t> colours;
    for (std::string line; std::getline(in, line);) colours.push_back(static_cast<uint32_t>(std::stoul(line, nullptr, 16)));
    if (colours.size() != points.size()) colours.clear();
    return colours;
}

// The colours of the title at the sample points, from a headless run:
// still, until the player acts.
std::vector<uint32_t> TitleColours(const std::vector<Point>& points) {
    ProgramRun reference;
    reference.script = "700 screenshot shots/title.png\n700 mark title\n";
    const ProgramResult ref = reference.Run();
    EXPECT_TRUE(ref.Reached("title")) << ref.err;
    const Picture title = reference.Shot("title");
    EXPECT_GT(LitPixels(title), 100000u);
    std::vector<uint32_t> colours;
    if (title.empty()) return colours;
    for (const Point& p : points) colours.push_back(title.At(p.x, p.y));
    return colours;
}

// The window's place and size on the screen, as xdotool reports them.
struct Geometry {
    int x = -1, y = -1, width = -1, height = -1;
};
Geometry WindowGeometry(const std::string& window) {
    Geometry g;
    std::istringstream in(Output("timeout 10 xdotool getwindowgeometry --shell " + window));
    for (std::string line; std::getline(in, line);) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq);
        const int value = std::atoi(line.c_str() + eq + 1);
        if (key == "X") g.x = value;
        if (key == "Y") g.y = value;
        if (key == "WIDTH") g.width = value;
        if (key == "HEIGHT") g.height = value;
    }
    return g;
}

// What a gtk run showed before it ended.
struct GtkRunResult {
    bool title = false;  // the window showed the title
    bool ended = false;  // the program ended after the close box's Yes
    Geometry window;
    ProgramResult result;
};

// Starts the program on the gtk backend with its sound going to the file
// audio.raw of the run's folder (SDL's disk output), waits until the window
// shows the title, asks it to close and answers the question with Yes
// through the keyboard. Every wait has its limit.
GtkRunResult RunToTheTitleAndClose(ProgramRun& run, const std::vector<uint32_t>& title) {
    GtkRunResult out;
    run.platform = "gtk";
    run.env["GDK_BACKEND"] = "x11";
    run.env["SDL_AUDIODRIVER"] = "disk";
    run.env["SDL_DISKAUDIOFILE"] = run.Path("audio.raw").string();
    run.env["NO_AT_BRIDGE"] = "1";
    run.Start();
    std::string window = Output(test::FindWindowCommand("^Ostrevane", 30));
    while (!window.empty() && window.back() == '\n') window.pop_back();
    if (window.empty()) {
        ADD_FAILURE() << "no window: " << run.StandardError();
        return out;
    }

    // The brand splash ends by itself; then the title stands still. The
    // pointer is kept off the title's buttons.
    Output("xdotool mousemove 0 0");
    const std::vector<Point> points = SamplePoints();
    std::vector<uint32_t> shown;
    const auto deadline = Clock::now() + std::chrono::seconds(40);
    while (Clock::now() < deadline && shown != title) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        shown = ShownOnScreen(window, points);
    }
    out.title = shown == title;
    if (!out.title) {
        ADD_FAILURE() << "the window never showed the title; " << run.StandardError();
        return out;
    }
    out.window = WindowGeometry(window);

    Output(Helper() + " close " + window);
    std::string box = Output(test::FindWindowCommand("^終了$", 20));
    while (!box.empty() && box.back() == '\n') box.pop_back();
    if (box.empty()) {
        ADD_FAILURE() << "no question: " << run.StandardError();
        return out;
    }
    Output("timeout 10 xdotool windowfocus --sync " + box + " sleep 0.3 key alt+y");

    const auto end = Clock::now() + std::chrono::seconds(20);
    while (!run.Ended() && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    out.ended = run.Ended();
    if (!out.ended) {
        ADD_FAILURE() << "the program did not end after Yes: " << run.StandardError();
        return out;  // the run's destructor stops it
    }
    out.result = run.Wait();
    return out;
}

// The screen xvfb-run gives the test (see tests/main/CMakeLists.txt).
constexpr int kScreenWidth = 1024, kScreenHeight = 768;

TEST(GtkProgram, ReachesTheTitleAndTheCloseBoxWithYesEndsItWithExitCode0) {
    const std::vector<uint32_t> title = TitleColours(SamplePoints());
    ASSERT_FALSE(title.empty());
    ProgramRun run;
    const GtkRunResult g = RunToTheTitleAndClose(run, title);
    ASSERT_TRUE(g.ended);
    const ProgramResult& r = g.result;
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(r.Logged("DirectX=700\n")) << r.err;
    const std::string ini = run.Ini();
    EXPECT_EQ(ini.rfind("[nesu]\nFullScreen=0\n", 0), 0u) << ini;
    EXPECT_NE(ini.find("MessageSkip=3\n"), std::string::npos) << ini;
    // The title's music went to the sound output.
    std::error_code ec;
    EXPECT_GT(fs::file_size(run.Path("audio.raw"), ec), 44100u) << "the sound output was opened";
}

TEST(GtkProgram, OptionsOfMinusWAndMinusSInTheSettingsStartASilentGameInAWindow) {
    const std::vector<uint32_t> title = TitleColours(SamplePoints());
    ASSERT_FALSE(title.empty());
    ProgramRun run;
    // Full screen by the settings, but the options ask for a window.
    run.WriteIni("[nesu]\nFullScreen=1\nOptions=-w -s\n");
    const GtkRunResult g = RunToTheTitleAndClose(run, title);
    ASSERT_TRUE(g.ended);
    const ProgramResult& r = g.result;
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // A window of the frame's width (and the menu bar's height more than
    // the frame's), centred on the screen.
    EXPECT_EQ(g.window.width, 800);
    EXPECT_GT(g.window.height, 600);
    EXPECT_LT(g.window.height, kScreenHeight);
    EXPECT_EQ(g.window.x, (kScreenWidth - g.window.width) / 2);
    EXPECT_EQ(g.window.y, (kScreenHeight - g.window.height) / 2);
    EXPECT_FALSE(fs::exists(run.Path("audio.raw"))) << "no sound output was opened";
    const std::string ini = run.Ini();
    EXPECT_EQ(ini.rfind("[nesu]\nFullScreen=0\n", 0), 0u) << "the window mode is written back; " << ini;
    EXPECT_NE(ini.find("\nOptions=-w -s\n"), std::string::npos) << "the options are kept; " << ini;
}

}  // namespace
}  // namespace nesu::test
