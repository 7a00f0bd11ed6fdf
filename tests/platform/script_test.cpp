#include "platform/headless/script.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>

#include "lib/exception.h"
#include "platform/headless/headless_platform.h"
#include "tests/platform/env_var.h"
#include "tests/platform/temp_folder.h"

namespace nesu::platform {
namespace {

TEST(ScriptReader, EveryActionWithItsArguments) {
    ScriptParseResult r = ParseScript(
        "# a comment, then a blank line\n"
        "\n"
        "0 key-down 0x1C\r\n"
        "  1   key-up   28  \n"
        "2 move 400 -3\n"
        "2 button-down right\n"
        "3 button-up middle\n"
        "3 leave\n"
        "4 wheel -2\n"
        "5 char あい u\n"
        "6 command 40011\n"
        "7 close\n"
        "8 deactivate\n"
        "9 activate\n"
        "10 answer No\n"
        "11 dialog track 1032 thumb 17\n"
        "11 dialog double-click 1021 3\n"
        "12 screenshot shots/title.png\n"
        "13 screenshot /abs/x.png\n"
        "0x20 quit\n",
        "/scripts");
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.entries.size(), 18u);
    const auto& e = r.entries;
    EXPECT_EQ(e[0].action, ScriptAction::kKeyDown);
    EXPECT_EQ(e[0].a, 0x1C);
    EXPECT_EQ(e[0].line, 3);
    EXPECT_EQ(e[1].frame, 1u);
    EXPECT_EQ(e[1].a, 28);
    EXPECT_EQ(e[2].a, 400);
    EXPECT_EQ(e[2].b, -3);
    EXPECT_EQ(e[3].a, 1);  // right
    EXPECT_EQ(e[4].a, 2);  // middle
    EXPECT_EQ(e[5].action, ScriptAction::kLeave);
    EXPECT_EQ(e[6].a, -2);
    EXPECT_EQ(e[7].text, u"あい u");
    EXPECT_EQ(e[8].a, 40011);
    EXPECT_EQ(e[9].action, ScriptAction::kClose);
    EXPECT_EQ(e[10].action, ScriptAction::kDeactivate);
    EXPECT_EQ(e[11].action, ScriptAction::kActivate);
    EXPECT_EQ(e[12].answer, Answer::kNo);
    EXPECT_EQ(e[13].step.kind, DialogStepKind::kTrack);
    EXPECT_EQ(e[13].step.id, 1032);
    EXPECT_EQ(e[13].step.move, TrackMove::kThumb);
    EXPECT_EQ(e[13].step.value, 17);
    EXPECT_EQ(e[14].step.kind, DialogStepKind::kDoubleClick);
    EXPECT_EQ(e[14].step.value, 3);
    EXPECT_EQ(e[15].path, "/scripts/shots/title.png");
    EXPECT_EQ(e[16].path, "/abs/x.png");
    EXPECT_EQ(e[17].frame, 32u);
}

TEST(ScriptReader, MistakesNameTheirLine) {
    struct Row {
        const char* text;
        const char* error;
    } rows[] = {
        {"0 jump\n", "line 1: unknown action 'jump'"},
        {"x quit\n", "line 1: expected a frame number, got 'x'"},
        {"5 quit\n4 quit\n", "line 2: frame numbers must not go down"},
        {"0 key-down 256\n", "line 1: expected a scan code (1 to 255), got '256'"},
        {"0 key-down\n", "line 1: expected a scan code (1 to 255)"},
        {"0 button-down both\n", "line 1: expected left, right or middle"},
        {"0 answer maybe\n", "line 1: expected ok, cancel, yes, no, abort, retry or ignore"},
        {"0 quit now\n", "line 1: unexpected words at the end of the line"},
        {"0 dialog press 1\n", "line 1: unknown dialog step 'press'"},
        {"0 dialog track 5 sideways\n", "line 1: expected a trackbar move (line-back, line-forward, page-back, page-forward, start, end, thumb)"},
        {"0 char\n", "line 1: expected the characters to type"},
        {"0 screenshot\n", "line 1: expected a file name"},
        {"\n# fine\n7\n", "line 3: expected an action"},
    };
    for (const Row& r : rows) {
        ScriptParseResult p = ParseScript(r.text, "");
        EXPECT_FALSE(p.ok) << r.text;
        EXPECT_EQ(p.error, r.error) << r.text;
        EXPECT_TRUE(p.entries.empty());
    }
}

// The pixels of a PNG file as 0xRRGGBB, read back with libpng.
std::vector<uint32_t> ReadPng(const std::string& path, int& width, int& height) {
    std::vector<uint32_t> out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f);
        png_read_info(png, info);
        width = static_cast<int>(png_get_image_width(png, info));
        height = static_cast<int>(png_get_image_height(png, info));
        EXPECT_EQ(png_get_color_type(png, info), PNG_COLOR_TYPE_RGB);
        std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
        for (int y = 0; y < height; ++y) {
            png_read_row(png, row.data(), nullptr);
            for (int x = 0; x < width; ++x)
                out.push_back(uint32_t{row[x * 3]} << 16 | uint32_t{row[x * 3 + 1]} << 8 | row[x * 3 + 2]);
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return out;
}

// A frame of one colour (bytes blue, green, red, unused).
std::vector<uint8_t> Solid(uint32_t rgb) {
    std::vector<uint8_t> px(800 * 600 * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = rgb & 0xFF;
        px[i + 1] = (rgb >> 8) & 0xFF;
        px[i + 2] = (rgb >> 16) & 0xFF;
        px[i + 3] = 0xFF;
    }
    return px;
}

TEST(ScriptRun, AScriptFileDrivesAHeadlessRunFrameByFrame) {
    test::TempFolder dir;
    dir.Write("run.txt",
              "0 key-down 0x1C\n"
              "2 key-up 0x1C\n"
              "2 screenshot before.png\n"
              "3 command 40010\n"
              "3 answer yes\n"
              "4 quit\n");
    test::EnvVar script("NESU_SCRIPT", dir.Path("run.txt").c_str());
    auto p = HeadlessPlatform::FromEnvironment();
    p->window().Create({});
    KeyboardState keys;
    p->input().ReadKeyboard(keys);
    EXPECT_TRUE(keys[0x1C]);  // frame 0 ran at the start

    // Frame 1 presents a red square; frame 2 takes the screenshot.
    std::vector<uint8_t> red = Solid(0xFF0000);
    p->clock().WaitForNextFrame();
    p->window().presenter().Present({red.data(), 800 * 4, 800, 600}, {10, 20, 30, 40});
    p->clock().WaitForNextFrame();
    p->input().ReadKeyboard(keys);
    EXPECT_FALSE(keys[0x1C]);
    int w = 0, h = 0;
    std::vector<uint32_t> shot = ReadPng(dir.Path("before.png"), w, h);
    ASSERT_EQ(shot.size(), 800u * 600u);
    EXPECT_EQ(shot[20 * 800 + 10], 0xFF0000u);
    EXPECT_EQ(shot[39 * 800 + 29], 0xFF0000u);
    EXPECT_EQ(shot[40 * 800 + 29], 0u);

    std::vector<int> commands;
    bool quit = false;
    for (int frame = 3; frame <= 4; ++frame) {
        p->clock().WaitForNextFrame();
        Event e;
        while (p->window().PollEvent(e)) {
            if (e.type == EventType::kCommand) {
                commands.push_back(e.command);
                // The command asks, and the script answers.
                EXPECT_EQ(p->dialogs().MessageBox(Owner::kMainWindow, {u"Save?", u"", MessageButtons::kYesNo}),
                          Answer::kYes);
            }
            if (e.type == EventType::kQuit) quit = true;
        }
    }
    EXPECT_EQ(commands, std::vector<int>{40010});
    EXPECT_TRUE(quit);
    EXPECT_EQ(p->pendingScriptLines(), 0u);
}

TEST(ScriptRun, ABadScriptStopsTheStart) {
    test::TempFolder dir;
    dir.Write("bad.txt", "0 quit\n1 fly\n");
    {
        test::EnvVar script("NESU_SCRIPT", dir.Path("bad.txt").c_str());
        try {
            HeadlessPlatform::FromEnvironment();
            ADD_FAILURE() << "no exception";
        } catch (const ExceptionHandle& e) {
            EXPECT_NE(e.message_view().find(u"bad.txt: line 2: unknown action 'fly'"), std::u16string_view::npos);
        }
    }
    test::EnvVar script("NESU_SCRIPT", dir.Path("missing.txt").c_str());
    EXPECT_ANY_THROW(HeadlessPlatform::FromEnvironment());
}

TEST(Platform, TheVariableChoosesTheBackend) {
    test::EnvVar backend("NESU_PLATFORM", "headless");
    auto p = CreatePlatform();
    EXPECT_EQ(p->name(), "headless");
}

TEST(HeadlessWindow, PresentingBeforeTheWindowExistsDoesNothing) {
    HeadlessPlatform p;
    std::vector<uint8_t> blue = Solid(0x0000FF);
    p.window().presenter().Present({blue.data(), 800 * 4, 800, 600}, {0, 0, 800, 600});
    EXPECT_EQ(p.image().PixelAt(5, 5), 0u);
    EXPECT_FALSE(p.window().IsOpen());
    ASSERT_TRUE(p.window().Create({u"Title"}));
    EXPECT_EQ(p.windowTitle(), u"Title");
    p.window().presenter().Present({blue.data(), 800 * 4, 800, 600}, {-10, -10, 20, 20});
    EXPECT_EQ(p.image().PixelAt(0, 0), 0x0000FFu);
    EXPECT_EQ(p.image().presented().back(), (RECT{0, 0, 20, 20}));
}

}  // namespace
}  // namespace nesu::platform
