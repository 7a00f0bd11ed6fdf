/*
 * Checks that script text is parsed into timed entries and that a HeadlessPlatform plays them
 * while the test acts as the program. ParseScript turns text into ScriptEntry values, each with a
 * wait (frame, count, box, dialog or pixel) and an action. LoadScript, or FromEnvironment with
 * NESU_SCRIPT set, hands them to the platform. Lines for frame 0 run at once; later ones run as
 * Tick or WaitForNextFrame moves the frame counter, or when a box or dialog opens. The results
 * come back through polled events, marks, dialog answers, the presented image and stderr, so the
 * order of ticks, presents and polls in a test matters.
 */
#include "platform/headless/script.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>

#include "lib/exception.h"
#include "lib/text.h"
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
        "0x20 quit\n"
        "+0 mark title-shown\n"
        "+12 key-down 1\n"
        "box answer yes\n"
        "dialog dialog enter\n"
        "33 quit\n"
        "pixel 760 570 0xFFF4D8 button-down left\n"
        "+0 dialog show 1077\n",
        "/scripts");
    ASSERT_TRUE(r.ok) << r.error;
    // The text has 27 lines; the comment and the blank line give no entry, which leaves 25. It is
    // an ASSERT because the indexes below go up to e[24].
    ASSERT_EQ(r.entries.size(), 25u);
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
    // The text of char runs to the end of the line, so its inner space is kept rather than read as
    // the start of another argument.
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
    // Entries 0 to 17 are the ones that start with a plain frame number; from e[18] on the script
    // uses the other kinds of wait.
    for (size_t i = 0; i < 18; ++i) EXPECT_EQ(e[i].wait, ScriptWait::kFrame);
    EXPECT_EQ(e[18].action, ScriptAction::kMark);
    EXPECT_EQ(e[18].mark, "title-shown");
    EXPECT_EQ(e[18].wait, ScriptWait::kFramesAfter);
    // With kFramesAfter, frame holds the count written after the plus sign, not a frame of the
    // run: +0 gives 0 here and +12 gives 12 below.
    EXPECT_EQ(e[18].frame, 0u);
    EXPECT_EQ(e[19].wait, ScriptWait::kFramesAfter);
    EXPECT_EQ(e[19].frame, 12u);
    EXPECT_EQ(e[20].wait, ScriptWait::kMessageBox);
    EXPECT_EQ(e[20].answer, Answer::kYes);
    EXPECT_EQ(e[21].wait, ScriptWait::kDialog);
    EXPECT_EQ(e[21].step.kind, DialogStepKind::kEnter);
    EXPECT_EQ(e[22].wait, ScriptWait::kFrame);
    EXPECT_EQ(e[22].frame, 33u);
    EXPECT_EQ(e[23].wait, ScriptWait::kPixel);
    EXPECT_EQ(e[23].pixelX, 760);
    EXPECT_EQ(e[23].pixelY, 570);
    EXPECT_EQ(e[23].pixelColor, 0xFFF4D8u);
    EXPECT_EQ(e[23].action, ScriptAction::kButtonDown);
    EXPECT_EQ(e[24].step.kind, DialogStepKind::kShow);
    EXPECT_EQ(e[24].step.id, 1077);
    EXPECT_EQ(DescribeWait(e[19]), "12 frames after the line before");
    EXPECT_EQ(DescribeWait(e[20]), "a message box");
    EXPECT_EQ(DescribeWait(e[23]), "the colour 0xFFF4D8 at 760, 570");
}

// The order check compares plain frame numbers with the last plain one, whatever stands between:
// in 5, +9, box, 4 the 4 fails against the 5. Equal numbers pass, since several lines may share a
// frame.
TEST(ScriptReader, MistakesNameTheirLine) {
    // A whole script and the complete message expected for it, compared word for word, so a change
    // of wording in the parser must be made here too.
    struct Row {
        const char* text;
        const char* error;
    } rows[] = {
        {"0 jump\n", "line 1: unknown action 'jump'"},
        {"x quit\n", "line 1: expected a frame number, +frames, box, dialog or pixel, got 'x'"},
        {"pixel 10 quit\n", "line 1: expected y, got 'quit'"},
        {"pixel 10 20 0x1000000 quit\n", "line 1: expected a colour (0x000000 to 0xFFFFFF), got '0x1000000'"},
        {"pixel -1 20 0 quit\n", "line 1: expected x, got '-1'"},
        {"pixel 1 2 0xFF\n", "line 1: expected an action"},
        {"5 quit\n4 quit\n", "line 2: frame numbers must not go down"},
        {"5 quit\n+9 quit\nbox quit\n4 quit\n", "line 4: frame numbers must not go down"},
        {"+ quit\n", "line 1: expected a count of frames after '+', got '+'"},
        {"+-2 quit\n", "line 1: expected a count of frames after '+', got '+-2'"},
        {"+x quit\n", "line 1: expected a count of frames after '+', got '+x'"},
        {"+0x-5 quit\n", "line 1: expected a count of frames after '+', got '+0x-5'"},
        {"0 wheel --3\n", "line 1: expected wheel steps, got '--3'"},
        {"0 wheel --9223372036854775808\n", "line 1: expected wheel steps, got '--9223372036854775808'"},
        {"0 move -0x+5 0\n", "line 1: expected x, got '-0x+5'"},
        {"box\n", "line 1: expected an action"},
        {"0 mark\n", "line 1: expected the name of the mark"},
        {"0 mark two words\n", "line 1: unexpected words at the end of the line"},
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
    // The rows with two signs make sure a sign is read just once: --3 must not become 3, and
    // neither -0x+5 nor +0x-5 may hide a second sign behind the hex prefix.
    for (const Row& r : rows) {
        ScriptParseResult p = ParseScript(r.text, "");
        EXPECT_FALSE(p.ok) << r.text;
        EXPECT_EQ(p.error, r.error) << r.text;
        // A script is taken whole or not at all: in the row 5 quit, 4 quit the first line is good,
        // yet no entry comes back.
        EXPECT_TRUE(p.entries.empty());
    }
}

// The pixels of a PNG file as 0xRRGGBB, read back with libpng.
std::vector<uint32_t> ReadPng(const std::string& path, int& width, int& height) {
    std::vector<uint32_t> out;
    FILE* f = std::fopen(path.c_str(), "rb");
    // A file that cannot be opened gives an empty vector and leaves width and height as the caller
    // set them, so callers check the size before they index.
    if (!f) return out;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f);
        png_read_info(png, info);
        width = static_cast<int>(png_get_image_width(png, info));
        height = static_cast<int>(png_get_image_height(png, info));
        // The row buffer and the loop below count three bytes a pixel, in the order red, green,
        // blue, which fits a PNG without alpha or palette.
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
    // The size is that of the full 800 by 600 window at four bytes a pixel. For example, 0x123456
    // is stored as 0x56, 0x34, 0x12, 0xFF, the reverse of the order in which ReadPng gets its
    // bytes.
    std::vector<uint8_t> px(800 * 600 * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = rgb & 0xFF;
        px[i + 1] = (rgb >> 8) & 0xFF;
        px[i + 2] = (rgb >> 16) & 0xFF;
        px[i + 3] = 0xFF;
    }
    return px;
}

// The run goes through FromEnvironment, as a real program's would. The relative name before.png is
// looked for in the folder of the script file, which is why the picture ends up in the temporary
// folder.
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
    // No wait has been made yet, so a key already down here shows that the lines of frame 0 ran
    // while the platform was being built.
    EXPECT_TRUE(keys[0x1C]);  // frame 0 ran at the start

    // Frame 1 presents a red square; frame 2 takes the screenshot.
    std::vector<uint8_t> red = Solid(0xFF0000);
    p->clock().WaitForNextFrame();
    // The square has to be presented before the next wait, because the screenshot line runs inside
    // that wait, as frame 2 begins.
    p->window().presenter().Present({red.data(), 800 * 4, 800, 600}, {10, 20, 30, 40});
    p->clock().WaitForNextFrame();
    p->input().ReadKeyboard(keys);
    EXPECT_FALSE(keys[0x1C]);
    int w = 0, h = 0;
    std::vector<uint32_t> shot = ReadPng(dir.Path("before.png"), w, h);
    // Stops the test when the picture is missing or of another size, before the fixed indexes
    // below are used.
    ASSERT_EQ(shot.size(), 800u * 600u);
    // Pixels are indexed as y * 800 + x. The target {10, 20, 30, 40} leaves out its right and
    // bottom edges, so the red runs from (10, 20) to (29, 39), and (29, 40) is still black.
    EXPECT_EQ(shot[20 * 800 + 10], 0xFF0000u);
    EXPECT_EQ(shot[39 * 800 + 29], 0xFF0000u);
    EXPECT_EQ(shot[40 * 800 + 29], 0u);

    std::vector<int> commands;
    bool quit = false;
    for (int frame = 3; frame <= 4; ++frame) {
        // The first pass brings frame 3 with the command and the answer, the second brings frame 4
        // with the quit.
        p->clock().WaitForNextFrame();
        Event e;
        while (p->window().PollEvent(e)) {
            if (e.type == EventType::kCommand) {
                // The answer line of frame 3 has already run when this command is polled. Its yes
                // therefore has to be kept until the message box below opens.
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

// The first line of bad.txt is valid, but the bad second one must stop the start as a whole,
// before the program runs on half a script.
TEST(ScriptRun, ABadScriptStopsTheStart) {
    test::TempFolder dir;
    dir.Write("bad.txt", "0 quit\n1 fly\n");
    {
        // The inner block ends this variable's life before another EnvVar for the same name is
        // made further down.
        test::EnvVar script("NESU_SCRIPT", dir.Path("bad.txt").c_str());
        try {
            HeadlessPlatform::FromEnvironment();
            ADD_FAILURE() << "no exception";
        } catch (const ExceptionHandle& e) {
            // The message joins the file name to the parser's own error, so whoever wrote the
            // script sees both the file and the line to mend.
            EXPECT_NE(e.message_view().find(u"bad.txt: line 2: unknown action 'fly'"), std::u16string_view::npos);
        }
    }
    test::EnvVar script("NESU_SCRIPT", dir.Path("missing.txt").c_str());
    EXPECT_ANY_THROW(HeadlessPlatform::FromEnvironment());
}

std::vector<ScriptEntry> Lines(const char* text) {
    ScriptParseResult r = ParseScript(text, "");
    // An EXPECT, because the ASSERT macros of GoogleTest return without a value and so do not
    // compile in a function that returns one.
    EXPECT_TRUE(r.ok) << r.error;
    return r.entries;
}

// Polls until the queue is empty and drops events of other types, so a call also clears the queue
// for the next one.
std::vector<int> Commands(HeadlessPlatform& p) {
    std::vector<int> ids;
    Event e;
    while (p.window().PollEvent(e)) {
        if (e.type == EventType::kCommand) ids.push_back(e.command);
    }
    return ids;
}

TEST(ScriptRun, ACommandOfAGreyedItemIsIgnoredAsAPlayerCannotChooseIt) {
    HeadlessPlatform p;
    Menu menu({MenuEntry::Popup(u"System", {MenuEntry::Item(40003, u"Title"), MenuEntry::Item(40010, u"&Save")})});
    p.window().Create({});
    p.window().SetMenu(&menu);
    menu.Enable(40010, false);
    // Called for its side effect: the queue is emptied, so that the checks below start from
    // nothing.
    Commands(p);
    testing::internal::CaptureStderr();
    // 40012 has no item (an accelerator's command): it always comes.
    p.LoadScript(Lines("0 command 40010\n0 command 40003\n0 command 40012\n1 command 40010\n"));
    // LoadScript has already run the three lines of frame 0. The greyed 40010 is missing, while
    // 40003 has an enabled item and 40012 has none to grey it.
    EXPECT_EQ(Commands(p), (std::vector<int>{40003, 40012}));
    menu.Enable(40010, true);
    // Brings frame 1, whose line sends 40010 again. Exactly one comes, so the one ignored at frame
    // 0 was dropped and not kept until the item was enabled.
    p.Tick();
    EXPECT_EQ(Commands(p), std::vector<int>{40010});
    std::string log = testing::internal::GetCapturedStderr();
    // The log names the item by its label without the mnemonic mark: &Save is printed as Save.
    EXPECT_NE(log.find("headless: command 40010 ignored: its menu item \"Save\" is greyed"), std::string::npos) << log;
    EXPECT_EQ(log.find("40003"), std::string::npos) << log;
}

TEST(ScriptRun, MarksAndTheFrameHookSeeEveryPacedFrame) {
    HeadlessPlatform p;
    std::vector<std::string> log;
    // Both hooks are set before LoadScript, since the mark of frame 0 is made during that call and
    // would otherwise be missed.
    p.SetFrameHook([&](HeadlessPlatform::FramePoint point, uint64_t frame) {
        log.push_back((point == HeadlessPlatform::FramePoint::kPaced ? "paced " : "started ") + std::to_string(frame));
    });
    p.SetMarkHook([&](const ScriptMark& m) { log.push_back("mark " + m.name + " " + std::to_string(m.frame)); });
    testing::internal::CaptureStderr();
    p.LoadScript(Lines("0 mark start\n2 mark two\n+1 mark three\n"));
    for (int i = 0; i < 3; ++i) p.clock().WaitForNextFrame();
    std::string err = testing::internal::GetCapturedStderr();
    // One wait gives paced N, then the script lines of frame N + 1, then started N + 1. The hook
    // for a started frame thus sees the script's effects on it. Mark three counts from the line
    // before it: 2 + 1 = frame 3.
    EXPECT_EQ(log, (std::vector<std::string>{"mark start 0", "paced 0", "started 1", "paced 1", "mark two 2",
                                             "started 2", "paced 2", "mark three 3", "started 3"}));
    ASSERT_EQ(p.marks().size(), 3u);
    EXPECT_EQ(p.marks()[1].name, "two");
    EXPECT_EQ(p.marks()[1].frame, 2u);
    EXPECT_EQ(p.marks()[1].line, 2);
    EXPECT_NE(err.find("headless: mark three at frame 3\n"), std::string::npos) << err;
}

// Lines run strictly in order, so a line that waits holds back the ones after it. A box or dialog
// that opens when no line is ready for it closes by itself: the question gives its default yes,
// and a dialog gets command 2.
TEST(ScriptRun, LinesWaitForABoxADialogOrFramesAfterTheLineBefore) {
    HeadlessPlatform p;
    const MessageBoxParams question{u"Sure?", u"Ask", MessageButtons::kYesNo};  // default: yes
    p.LoadScript(Lines("2 mark asked\n"
                       "box answer no\n"
                       "+0 mark in-box\n"
                       "+2 mark after-box\n"
                       "dialog dialog click 5\n"  // opens the inner dialog
                       "dialog dialog enter\n"    // for the inner one
                       "+0 dialog click 1\n"      // then the outer one again
                       "+3 mark done\n"
                       "dialog dialog click 7\n"  // asks a question
                       "box answer no\n"
                       "dialog mark next-dialog\n"));  // not the one still open
    auto box = [&] { return p.dialogs().MessageBox(Owner::kMainWindow, question); };
    p.Tick();
    EXPECT_EQ(box(), Answer::kYes) << "the box line is not reached before frame 2";
    p.Tick();
    p.Tick();
    // Frame 3. The mark of frame 2 has run, so the box line is next and gives no; the +0 line
    // after it runs in the same frame, as the mark in-box at frame 3 shows.
    EXPECT_EQ(box(), Answer::kNo);
    EXPECT_EQ(box(), Answer::kYes) << "one box took the answer";
    ASSERT_EQ(p.marks().size(), 2u);
    EXPECT_EQ(p.marks()[1].name, "in-box");
    EXPECT_EQ(p.marks()[1].frame, 3u);

    DialogTemplate outer;
    outer.title = u"outer";
    outer.Add(ControlKind::kButton, 5, u"More", 0, 0, 40, 14)
        .Add(ControlKind::kButton, 7, u"Ask", 0, 20, 40, 14)
        .Add(ControlKind::kDefaultButton, 1, u"OK", 50, 0, 40, 14);
    DialogTemplate inner;
    inner.title = u"inner";
    inner.Add(ControlKind::kDefaultButton, 1, u"OK", 0, 0, 40, 14);
    // One controller serves both dialogs, so their commands land in one log in the order they
    // happen, told apart by title. The pointer inner has to be set before button 5 is clicked.
    struct Controller : DialogController {
        Dialogs* dialogs = nullptr;
        DialogTemplate* inner = nullptr;
        std::vector<std::string> log;
        void OnCommand(Dialog& d, int id) override {
            log.push_back(Utf16ToUtf8(static_cast<HeadlessDialog&>(d).title()) + " " + std::to_string(id));
            // RunDialog returns only after the inner dialog has ended, so inner 1 is logged before
            // inner gave 1. Opening it from within the outer command is what lets a script line
            // wait for a second dialog.
            if (id == 5) log.push_back("inner gave " + std::to_string(d.RunDialog(*inner, *this)));
            else if (id == 7)
                log.push_back(std::string(AnswerName(d.MessageBox({u"Really?", u"", MessageButtons::kYesNo}))));
            else d.End(id);
        }
    } c;
    c.dialogs = &p.dialogs();
    c.inner = &inner;
    testing::internal::CaptureStderr();
    // Frame 4: the dialog line waits until frame 5's line has run.
    p.Tick();
    // The next line is +2 mark after-box, due at frame 3 + 2 = 5, and the dialog line stands
    // behind it. At frame 4 the dialog thus finds no step and ends with 2.
    EXPECT_EQ(p.dialogs().RunDialog(Owner::kMainWindow, outer, c), 2) << "closed: its line was not reached";
    p.Tick();
    ASSERT_EQ(p.marks().size(), 3u);
    EXPECT_EQ(p.marks()[2].frame, 5u) << "two frames after the box";
    // The dialog that closed itself has logged its command 2, which must not mix with the next
    // run.
    c.log.clear();
    // Three script lines play inside this one call: click 5 opens the inner dialog, enter presses
    // its default button 1, and the +0 line clicks 1 in the outer dialog once it is on top again.
    EXPECT_EQ(p.dialogs().RunDialog(Owner::kMainWindow, outer, c), 1);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(c.log, (std::vector<std::string>{"outer 5", "inner 1", "inner gave 1", "outer 1"}));
    for (int i = 0; i < 3; ++i) p.Tick();
    ASSERT_EQ(p.marks().size(), 4u);
    // The dialog lines ran at frame 5, and +3 counts from the last of them: 5 + 3 = 8.
    EXPECT_EQ(p.marks()[3].frame, 8u) << "three frames after the dialog's lines";

    c.log.clear();
    testing::internal::CaptureStderr();
    // Click 7 asks the question and the box line answers no. The line left over waits for a dialog
    // to open, and the outer one, open already, does not count, so it closes with 2.
    EXPECT_EQ(p.dialogs().RunDialog(Owner::kMainWindow, outer, c), 2);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(c.log, (std::vector<std::string>{"outer 7", "no", "outer 2"}));
    EXPECT_EQ(p.marks().size(), 4u);
    EXPECT_EQ(p.pendingScriptLines(), 1u);
    // A newly opened dialog meets that last wait. The line only sets a mark and gives no step, so
    // this dialog also ends with 2.
    EXPECT_EQ(p.dialogs().RunDialog(Owner::kMainWindow, inner, c), 2);
    EXPECT_EQ(p.marks().back().name, "next-dialog");
}

TEST(ScriptRun, AShowStepPrintsWhatAControlShowsAndChangesNothing) {
    HeadlessPlatform p;
    p.LoadScript(Lines("0 dialog show 11\n"
                       "+0 dialog show 12\n"
                       "+0 dialog show 13\n"
                       "+0 dialog show 99\n"
                       "+0 dialog click 1\n"));
    DialogTemplate t;
    t.title = u"見る";
    t.Add(ControlKind::kEdit, 11, u"", 0, 0, 40, 14)
        .Add(ControlKind::kListBox, 12, u"", 0, 20, 40, 40)
        .Add(ControlKind::kCheckBox, 13, u"Loop", 0, 70, 40, 14)
        .Add(ControlKind::kDefaultButton, 1, u"OK", 50, 0, 40, 14);
    // Fills the controls before any step runs and reads the selection back when button 1 is
    // clicked, after the show steps. The start value -2 differs from the expected 1, so a read
    // that never happened would be noticed.
    struct Controller : DialogController {
        void OnInit(Dialog& d) override {
            d.SetText(11, u"一行目\r\n二行目");
            d.AddItem(12, u">01 あ");
            d.AddItem(12, u" 02");
            d.Select(12, 1);
            d.SetChecked(13, true);
            d.Enable(13, false);
        }
        void OnCommand(Dialog& d, int id) override {
            selection = d.Selection(12);
            d.End(id);
        }
        int selection = -2;
    } c;
    testing::internal::CaptureStderr();
    EXPECT_EQ(p.dialogs().RunDialog(Owner::kMainWindow, t, c), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(c.selection, 1);
    // Each control gets one line with its text, and a list box one more for each item, counted
    // from 0. A line break in the text is printed as \n to keep it on one line. The missing
    // control 99 is reported without ending the script: the click on 1 still closes the dialog.
    EXPECT_EQ(err,
              "headless: dialog \"見る\": control 11: \"一行目\\n二行目\"\n"
              "headless: dialog \"見る\": control 12: \"\"\n"
              "headless: dialog \"見る\": control 12 line 0: \">01 あ\"\n"
              "headless: dialog \"見る\": control 12 line 1: \" 02\" selected\n"
              "headless: dialog \"見る\": control 13: \"Loop\" checked disabled\n"
              "headless: dialog \"見る\": a step on control 99 did nothing\n");
}

TEST(ScriptRun, AnEndedScriptToldTheProgramToQuitAfterItsGraceAlsoWhileActive) {
    test::TempFolder dir;
    dir.Write("run.txt", "3 mark last\n");
    test::EnvVar script("NESU_SCRIPT", dir.Path("run.txt").c_str());
    auto p = HeadlessPlatform::FromEnvironment();
    // Counts the quit events and empties the queue, so each call tells only of quits since the one
    // before.
    auto quits = [&] {
        int n = 0;
        Event e;
        while (p->window().PollEvent(e)) n += e.type == EventType::kQuit;
        return n;
    };
    testing::internal::CaptureStderr();
    while (p->frame() < 3 + HeadlessPlatform::kScriptEndGraceFrames - 1) p->Tick();
    // One frame short of 3 + kScriptEndGraceFrames, where 3 is the frame of the script's last
    // line. The next Tick reaches it and sends the quit.
    EXPECT_EQ(quits(), 0);
    p->Tick();
    EXPECT_TRUE(p->active());
    EXPECT_EQ(quits(), 1);
    for (int i = 0; i < 50; ++i) p->Tick();
    EXPECT_EQ(quits(), 0) << "told once";
    std::string err = testing::internal::GetCapturedStderr();
    // The frame named is the one in which the last line ran, not the later one in which the quit
    // is sent.
    EXPECT_NE(err.find("headless: the script ended at frame 3: the program is told to quit"), std::string::npos);

    // A platform a test drives itself has no grace unless it asks for one.
    HeadlessPlatform q;
    q.LoadScript(Lines("0 mark only\n"));
    Event e;
    // The test above got its quit through FromEnvironment; a script given to LoadScript gets none,
    // however many frames pass.
    for (int i = 0; i < 100; ++i) q.Tick();
    while (q.window().PollEvent(e)) EXPECT_NE(e.type, EventType::kQuit);
}

TEST(ScriptRun, AHungRunIsStoppedAtItsFrameLimitAndNamesWhereItWaits) {
    HeadlessPlatform p;
    p.SetFrameLimit(5);
    p.LoadScript(Lines("1 mark a\nbox answer yes\n"));
    testing::internal::CaptureStderr();
    for (int i = 0; i < 4; ++i) p.clock().WaitForNextFrame();
    EXPECT_FALSE(p.stopped());
    try {
        p.clock().WaitForNextFrame();
        ADD_FAILURE() << "no exception";
    } catch (const ExceptionHandle& e) {
        EXPECT_EQ(e.type, kExceptionError);
        EXPECT_EQ(e.message_view(),
                  u"headless: the run reached its frame limit of 5 frames (frame 5; the script waits at line 2 for a "
                  u"message box)");
    }
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("frame limit of 5 frames"), std::string::npos) << err;
    EXPECT_TRUE(p.stopped());
    // The program shuts down in order; the frames it paces for that pass.
    for (int i = 0; i < 10; ++i) p.clock().WaitForNextFrame();

    // One that goes on past the grace is ended.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The waits run in the child, and the parent only checks its exit code and stderr. The ten
    // frames above count towards the grace as well, so kStopGraceFrames more are sure to go past
    // it.
    EXPECT_EXIT(
        {
            for (uint64_t i = 0; i < HeadlessPlatform::kStopGraceFrames; ++i) p.clock().WaitForNextFrame();
        },
        testing::ExitedWithCode(HeadlessPlatform::kHungExitCode), "the stopped run did not end within 600 frames");
}

// WaitEvent paces no frames, so both messages still say frame 0. While the window is inactive
// nothing can open a dialog or present a picture, and such a wait would block for ever; it throws
// instead.
TEST(ScriptRun, AWaitThatCannotEndInTheBackgroundStopsTheRun) {
    const struct {
        const char* line;
        std::u16string_view message;
    } rows[] = {
        {"dialog dialog enter\n",
         u"no message box or dialog can open (frame 0; the script waits at line 2 for a dialog)"},
        {"pixel 1 1 0xFFFFFF mark white\n",
         u"the window does not change (frame 0; the script waits at line 2 for the colour 0xFFFFFF at 1, 1)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        HeadlessPlatform p;
        p.LoadScript(Lines((std::string("0 deactivate\n") + row.line).c_str()));
        Event e;
        // Takes out what the deactivation queued, so that WaitEvent has no event left to return
        // with.
        while (p.window().PollEvent(e)) {
        }
        testing::internal::CaptureStderr();
        try {
            p.window().WaitEvent();
            ADD_FAILURE() << "no exception";
        } catch (const ExceptionHandle& ex) {
            EXPECT_NE(ex.message_view().find(row.message), std::u16string_view::npos) << Utf16ToUtf8(ex.message_view());
        }
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(p.stopped());
    }
}

TEST(ScriptRun, APixelLineWaitsForItsColourToComeToThePoint) {
    HeadlessPlatform p;
    p.window().Create({});
    // Presents and then ticks, so the picture is in place when the script looks at the pixel. Each
    // call is one frame, and the frame numbers below are simply the count of calls.
    auto present = [&](uint32_t rgb) {
        std::vector<uint8_t> px = Solid(rgb);
        p.window().presenter().Present({px.data(), 800 * 4, 800, 600}, {0, 0, 800, 600});
        p.Tick();
    };
    testing::internal::CaptureStderr();
    // The point is black at the start: the first line's colour comes with
    // the first white frame. The second waits for white to come again, so
    // the white still shown when the first ran does not count.
    p.LoadScript(Lines("pixel 799 599 0xFFFFFF mark first\n"
                       "pixel 799 599 0xFFFFFF mark second\n"
                       "pixel 800 0 0 mark outside\n"));
    present(0);
    EXPECT_TRUE(p.marks().empty());
    present(0xFFFFFF);
    ASSERT_EQ(p.marks().size(), 1u);
    EXPECT_EQ(p.marks()[0].frame, 2u);
    // White at frame 3 does not set off the second line, as it has been there since frame 2. Frame
    // 4 changes the point to 0xFFFFFE, and only then can white come again, at frame 5.
    present(0xFFFFFF);
    present(0xFFFFFE);
    EXPECT_EQ(p.marks().size(), 1u) << "another colour, but not the one waited for";
    present(0xFFFFFF);
    ASSERT_EQ(p.marks().size(), 2u);
    EXPECT_EQ(p.marks()[1].frame, 5u);
    present(0);
    // The third line waits for black at x = 800, one past the last column, 799. Going to black and
    // away again shows that such a point is not read as black.
    present(0x123456);
    EXPECT_EQ(p.marks().size(), 2u) << "a point outside the window never shows a colour";
    testing::internal::GetCapturedStderr();
}

TEST(ScriptRun, TheFrameLimitVariable) {
    // The limit has to be a whole number above zero with nothing after it: 12x is refused rather
    // than read as 12. A bad value stops the start instead of leaving the run without a limit.
    for (const char* bad : {"0", "-4", "ten", "12x"}) {
        test::EnvVar limit("NESU_FRAME_LIMIT", bad);
        EXPECT_ANY_THROW(HeadlessPlatform::FromEnvironment()) << bad;
    }
    // Hex is accepted as in scripts. With a limit of 3 two ticks pass and the third throws, which
    // also shows that Tick enforces the limit as WaitForNextFrame does.
    test::EnvVar limit("NESU_FRAME_LIMIT", "0x3");
    auto p = HeadlessPlatform::FromEnvironment();
    p->Tick();
    p->Tick();
    testing::internal::CaptureStderr();
    EXPECT_THROW(p->Tick(), ExceptionHandle);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("there is no script"), std::string::npos);
}

TEST(Platform, TheVariableChoosesTheBackend) {
    test::EnvVar backend("NESU_PLATFORM", "headless");
    auto p = CreatePlatform();
    EXPECT_EQ(p->name(), "headless");
}

// A present without a window must leave the image black and must not open a window; the same call
// takes effect once Create has succeeded.
TEST(HeadlessWindow, PresentingBeforeTheWindowExistsDoesNothing) {
    HeadlessPlatform p;
    std::vector<uint8_t> blue = Solid(0x0000FF);
    p.window().presenter().Present({blue.data(), 800 * 4, 800, 600}, {0, 0, 800, 600});
    EXPECT_EQ(p.image().PixelAt(5, 5), 0u);
    EXPECT_FALSE(p.window().IsOpen());
    ASSERT_TRUE(p.window().Create({u"Title"}));
    EXPECT_EQ(p.windowTitle(), u"Title");
    // The target reaches 10 pixels past the top left corner. It is clipped to the window, so the
    // recorded rectangle is {0, 0, 20, 20} and not the one passed in.
    p.window().presenter().Present({blue.data(), 800 * 4, 800, 600}, {-10, -10, 20, 20});
    EXPECT_EQ(p.image().PixelAt(0, 0), 0x0000FFu);
    EXPECT_EQ(p.image().presented().back(), (RECT{0, 0, 20, 20}));
}

}  // namespace
}  // namespace nesu::platform
