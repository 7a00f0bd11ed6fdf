// The built program on the gtk backend, on a virtual X display (run under
// xvfb-run): it opens its window, reaches the title screen as the headless
// backend shows it, and the close box answered with Yes ends it with exit
// code 0 after the settings were written; with -w -s in the settings'
// Options it starts in a window and opens no sound output. Under a window
// manager: instant clicks and key presses (xdotool's) act, Alt+Enter at a
// page break leaves the page as it was, and in full screen the picture
// stays where it is while the menu bar comes down over it; Alt+Enter after
// a start in full screen brings the window back centred.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/main/program_run.h"
#include "tests/support/window_manager.h"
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

// The colours that the helper's command (pixels WINDOW or screen) reads at
// the points, or empty.
std::vector<uint32_t> ReadColours(const std::string& what, const std::vector<Point>& points) {
    std::string command = Helper() + " " + what;
    for (const Point& p : points) command += " " + std::to_string(p.x) + " " + std::to_string(p.y);
    std::istringstream in(Output(command + " 2>/dev/null"));
    std::vector<uint32_t> colours;
    for (std::string line; std::getline(in, line);) colours.push_back(static_cast<uint32_t>(std::stoul(line, nullptr, 16)));
    if (colours.size() != points.size()) colours.clear();
    return colours;
}
// The colours the window's frame shows at the points, or empty.
std::vector<uint32_t> ShownOnScreen(const std::string& window, const std::vector<Point>& points) {
    return ReadColours("pixels " + window, points);
}

// The colours of a picture at the points.
std::vector<uint32_t> ColoursOf(const Picture& picture, const std::vector<Point>& points) {
    std::vector<uint32_t> colours;
    if (picture.empty()) return colours;
    for (const Point& p : points) colours.push_back(picture.At(p.x, p.y));
    return colours;
}

// A grid of frame points over an area.
std::vector<Point> Grid(int left, int top, int right, int bottom, int step) {
    std::vector<Point> points;
    for (int y = top; y < bottom; y += step)
        for (int x = left; x < right; x += step) points.push_back({x, y});
    return points;
}

// Waits (polling every 100 ms) until `done` holds or `seconds` pass.
bool WaitUntil(const std::function<bool()>& done, int seconds) {
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (Clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

// The title, the manual's first page and the opening's first two pages as
// the headless backend shows them, reached with ordinary clicks and keys.
struct Reference {
    Picture title, manual, page1, page2;
};
Reference HeadlessReference() {
    ProgramRun reference;
    reference.script =
        "20 move 400 300\n20 button-down left\n+1 button-up left\n+5 button-down left\n+1 button-up left\n"
        "+5 button-down left\n+1 button-up left\n"
        "pixel 400 300 0xA38576 screenshot shots/title.png\n"
        "+0 move 640 320\n+1 button-down left\n+1 button-up left\n+10 screenshot shots/manual.png\n"
        "+0 move 733 557\n+1 button-down left\n+1 button-up left\n"
        "pixel 400 300 0xA38576 move 640 368\n+1 button-down left\n+1 button-up left\n+0 move 400 300\n"
        "pixel 760 570 0xFFF4D8 screenshot shots/page-1.png\n"
        "+0 key-down 0x1C\n+1 key-up 0x1C\n"
        "pixel 760 570 0xFFF4D8 screenshot shots/page-2.png\n+0 mark done\n";
    const ProgramResult r = reference.Run();
    EXPECT_TRUE(r.Reached("done")) << r.err;
    return {reference.Shot("title"), reference.Shot("manual"), reference.Shot("page-1"), reference.Shot("page-2")};
}

// The colours of the title at the sample points, from a headless run:
// still, until the player acts.
std::vector<uint32_t> TitleColours(const std::vector<Point>& points) {
    const Picture title = HeadlessReference().title;
    EXPECT_GT(LitPixels(title), 100000u);
    return ColoursOf(title, points);
}

// Where the window's inside lies on the screen and the window manager's
// frame around it, as x_window.py reports them (all -1 when it cannot).
struct Place {
    int x = -1, y = -1, width = -1, height = -1;
    int left = -1, right = -1, top = -1, bottom = -1;
    bool operator==(const Place&) const = default;
};
Place WindowPlace(const std::string& window) {
    Place p;
    std::istringstream in(Output(Helper() + " place " + window + " 2>/dev/null"));
    in >> p.x >> p.y >> p.width >> p.height >> p.left >> p.right >> p.top >> p.bottom;
    return in ? p : Place{};
}
// Waits until the window's inside has this size and has stood still for
// half a second; its place then.
Place SettledPlace(const std::string& window, int width, int height) {
    Place last;
    int still = 0;
    WaitUntil([&] {
        const Place now = WindowPlace(window);
        still = now == last && now.width == width && now.height == height ? still + 1 : 0;
        last = now;
        return still >= 5;
    }, 20);
    return last;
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
// audio.raw of the run's folder (SDL's disk output); the id of its window
// once it is shown (empty, after a failure, when none comes).
std::string StartOnGtk(ProgramRun& run) {
    run.platform = "gtk";
    run.env["GDK_BACKEND"] = "x11";
    run.env["SDL_AUDIODRIVER"] = "disk";
    run.env["SDL_DISKAUDIOFILE"] = run.Path("audio.raw").string();
    run.env["NO_AT_BRIDGE"] = "1";
    run.Start();
    std::string window = Output(test::FindWindowCommand("^Ostrevane", 30));
    while (!window.empty() && window.back() == '\n') window.pop_back();
    if (window.empty()) ADD_FAILURE() << "no window: " << run.StandardError();
    return window;
}

// Asks the window to close, answers the question with Yes through the
// keyboard and waits for the program to end: whether it did, with its
// result.
bool CloseWithYes(ProgramRun& run, const std::string& window, ProgramResult& result) {
    Output(Helper() + " close " + window);
    std::string box = Output(test::FindWindowCommand("^終了$", 20));
    while (!box.empty() && box.back() == '\n') box.pop_back();
    if (box.empty()) {
        ADD_FAILURE() << "no question: " << run.StandardError();
        return false;
    }
    Output("timeout 10 xdotool windowfocus --sync " + box + " sleep 0.3 key alt+y");

    const auto end = Clock::now() + std::chrono::seconds(20);
    while (!run.Ended() && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!run.Ended()) {
        ADD_FAILURE() << "the program did not end after Yes: " << run.StandardError();
        return false;  // the run's destructor stops it
    }
    result = run.Wait();
    return true;
}

// Starts the program on the gtk backend, waits until the window shows the
// title, asks it to close and answers the question with Yes. Every wait has
// its limit.
GtkRunResult RunToTheTitleAndClose(ProgramRun& run, const std::vector<uint32_t>& title) {
    GtkRunResult out;
    const std::string window = StartOnGtk(run);
    if (window.empty()) return out;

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
    out.ended = CloseWithYes(run, window, out.result);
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

// The message window's text (left of its buttons and the blinking page
// cursor).
std::vector<Point> MessagePoints() { return Grid(20, 410, 740, 600, 16); }

// An xdotool command that moves the pointer to frame point x, y of the
// window (the frame lies under the menu bar) and clicks there: press and
// release at once, as a quick tap does.
std::string ClickAt(const std::string& window, int x, int y) {
    const Place p = WindowPlace(window);
    const int top = p.height - 600;
    return "timeout 10 xdotool mousemove --window " + window + " " + std::to_string(x) + " " +
           std::to_string(y + top) + " sleep 0.3 click 1 sleep 0.3";
}

TEST(GtkProgram, InstantClicksAndKeysActAndAltEnterAtAPageBreakLeavesThePageAsItWas) {
    const Reference ref = HeadlessReference();
    ASSERT_FALSE(ref.page2.empty());
    WindowManager wm(Helper() + " wm");
    ASSERT_TRUE(wm.ready()) << "no window manager";
    ProgramRun run;
    run.args = {"-s", "-w"};
    const std::string window = StartOnGtk(run);
    ASSERT_FALSE(window.empty());
    Output("xdotool mousemove 0 0");
    const std::vector<Point> points = SamplePoints();
    const std::vector<uint32_t> title = ColoursOf(ref.title, points);
    ASSERT_TRUE(WaitUntil([&] { return ShownOnScreen(window, points) == title; }, 40)) << run.StandardError();

    // マニュアル: its first page (the buttons' row, under the pointer, aside).
    const std::vector<Point> page_points = Grid(20, 20, 800, 520, 50);
    Output(ClickAt(window, 640, 320));
    EXPECT_TRUE(WaitUntil([&] { return ShownOnScreen(window, page_points) == ColoursOf(ref.manual, page_points); }, 10))
        << "the click on マニュアル";
    // 戻: the title again (the pointer then off its buttons, where the
    // headless title had it).
    Output(ClickAt(window, 733, 557) + " mousemove --window " + window + " 400 " +
           std::to_string(300 + WindowPlace(window).height - 600));
    EXPECT_TRUE(WaitUntil([&] { return ShownOnScreen(window, points) == title; }, 10)) << "the click on 戻";
    // はじめから: the opening's first page.
    Output(ClickAt(window, 640, 368) + " mousemove --window " + window + " 400 " +
           std::to_string(300 + WindowPlace(window).height - 600));
    const std::vector<Point> text = MessagePoints();
    const std::vector<uint32_t> page1 = ColoursOf(ref.page1, text);
    ASSERT_TRUE(WaitUntil([&] { return ShownOnScreen(window, text) == page1; }, 20)) << "the click on はじめから";

    // Alt+Enter into full screen and back: the page and its text as they were.
    const std::string keys = "timeout 10 xdotool windowfocus --sync " + window + " sleep 0.3 key ";
    Output(keys + "alt+Return");
    EXPECT_EQ(SettledPlace(window, kScreenWidth, kScreenHeight).width, kScreenWidth) << "full screen";
    Output(keys + "alt+Return");
    EXPECT_EQ(SettledPlace(window, 800, WindowPlace(window).height).width, 800) << "a window again";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(ShownOnScreen(window, text), page1) << "the page did not turn";
    // Return alone turns it.
    Output(keys + "Return");
    EXPECT_TRUE(WaitUntil([&] { return ShownOnScreen(window, text) == ColoursOf(ref.page2, text); }, 20))
        << "Return";

    ProgramResult r;
    ASSERT_TRUE(CloseWithYes(run, window, r));
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// How many of the screen's colours at the points lie within `tolerance` in
// every channel of the reference's.
size_t Near(const std::vector<uint32_t>& shown, const std::vector<uint32_t>& reference, int tolerance) {
    size_t n = 0;
    for (size_t i = 0; i < shown.size() && i < reference.size(); ++i) {
        bool near = true;
        for (int shift : {16, 8, 0})
            near = near && std::abs(static_cast<int>(shown[i] >> shift & 0xFF) -
                                    static_cast<int>(reference[i] >> shift & 0xFF)) <= tolerance;
        n += near;
    }
    return n;
}

TEST(GtkProgram, InFullScreenThePictureStaysUnderTheMenuBarAndAltEnterBringsTheWindowBackCentred) {
    const Reference ref = HeadlessReference();
    ASSERT_FALSE(ref.title.empty());
    WindowManager wm(Helper() + " wm");
    ASSERT_TRUE(wm.ready()) << "no window manager";
    ProgramRun run;
    run.WriteIni("[nesu]\nFullScreen=1\nOptions=-s\n");
    const std::string window = StartOnGtk(run);
    ASSERT_FALSE(window.empty());
    ASSERT_EQ(SettledPlace(window, kScreenWidth, kScreenHeight).width, kScreenWidth) << "full screen";

    // The frame fills the screen (1024 x 768 is 800 x 600 scaled by 1.28):
    // the title shows when the screen's colours at the frame points come
    // near the headless title's (the scaling blends neighbouring pixels).
    Output("xdotool mousemove 512 700");
    const std::vector<Point> frame_points = SamplePoints();
    std::vector<Point> screen_points;
    for (const Point& p : frame_points)
        screen_points.push_back({static_cast<int>((p.x + 0.5) * 1.28), static_cast<int>((p.y + 0.5) * 1.28)});
    const std::vector<uint32_t> title = ColoursOf(ref.title, frame_points);
    ASSERT_TRUE(WaitUntil([&] { return Near(ReadColours("screen", screen_points), title, 24) * 10 >= title.size() * 9; },
                          40))
        << run.StandardError();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    // The picture on the screen below the menu bar's rows, and a point
    // where the bar comes down.
    const std::vector<Point> below = Grid(3, 40, kScreenWidth, kScreenHeight, 37);
    const std::vector<uint32_t> before = ReadColours("screen", below);
    ASSERT_FALSE(before.empty());
    const std::vector<Point> bar_point{{200, 8}};
    const std::vector<uint32_t> picture_at_bar = ReadColours("screen", bar_point);
    // The pointer at the top: the bar comes down over the picture, which
    // stays where it was.
    Output("xdotool mousemove 512 0");
    EXPECT_TRUE(WaitUntil([&] { return ReadColours("screen", bar_point) != picture_at_bar; }, 10)) << "the menu bar";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(ReadColours("screen", below), before) << "under the menu bar";
    Output("xdotool mousemove 512 1 sleep 0.3");
    EXPECT_EQ(ReadColours("screen", below), before) << "the pointer on the second row";
    // Back down into the picture: the bar goes away.
    Output("xdotool mousemove 512 400");
    EXPECT_TRUE(WaitUntil([&] { return ReadColours("screen", bar_point) == picture_at_bar; }, 10)) << "the bar left";
    EXPECT_EQ(ReadColours("screen", below), before) << "after the menu bar";

    // Alt+Enter: the window as a start in a window places it, centred on
    // the screen (its inside, with the frame's top left at the centred
    // place), showing the title.
    Output("timeout 10 xdotool windowfocus --sync " + window + " sleep 0.3 key alt+Return mousemove 0 0");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const Place p = SettledPlace(window, 800, WindowPlace(window).height);
    EXPECT_EQ(p.width, 800);
    EXPECT_GT(p.height, 600) << "the menu bar is back above the frame";
    EXPECT_EQ(p.x - p.left, (kScreenWidth - p.width) / 2);
    EXPECT_EQ(p.y - p.top, (kScreenHeight - p.height) / 2);
    EXPECT_TRUE(WaitUntil([&] { return ShownOnScreen(window, frame_points) == title; }, 10));

    ProgramResult r;
    ASSERT_TRUE(CloseWithYes(run, window, r));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(run.Ini().rfind("[nesu]\nFullScreen=0\n", 0), 0u) << run.Ini();
}

}  // namespace
}  // namespace nesu::test
