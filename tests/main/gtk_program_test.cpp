// The built program on the gtk backend, on a virtual X display (run under
// xvfb-run): it opens its window, reaches the title screen as the headless
// backend shows it, and the close box answered with Yes ends it with exit
// code 0 after the settings were written.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/main/program_run.h"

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

TEST(GtkProgram, ReachesTheTitleAndTheCloseBoxWithYesEndsItWithExitCode0) {
    // What the title looks like, from a headless run: still, until the
    // player acts.
    ProgramRun reference;
    reference.script = "700 screenshot shots/title.png\n700 mark title\n";
    const ProgramResult ref = reference.Run();
    ASSERT_TRUE(ref.Reached("title")) << ref.err;
    const Picture title = reference.Shot("title");
    ASSERT_GT(LitPixels(title), 100000u);
    const std::vector<Point> points = SamplePoints();
    std::vector<uint32_t> expected;
    for (const Point& p : points) expected.push_back(title.At(p.x, p.y));

    ProgramRun run;
    run.platform = "gtk";
    run.env["GDK_BACKEND"] = "x11";
    run.env["SDL_AUDIODRIVER"] = "dummy";
    run.env["NO_AT_BRIDGE"] = "1";
    run.Start();
    int code = -1;
    std::string window = Output("timeout 30 xdotool search --sync --onlyvisible --name '^Ostrevane' | head -1", &code);
    while (!window.empty() && window.back() == '\n') window.pop_back();
    ASSERT_FALSE(window.empty()) << "no window: " << run.StandardError();

    // The brand splash ends by itself; then the title stands still. The
    // pointer is kept off the title's buttons.
    Output("xdotool mousemove 0 0");
    std::vector<uint32_t> shown;
    const auto deadline = Clock::now() + std::chrono::seconds(40);
    while (Clock::now() < deadline && shown != expected) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        shown = ShownOnScreen(window, points);
    }
    ASSERT_EQ(shown, expected) << "the window never showed the title; " << run.StandardError();

    Output(Helper() + " close " + window);
    std::string box = Output("timeout 20 xdotool search --sync --onlyvisible --name '^終了$' | head -1");
    while (!box.empty() && box.back() == '\n') box.pop_back();
    ASSERT_FALSE(box.empty()) << "no question: " << run.StandardError();
    Output("xdotool windowfocus --sync " + box + " sleep 0.3 key alt+y");

    const auto end = Clock::now() + std::chrono::seconds(20);
    while (!run.Ended() && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const ProgramResult r = run.Wait();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(r.Logged("DirectX=700\n")) << r.err;
    const std::string ini = run.Ini();
    EXPECT_EQ(ini.rfind("[nesu]\nFullScreen=0\n", 0), 0u) << ini;
    EXPECT_NE(ini.find("MessageSkip=3\n"), std::string::npos) << ini;
}

}  // namespace
}  // namespace nesu::test
