// The two choices as the player meets them: SEL's lines on their panel,
// hovered red and chosen with the left button, and SSL's turn banner and
// picture buttons, whose choice the IV judge table turns into a label.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "lib/debug.h"
#include "script/frame/input_state.h"
#include "script/textscript/script_state.h"
#include "tests/script/play/player_fixture.h"

namespace nesu::test {
namespace {

// Where SEL line i stands on the screen: its text's band, 40 pixels high.
int LineY(int i) { return 152 + 42 * i + 16; }

// Once an entry beginning with `kind` is met, the next "LAB " entry gives the result, without
// those four characters: {"SEL A", "LAB L1"} with "SEL" gives "L1". An empty string means that no
// label followed.
std::string FirstLabelAfter(const std::vector<std::string>& order, const std::string& kind) {
    bool after = false;
    for (const std::string& n : order) {
        if (n.rfind(kind, 0) == 0) after = true;
        if (after && n.rfind("LAB ", 0) == 0) return n.substr(4);
    }
    return "";
}

// A script of one SEL run and the labels its lines jump to.
std::string SelScript(int lines) {
    std::string s = "一\n";
    // The SEL lines follow each other without an empty line, which makes them one run. The labels
    // below each have an empty line in front, and that is a page break.
    for (int i = 0; i < lines; ++i) s += ".SEL L" + std::to_string(i) + " 選" + std::to_string(i) + "\n";
    for (int i = 0; i < lines; ++i) s += "\n.LAB L" + std::to_string(i) + "\n";
    return s;
}

TEST_F(PlayerTest, ASelRunOfOneToThreeLinesShowsItsPanelAndJumpsToTheChosenLine) {
    reader_turns_pages = true;  // the page break in front of each label
    for (int lines = 1; lines <= 3; ++lines) {
        for (int chosen = 0; chosen < lines; ++chosen) {
            SCOPED_TRACE(std::to_string(lines) + " lines, choosing " + std::to_string(chosen));
            UseScript(SelScript(lines));
            // Order() is built up over a session, so without this the first label of an earlier
            // round would be found again.
            seen.clear();
            // The panel grows by 42 pixels a line: its bottom is at 188, 230 or 272. The probes
            // two pixels above and below it catch a panel of the wrong height.
            const int panel_bottom = 148 + 40 + 42 * (lines - 1);
            int panel_in = -1, panel_below = -1;
            std::string text;
            at_node = [&](const ScriptStateNode& node) {
                if (node.m_nKind != TextScript::SEL) return;
                // The pointer is parked first, since a line under it would be red and would not
                // read as 'W'.
                Input("0 move 10 590\n");  // away from the lines
                WatchFrames([&](int frame) {
                    if (frame != 3) return;
                    panel_in = Green(Shown(112, panel_bottom - 2));
                    panel_below = Green(Shown(112, panel_bottom + 2));
                    // Three places are read however many lines there are; a place without a line
                    // reads '?', so two lines must give "WW?".
                    for (int i = 0; i < 3; ++i) text += test::Tone(Shown(400, LineY(i)));
                });
                ClickAt(200, LineY(chosen), 6);  // in the band, beside the short text
            };
            EXPECT_EQ(Play(), kSessionLeave);
            // The watcher refers to locals of this round, so it has to be gone before they are.
            StopWatching();
            EXPECT_GE(panel_in, 0x60);
            EXPECT_LE(panel_below, 0x20);
            EXPECT_EQ(text, std::string(lines, 'W') + std::string(3 - lines, '?'));
            EXPECT_EQ(FirstLabelAfter(Order(), "SEL"), "L" + std::to_string(chosen));
            // The views made for the choice must be gone when the session ends.
            EXPECT_EQ(ExtraScreenViews(), 0);
        }
    }
}

TEST_F(PlayerTest, AHoveredLineIsRedAndOnlyTheLeftButtonOverALineChooses) {
    // A short line is clickable over the band from x 192 to 608; a line 448
    // pixels wide (from x 176 to 624) only over itself.
    UseScript(
        "一\n.SEL SHORT はい\n.SEL WIDE 一二三四五六七八九十一二三四\n\n.LAB SHORT\n\n.LAB WIDE\n");
    reader_turns_pages = true;
    std::vector<std::string> tones;  // the two lines: "WW", "RW", ...
    bool still_waiting = false;
    at_node = [&](const ScriptStateNode& node) {
        if (node.m_nKind != TextScript::SEL) return;
        // The number in front of each event is its frame. The attempts that must fail end at 21,
        // which leaves a gap before the real click at 31.
        Input(
            "2 move 300 " + std::to_string(LineY(0)) + "\n"
            "5 move 300 " + std::to_string(LineY(1)) + "\n"
            "8 move 300 500\n"
            // Nothing of this chooses.
            "10 move 180 " + std::to_string(LineY(0)) + "\n"
            "11 button-down left\n12 button-up left\n"
            "13 move 300 " + std::to_string(LineY(0)) + "\n"
            "14 button-down right\n15 button-up right\n"
            "16 key-down 0x1C\n17 key-up 0x1C\n"
            "18 key-down 0x01\n19 key-up 0x01\n"
            "20 key-down 0xD0\n21 key-up 0xD0\n"
            // This does: the wide line, outside the band.
            "30 move 180 " + std::to_string(LineY(1)) + "\n"
            "31 button-down left\n32 button-up left\n");
        WatchFrames([&](int frame) {
            // Each look comes two frames after a move (2, 5 and 8). At 10 the pointer is already
            // going to x 180, which is beside the short line and so turns nothing red.
            if (frame == 4 || frame == 7 || frame == 10) {
                tones.push_back(std::string(1, test::Tone(Shown(400, LineY(0)))) +
                                test::Tone(Shown(400, LineY(1))));
            }
            // Frame 28 lies between the last failing attempt and the click that counts; a label
            // seen by then would mean that something else had chosen.
            if (frame == 28) still_waiting = Seen("LAB") == nullptr;
        });
    };
    EXPECT_EQ(Play(), kSessionLeave);
    StopWatching();
    EXPECT_EQ(tones, (std::vector<std::string>{"RW", "WR", "WW"}));
    EXPECT_TRUE(still_waiting);
    EXPECT_EQ(FirstLabelAfter(Order(), "SEL"), "WIDE");
}

TEST_F(PlayerTest, ASelRunOfFourLinesIsAScriptErrorAtItsFirstLine) {
    UseScript("一\n.SEL A 一\n.SEL B 二\n.SEL C 三\n.SEL D 四\n\n.LAB A\n\n.LAB B\n\n.LAB C\n\n.LAB D\n");
    DebugCapture debug;
    const Thrown e = ErrorOf([&] { Play(); });
    EXPECT_EQ(e.message, U("選択肢が３行を超えています。"));
    EXPECT_EQ(e.line, 3) << "the first SEL node's line (the line after its own)";
    EXPECT_EQ(e.type, kExceptionError);
    EXPECT_NE(debug.text().find(U("_start.txt(3): Runtime Error: 選択肢が３行を超えています。")), std::u16string::npos);
    // The error comes while the first SEL node runs, so none of the other three is reached as a
    // node of its own.
    EXPECT_EQ(Order(), (Strings{"MESSAGE 一", "SEL A"}));
}

TEST_F(PlayerTest, AChosenLineWithoutItsLabelIsAScriptErrorAtTheFirstSelLine) {
    UseScript("一\n.SEL THERE 一\n.SEL NOWHERE 二\n\n.LAB THERE\n");
    // Chooses the second line. The first one has its label, so the error depends on what is chosen
    // and not on the run as a whole.
    at_node = [&](const ScriptStateNode& node) {
        if (node.m_nKind == TextScript::SEL) ClickAt(300, LineY(1), 2);
    };
    const Thrown e = ErrorOf([&] { Play(); });
    EXPECT_EQ(e.message, U("ラベルが見つかりません。[NOWHERE]"));
    EXPECT_EQ(e.line, 3) << "the first SEL node's";
}

// At most one mode ends per choice: with both on, the skip mode goes and the auto mode stays; the
// auto mode goes when the skip mode is off. With the setting off, neither changes.
TEST_F(PlayerTest, AChoiceEndsTheSkipModeOrElseTheAutoModeWhenTheSettingsSaySo) {
    UseScript(".TOF\n.SEL A 一\n\n.LAB A\n");
    const struct {
        int cancel, skip, autoMode;
        int skip_after, auto_after;
    } cases[] = {
        {1, 1, 1, 0, 1},  // the skip mode goes, the auto mode stays
        {1, 0, 1, 0, 0},
        {0, 1, 1, 1, 1},
    };
    for (const auto& c : cases) {
        // The three values read as digits, so the first case is traced as 111 and the last as 11.
        SCOPED_TRACE(c.cancel * 100 + c.skip * 10 + c.autoMode);
        ConfigData.cancelSkipAtChoice = static_cast<uint8_t>(c.cancel);
        int skip = -1, auto_mode = -1;
        bool window = false, save = false, variables = false;
        at_node = [&](const ScriptStateNode& node) {
            // The modes are set at a node before the choice, so they are already on when the SEL
            // begins.
            if (node.m_nKind == TextScript::TOF) {
                SkipMode = c.skip;
                AutoMode = c.autoMode;
            }
            if (node.m_nKind != TextScript::SEL) return;
            WatchFrames([&](int frame) {
                // Sampled while the choice still waits, two frames before the click at 4.
                if (frame != 2) return;
                skip = SkipMode;
                auto_mode = AutoMode;
                window = GameMessageWindow->IsShown();
                save = MenuEnabled(ID_SAVE);
                variables = MenuEnabled(ID_VARIABLES);
            });
            ClickAt(300, LineY(0), 4);
        };
        EXPECT_EQ(Play(), kSessionLeave);
        StopWatching();
        EXPECT_EQ(skip, c.skip_after);
        EXPECT_EQ(auto_mode, c.auto_after);
        EXPECT_TRUE(window) << "the message window is shown for the choice";
        EXPECT_TRUE(save);
        EXPECT_TRUE(variables);
        // The two menu items are enabled for the choice and must be off again once the session is
        // over.
        EXPECT_FALSE(MenuEnabled(ID_SAVE));
        EXPECT_FALSE(MenuEnabled(ID_VARIABLES));
    }
}

TEST_F(PlayerTest, AFontChangeDuringASelIsFollowedAndHandedOnToTheMessageWindow) {
    UseScript("一\n.SEL A 選ぶ\n\n.LAB A\n二\n");
    reader_turns_pages = true;
    // Both start with the value that fails, so a watcher or a PAGE node that does not run cannot
    // pass unnoticed.
    uint32_t during = 1, after = 0;
    at_node = [&](const ScriptStateNode& node) {
        if (node.m_nKind == TextScript::SEL) {
            WatchFrames([&](int frame) {
                // The flag is raised at frame 2 and must be gone by 4, before the click at 6. At
                // the page break it is up again, and after the session it is down.
                if (frame == 2) {
                    CopyString(ConfigData.fontName, kFontNameChars, U("ＭＳ ゴシック"));
                    SettingsChanged |= SETTINGS_FONT;
                }
                if (frame == 4) during = SettingsChanged & SETTINGS_FONT;
            });
            ClickAt(300, LineY(0), 6);
        }
        if (node.m_nKind == TextScript::PAGE) {
            StopWatching();
            after = SettingsChanged & SETTINGS_FONT;
        }
    };
    Play();
    EXPECT_EQ(during, 0u) << "the choice took the change";
    EXPECT_NE(after, 0u) << "and raised it again for the message window";
    EXPECT_EQ(SettingsChanged & SETTINGS_FONT, 0u) << "which the page break's wait took";
    EXPECT_EQ(fonts.fonts.opened.back().face, U("ＭＳ ゴシック"));
}

// ---------------------------------------------------------------------
// SSL

constexpr uint32_t kSelectBackground = 0x202020;
// Blue is the one channel the banner has, so the first blue above 0 at its corner marks the first
// visible frame of its fade-in.
constexpr uint32_t kTurnBanner = 0x000080;

// The red part tells the button and the low byte its state: button 0 is 0x100040 normally and
// 0x1000C0 hovered, button 5 is 0x600040 normally.
uint32_t NormalColour(int i) { return 0x100000u * static_cast<uint32_t>(i + 1) + 0x40; }
uint32_t HoveredColour(int i) { return 0x100000u * static_cast<uint32_t>(i + 1) + 0xC0; }

// The order matters: the button at index i is judged by block i + 1, so "AB" at 4 leads to L5 and
// "CD" at 5 to L6.
const char* const kButtonNames[] = {"A", "B", "C", "D", "AB", "CD"};

std::map<std::string, std::vector<uint8_t>> SelectPictures() {
    std::map<std::string, std::vector<uint8_t>> m;
    m["select/selbg.png"] = SolidPng(800, 600, 0xFF000000 | kSelectBackground);
    m["turnbg.png"] = SolidPng(800, 600, 0xFF000000 | kTurnBanner);
    for (int i = 0; i < 6; ++i) {
        // The pictures are only 16 x 16, yet clicks at y 300 choose the buttons, so a hit
        // rectangle does not follow the size of its picture.
        m[std::string("select/SEL_") + kButtonNames[i] + "_0.png"] = SolidPng(16, 16, 0xFF000000 | NormalColour(i));
        m[std::string("select/SEL_") + kButtonNames[i] + "_1.png"] = SolidPng(16, 16, 0xFF000000 | HoveredColour(i));
    }
    return m;
}

// The judge table: blocks 1 to 6 lead to labels L1 to L6.
std::string SixJudgeBlocks() {
    std::string iv(20, '\n');
    // A block is "#" with its number and then the label on the next line, so choosing C runs "#3"
    // and gives L3.
    for (int i = 1; i <= 6; ++i) iv += "#" + std::to_string(i) + "\nL" + std::to_string(i) + "\n";
    return iv;
}

std::string SslScript(int a, int b, int c, int d) {
    std::string s = ".PST A010 = " + std::to_string(a) + "\n.PST B010 = " + std::to_string(b) + "\n.PST C010 = " +
                    std::to_string(c) + "\n.PST D010 = " + std::to_string(d) + "\n.SSL 3\n";
    // All six labels exist in each script, so a wrong judgement shows as a wrong label and not as
    // the error for a missing one.
    for (int i = 1; i <= 6; ++i) s += "\n.LAB L" + std::to_string(i) + "\n";
    return s;
}

TEST_F(PlayerTest, TheSelectScreenArrangesItsButtonsByTheFourVariablesAndJudgesTheChoice) {
    // A value other than 0 in A or B puts the joined button AB at x 36 in place of the two, and C
    // or D does the same with CD at 408. The 2 in the third layout shows that it need not be 1. AB
    // is clicked at 380 and at 40, near both ends of its wide hit rectangle.
    const struct {
        int a, b, c, d;
        struct Button {
            int picture;  // index into kButtonNames
            int x;        // where it stands
            int click_x;  // inside its hit rectangle
            const char* label;
        };
        std::vector<Button> buttons;
    } layouts[] = {
        {0, 0, 0, 0, {{0, 36, 120, "L1"}, {1, 222, 300, "L2"}, {2, 408, 500, "L3"}, {3, 594, 700, "L4"}}},
        {1, 0, 0, 0, {{4, 36, 380, "L5"}, {2, 408, 500, "L3"}, {3, 594, 700, "L4"}}},
        {0, 0, 0, 2, {{0, 36, 120, "L1"}, {1, 222, 300, "L2"}, {5, 408, 760, "L6"}}},
        {0, 1, 1, 0, {{4, 36, 40, "L5"}, {5, 408, 420, "L6"}}},
    };
    for (const auto& layout : layouts) {
        for (const auto& button : layout.buttons) {
            SCOPED_TRACE(std::string(kButtonNames[button.picture]) + " of " + std::to_string(layout.a) +
                         std::to_string(layout.b) + std::to_string(layout.c) + std::to_string(layout.d));
            UseScript(SslScript(layout.a, layout.b, layout.c, layout.d), SelectPictures(), SixJudgeBlocks());
            seen.clear();
            std::vector<uint32_t> shown_buttons;
            uint32_t hovered = 0;
            bool clicked = false;
            int wait = -1;
            at_node = [&](const ScriptStateNode& node) {
                if (node.m_nKind != TextScript::SSL) return;
                WatchFrames([&](int) {
                    if (clicked) {
                        // `wait` is 1 when the click is ordered, so the next frame only counts it
                        // down and the one after reads the colour. Later values are negative and
                        // do not match again.
                        if (wait-- == 0) hovered = Shown(button.x + 4, 201);
                        return;
                    }
                    // The turn banner comes first, so the buttons are awaited by the background's
                    // colour and not by a frame number.
                    if (Shown(8, 8) != kSelectBackground) return;
                    // The buttons are up: all of this layout's, and no other.
                    for (int x : {40, 226, 412, 598}) shown_buttons.push_back(Shown(x, 201));
                    ClickAt(button.click_x, 300, 1);
                    clicked = true;
                    wait = 1;
                });
            };
            EXPECT_EQ(Play(), kSessionLeave);
            StopWatching();
            // A slot without a button of its own must show the background: with A = 1 the four
            // read AB, background, C, D.
            std::vector<uint32_t> expected(4, kSelectBackground);
            for (const auto& b : layout.buttons) expected[b.x == 36 ? 0 : b.x == 222 ? 1 : b.x == 408 ? 2 : 3] = NormalColour(b.picture);
            EXPECT_EQ(shown_buttons, expected);
            EXPECT_EQ(hovered, HoveredColour(button.picture));
            EXPECT_EQ(FirstLabelAfter(Order(), "SSL"), button.label);
            EXPECT_EQ(ExtraScreenViews(), 0);
        }
    }
}

TEST_F(PlayerTest, TheTurnBannerShowsTheTurnAndAClickShortensOnlyItsHolds) {
    // The variable counts turns from 0, so 4 is announced as turn 5.
    UseScript(".PST TURN = 4\n.SSL 1\n\n.LAB L1\n", SelectPictures(), SixJudgeBlocks());
    // The frames from the banner's first frame to the buttons, with input
    // at a moment counted from the banner's first frame.
    const auto banner_frames = [&](const std::string& input, std::string* caption) {
        seen.clear();
        int start = -1, buttons = -1;
        at_node = [&](const ScriptStateNode& node) {
            if (node.m_nKind != TextScript::SSL) return;
            WatchFrames([&, input](int frame) {
                // Everything is timed from this frame, so whatever passes before the banner does
                // not enter the result.
                if (start < 0 && Blue(Shown(4, 4)) > 0) {
                    start = frame;
                    if (!input.empty()) Input(input);
                }
                // Forty frames in, the 18-frame fade-in is over and the 120-frame hold is under
                // way, so the caption stands at full strength.
                if (caption && start >= 0 && frame == start + 40) {
                    // "ターン 5": three full-width and two half-width cells,
                    // 128 pixels from x 336 (the sprite, one pixel larger on
                    // each side, from 335), at y 284.
                    // 'W' white (each channel at least 0xE0, the glyphs'
                    // blend), 'K' the black outline, '?' the banner.
                    for (int x : {334, 335, 337, 400, 462, 464, 466}) {
                        const uint32_t c = Shown(x, 300);
                        const bool white = Red(c) >= 0xE0 && Green(c) >= 0xE0 && Blue(c) >= 0xE0;
                        *caption += white ? 'W' : c == 0 ? 'K' : '?';
                    }
                }
                if (buttons < 0 && Shown(8, 8) == kSelectBackground) {
                    buttons = frame;
                    ClickAt(120, 300, 1);
                }
            });
        };
        EXPECT_EQ(Play(), kSessionLeave);
        StopWatching();
        return buttons - start;
    };
    std::string caption;
    const int whole = banner_frames("", &caption);
    // The sum is 186 frames, of which the 120 are the 2000 ms hold at 60 frames a second. The
    // bounds allow 184 to 189.
    EXPECT_GE(whole, 18 + 120 + 18 + 30 - 2);
    EXPECT_LE(whole, 18 + 120 + 18 + 30 + 3);
    // The sprite covers x 335 to 464, so 334 and 466 show the banner, 335 and 464 the outline and
    // the three columns between them the white text.
    EXPECT_EQ(caption, "?KWWWK?");
    // A click in the fade-in changes nothing; one in the 2000 ms hold ends it.
    EXPECT_EQ(banner_frames("0 move 10 10\n3 button-down left\n4 button-up left\n", nullptr), whole);
    const int cut = banner_frames("0 move 10 10\n40 button-down left\n41 button-up left\n", nullptr);
    // The hold would last until about frame 138 and the click comes at 40, which saves some 98
    // frames. The lower bound shows that the 18 and 30 frames after the hold are still played in
    // full: 40 + 18 + 30 - 2 = 86.
    EXPECT_LE(cut, whole - 90);
    EXPECT_GE(cut, 40 + 18 + 30 - 2);
}

TEST_F(PlayerTest, TheSelectScreenLeavesTheScreenBlackAndTheWindowHidden) {
    ConfigData.cancelSkipAtChoice = 1;
    UseScript("一\n.SSL 1\n\n.LAB L1\n", SelectPictures(), SixJudgeBlocks());
    // These start opposite to what is expected, so a LAB node that is not reached fails the
    // checks.
    bool window = true, save = false;
    uint32_t screen = 1;
    int message_shown = -1, auto_mode = -1;
    at_node = [&](const ScriptStateNode& node) {
        if (node.m_nKind == TextScript::SSL) {
            AutoMode = 1;
            WatchFrames([&](int) {
                // `save` also serves as the mark that the click was ordered: once the menu item
                // has been seen enabled, later frames do nothing.
                if (Shown(8, 8) != kSelectBackground || save) return;
                save = MenuEnabled(ID_SAVE);
                ClickAt(120, 300, 1);
            });
        }
        // The state is read at the label, while the session still runs, because its end could
        // change the window and the screen.
        if (node.m_nKind == TextScript::LAB) {
            StopWatching();
            window = GameMessageWindow->IsShown();
            message_shown = MessageShown;
            auto_mode = AutoMode;
            // A hidden sprite gives 1, so the 0 expected below means both shown and black.
            screen = ScreenSprite->IsShown() ? PixelOf(*ScreenSprite->GetSurface(), 400, 300) & 0xFFFFFF : 1;
        }
    };
    EXPECT_EQ(Play(), kSessionLeave);
    EXPECT_FALSE(window);
    EXPECT_EQ(message_shown, 0);
    EXPECT_EQ(auto_mode, 0);
    EXPECT_EQ(screen, 0u) << "shown, and black";
    EXPECT_TRUE(save);
    EXPECT_FALSE(MenuEnabled(ID_SAVE));
}

TEST_F(PlayerTest, AMissingPictureOfTheSelectScreenEndsTheRunWithItsError) {
    auto pictures = SelectPictures();
    // Only the hovered picture of C is taken away, and no pointer input is given. The error comes
    // all the same, so the picture is needed before its button is ever hovered.
    pictures.erase("select/SEL_C_1.png");
    UseScript(".SSL 1\n\n.LAB L1\n", pictures, SixJudgeBlocks());
    // The run ends in order and its error leaves the session.
    const Thrown e = ErrorOf([&] { Play(); });
    EXPECT_EQ(e.message, U("Script Error: file not found 'select/SEL_C_1'."));
    EXPECT_EQ(Seen("LAB"), nullptr);
    EXPECT_EQ(ExtraScreenViews(), 0) << "the banner and the background went";
}

TEST_F(PlayerTest, TheDebugJumpAlsoFollowsEachChoice) {
    DebugOption = 1;
    reader_turns_pages = true;
    for (const char* script : {"一\n.SEL A 選ぶ\n\n.LAB A\n\n.LAB THERE\n", ".SSL 1\n\n.LAB L1\n\n.LAB THERE\n"}) {
        SCOPED_TRACE(script);
        UseScript(script, SelectPictures(), SixJudgeBlocks());
        seen.clear();
        bool clicked = false;
        at_node = [&](const ScriptStateNode& node) {
            if (node.m_nKind != TextScript::SEL && node.m_nKind != TextScript::SSL) return;
            // The jump is asked for when the choice begins and takes effect after it: the run goes
            // to THERE, although the chosen line or the judge table names A or L1.
            CopyString(CurrentSession->jumpLabel, ScriptStateGroup_App::kJumpLabelChars, u"THERE");
            CurrentSession->jumpFlag = 1;
            WatchFrames([&](int) {
                if (clicked) return;
                // SEL can be clicked at once, while SSL has to wait until its background is up
                // behind the turn banner.
                if (node.m_nKind == TextScript::SEL) {
                    ClickAt(300, LineY(0), 1);
                    clicked = true;
                } else if (Shown(8, 8) == kSelectBackground) {
                    ClickAt(120, 300, 1);
                    clicked = true;
                }
            });
        };
        EXPECT_EQ(Play(), kSessionLeave);
        StopWatching();
        EXPECT_TRUE(clicked);
        // The SSL script starts with its command and the SEL script with text, so the first
        // character tells them apart.
        const std::string kind = script[0] == '.' ? "SSL" : "SEL";
        EXPECT_EQ(FirstLabelAfter(Order(), kind), "THERE");
    }
    // The option is global and would otherwise stay on for the tests that follow.
    DebugOption = 0;
}

}  // namespace
}  // namespace nesu::test
