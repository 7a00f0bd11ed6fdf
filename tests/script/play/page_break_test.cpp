// The page break as the reader meets it: skipping and auto-reading, the
// wait with its cursor and the message window's five buttons, the ways out
// of the wait, quick save and quick load, and what a page break keeps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/frame/input_state.h"
#include "script/records/save_database.h"
#include "script/saves/save_slots.h"
#include "script/textscript/script_state.h"
#include "tests/script/records/save_test_support.h"
#include "tests/script/play/player_fixture.h"

namespace nesu::test {
namespace {

constexpr int kEnter = 0x1C;
constexpr int kEscape = 0x01;

bool IsPage(const ScriptStateNode& node, int page) {
    return node.m_nKind == TextScript::PAGE && node.m_nPage == page;
}

uint64_t FramesBetween(const NodeSeen* from, const NodeSeen* to) {
    if (!from || !to) return ~uint64_t{0};
    return to->frame - from->frame;
}

TEST_F(PlayerTest, ReadPagesAreSkippedWithTheSkipButtonUntilAPageNeverRead) {
    UseScript("一\n\n二\n\n三\n\n四\n\n五\n");
    // The first reading reaches the wait of page break 3 and goes back to
    // the title: pages 0, 1 and 2 are read.
    reader_turns_pages = true;
    at_node = [&](const ScriptStateNode& node) {
        if (!IsPage(node, 3)) return;
        reader_turns_pages = false;
        JumpRequest = JUMP_TITLE;
    };
    EXPECT_EQ(Play(), kSessionTitle);
    EXPECT_TRUE(ReadFlags::Test(2));
    EXPECT_FALSE(ReadFlags::Test(3));

    // The second reading skips from the first wait on with the skip button;
    // the page break in front of page 3, never read, stops the skip.
    seen.clear();
    bool shown_at_1 = false;
    int skip_at_3 = -1, level_at_3 = -1;
    bool shown_at_3 = true;
    at_node = [&](const ScriptStateNode& node) {
        if (IsPage(node, 1)) {
            WatchFrames([&](int frame) {
                if (frame == 0) shown_at_1 = ButtonShown(BUTTON_SKIP);
            });
            ClickButton(BUTTON_SKIP, 2);
            Input("5 move 400 300\n");
        }
        if (IsPage(node, 3)) {
            WatchFrames([&](int frame) {
                if (frame != 3) return;
                skip_at_3 = SkipMode;
                shown_at_3 = ButtonShown(BUTTON_SKIP);
                level_at_3 = ButtonLevel(BUTTON_SKIP);
            });
            Press(kEnter, 6);
        }
        if (IsPage(node, 4)) reader_turns_pages = true;
    };
    EXPECT_EQ(Play(), kSessionLeave);
    EXPECT_TRUE(shown_at_1) << "the next page was read: skipping is offered";
    // The skipped page prints at once, pauses 100 ms (six frames) and takes
    // the frame of its clear.
    EXPECT_EQ(FramesBetween(Seen("MESSAGE", "二"), NthSeen("PAGE", 2)), 1u) << "printed at once";
    const uint64_t pause = FramesBetween(NthSeen("PAGE", 2), Seen("MESSAGE", "三"));
    EXPECT_GE(pause, 7u);
    EXPECT_LE(pause, 8u);
    EXPECT_EQ(skip_at_3, 0) << "stopped before the page never read";
    EXPECT_FALSE(shown_at_3) << "and not offered there";
    EXPECT_EQ(level_at_3, kButtonOpacityNormal);
    EXPECT_EQ(Seen("MESSAGE", "五")->kind, "MESSAGE");
}

TEST_F(PlayerTest, ShiftHeldAtAWaitSkipsWhileItIsHeld) {
    ConfigData.stopSkipAtUnread = 0;
    UseScript("一\n\n二\n\n三\n\n四\n");
    std::vector<int> modes;
    at_node = [&](const ScriptStateNode& node) {
        if (node.m_nKind == TextScript::MESSAGE) modes.push_back(SkipMode);
        if (IsPage(node, 1)) Input("2 key-down 0x2A\n");
        // Let go while page 2 skips: page 3 stops the skip and waits.
        if (IsPage(node, 2)) Input("1 key-up 0x2A\n");
        if (IsPage(node, 3)) Press(kEnter, 4);
    };
    EXPECT_EQ(Play(), kSessionLeave);
    EXPECT_EQ(modes, (std::vector<int>{0, 2, 2, 0}));
}

TEST_F(PlayerTest, AutoModeTurnsThePageAfterTheVoiceAndTwiceTheAutoDelay) {
    UseScript("一\n\n@VA\n二\n\n三\n");
    const struct {
        const char* name;
        int delay;
        bool click;  // a left click during the voice
        int pause;   // frames from the voice's end (or the click) to the third message
        int auto_after;
        const char* voice_after;  // on channel 3 as the third message starts
    } cases[] = {
        {"twice the delay", 100, false, 12 + 1, 1, ""},
        {"a delay of 0 pauses 100 ms", 0, false, 6 + 1, 1, ""},
        // A left click during the voice ends the mode, yet the page still
        // turns by itself after the delay, and the voice plays on.
        {"left click during the voice", 100, true, 12 + 1, 0, "VA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        AutoDelay = c.delay;
        uint64_t voice_end = 0, click = 0;
        int auto_at_3 = -1;
        std::string voice_at_3 = "?";
        at_node = [&](const ScriptStateNode& node) {
            if (IsPage(node, 1)) ClickButton(BUTTON_AUTO, 2);
            if (node.m_nKind == TextScript::MESSAGE && node.ArgView(0) == U("二")) {
                if (c.click) Input("20 button-down left\n21 button-up left\n");
                WatchFrames([&](int) {
                    if (voice_end == 0 && VoicePlaying().empty()) voice_end = Now();
                    if (click == 0 && (InputState.pushed & INPUT_LBUTTON)) click = Now();
                });
            }
            if (node.m_nKind == TextScript::MESSAGE && node.ArgView(0) == U("三")) {
                StopWatching();
                auto_at_3 = AutoMode;
                voice_at_3 = VoicePlaying();
            }
        };
        EXPECT_EQ(Play(), kSessionLeave);
        const uint64_t from = c.click ? click : voice_end;
        ASSERT_NE(from, 0u);
        const int64_t pause = static_cast<int64_t>(Seen("MESSAGE", "三")->frame) - static_cast<int64_t>(from);
        EXPECT_GE(pause, c.pause - 1);
        EXPECT_LE(pause, c.pause + 1);
        if (!c.click) {
            EXPECT_GE(voice_end - Seen("MESSAGE", "二")->frame, 59u) << "the whole second of the voice";
        }
        EXPECT_EQ(auto_at_3, c.auto_after);
        EXPECT_EQ(voice_at_3, c.voice_after);
    }
}

TEST_F(PlayerTest, EnterDuringTheAutoDelayTurnsThePageAtOnceAndKeepsAutoMode) {
    UseScript("一\n\n二\n\n三\n");
    AutoDelay = 1000;
    int auto_at_3 = -1;
    at_node = [&](const ScriptStateNode& node) {
        if (IsPage(node, 1)) ClickButton(BUTTON_AUTO, 2);
        if (IsPage(node, 2)) Press(kEnter, 3);
        if (node.m_nKind == TextScript::MESSAGE && node.ArgView(0) == U("三")) auto_at_3 = AutoMode;
    };
    Play();
    EXPECT_EQ(auto_at_3, 1);
    EXPECT_LE(FramesBetween(NthSeen("PAGE", 2), Seen("MESSAGE", "三")), 8u) << "long before the 2000 ms";
}

TEST_F(PlayerTest, AHoveredButtonIsLitOnScreenAndTheOthersStayNormal) {
    ConfigData.stopSkipAtUnread = 0;  // every button shown
    UseScript("一\n\n二\n");
    std::vector<std::vector<int>> shades;  // per probe: the five buttons' brightness
    at_node = [&](const ScriptStateNode& node) {
        if (!IsPage(node, 1)) return;
        std::string input;
        for (int i = 0; i < kMessageWindowButtonCount; ++i)
            input += std::to_string(2 + 3 * i) + " move " + std::to_string(ButtonCentre(i).x) + " " +
                     std::to_string(ButtonCentre(i).y) + "\n";
        input += "17 move 400 300\n";
        Input(input);
        WatchFrames([&](int frame) {
            if (frame % 3 != 1 || frame < 4 || frame > 19) return;
            std::vector<int> row;
            for (int i = 0; i < kMessageWindowButtonCount; ++i) row.push_back(ButtonShade(i));
            shades.push_back(row);
        });
        Press(kEnter, 22);
    };
    Play();
    ASSERT_EQ(shades.size(), 6u);
    for (size_t probe = 0; probe < shades.size(); ++probe) {
        for (int i = 0; i < kMessageWindowButtonCount; ++i) {
            const bool hovered = static_cast<int>(probe) == i;
            if (hovered)
                EXPECT_GE(shades[probe][i], 0xF0) << "probe " << probe << " button " << i;
            else
                EXPECT_LE(shades[probe][i], 0xB0) << "probe " << probe << " button " << i;
            EXPECT_GE(shades[probe][i], 0x60) << "a normal button is drawn at half opacity";
        }
    }
}

TEST_F(PlayerTest, EachButtonDoesItsOwnThingWhenClicked) {
    ConfigData.stopSkipAtUnread = 0;
    UseScript("一\n\n二\n\n三\n", BacklogMembers());
    const struct {
        int button;
        // At frame 12 of a wait that goes on: what the player sees.
        std::function<void()> check;
        int skip, autoMode;  // as the next message starts
    } cases[] = {
        {BUTTON_BACKLOG,
         [this] {
             EXPECT_FALSE(GameMessageWindow->IsShown()) << "the window makes way for the backlog";
             EXPECT_EQ(ExtraScreenViews(), 3) << "its background, text view and scroll bar";
         },
         0, 0},
        {BUTTON_SKIP, nullptr, 1, 0},
        {BUTTON_AUTO, nullptr, 0, 1},
        {BUTTON_QUICKSAVE,
         [this] {
             EXPECT_EQ(ExtraScreenViews(), 2) << "the notice's panel and text";
             EXPECT_EQ(test::Tone(Shown(400, 360)), 'W');
             EXPECT_NE(test::Tone(Shown(200, 360)), 'W') << "the short text: \"セーブしました\"";
         },
         0, 0},
        {BUTTON_QUICKLOAD,
         [this] {
             EXPECT_EQ(ExtraScreenViews(), 2) << "the question's panel and text";
             EXPECT_GE(Green(Shown(120, 160)), 0x60) << "its panel";
             EXPECT_LE(Red(Shown(120, 160)), 0x20);
         },
         0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        seen.clear();
        SkipMode = AutoMode = 0;
        const bool ends = c.check == nullptr;
        int skip = -1, auto_mode = -1, level = -1;
        bool checked = false;
        at_node = [&](const ScriptStateNode& node) {
            if (IsPage(node, 1)) {
                reader_turns_pages = false;
                ClickButton(c.button, 2);
                if (ends) return;
                WatchFrames([&](int frame) {
                    if (frame != 12) return;
                    checked = true;
                    c.check();
                    EXPECT_EQ(Seen("MESSAGE", "二"), nullptr) << "still waiting";
                });
                // What is open is left: the backlog by Escape, the notice by
                // a click, the question by "いいえ"; then Enter goes on.
                if (c.button == BUTTON_BACKLOG) Press(kEscape, 20);
                if (c.button == BUTTON_QUICKSAVE) ClickAt(400, 300, 20);
                if (c.button == BUTTON_QUICKLOAD) ClickAt(440, 210, 20);
                Press(kEnter, 30);
            }
            if (node.m_nKind == TextScript::MESSAGE && node.ArgView(0) == U("二")) {
                StopWatching();
                skip = SkipMode;
                auto_mode = AutoMode;
                level = ButtonLevel(c.button);
                SkipMode = AutoMode = 0;
                reader_turns_pages = true;
            }
        };
        EXPECT_EQ(Play(), kSessionLeave);
        EXPECT_EQ(checked, !ends);
        EXPECT_EQ(skip, c.skip);
        EXPECT_EQ(auto_mode, c.autoMode);
        // A mode's button stays lit while the mode is on; the others show
        // normal again once the wait is over.
        EXPECT_EQ(level, c.skip || c.autoMode ? kButtonOpacityLit : kButtonOpacityNormal);
    }
    EXPECT_TRUE(SlotExists(kFirstQuickSaveNumber));
    EXPECT_TRUE(platform_.messageBoxes().empty());
}

TEST_F(PlayerTest, OnlyTheLeftButtonEnterAShiftOrAButtonEndTheWait) {
    UseScript("一\n\n二\n");
    // The pointer is over the picture (away from the buttons) throughout.
    const struct {
        const char* name;
        std::string input;
        bool ends;
        bool window_shown;  // at frame 14, while still waiting
    } cases[] = {
        {"wheel forward", "2 wheel 1\n", false, true},
        {"wheel back", "2 wheel -3\n", false, true},
        {"a letter", "2 key-down 0x1E\n3 key-up 0x1E\n", false, true},
        {"space", "2 key-down 0x39\n3 key-up 0x39\n", false, true},
        {"cursor up", "2 key-down 0xC8\n3 key-up 0xC8\n", false, true},
        {"ctrl", "2 key-down 0x1D\n3 key-up 0x1D\n", false, true},
        {"F10", "2 key-down 0x44\n3 key-up 0x44\n", false, true},
        {"middle button", "2 button-down middle\n3 button-up middle\n", false, true},
        {"right button hides the window", "2 button-down right\n3 button-up right\n", false, false},
        {"escape hides the window", "2 key-down 0x01\n3 key-up 0x01\n", false, false},
        {"right button, then right again brings it back",
         "2 button-down right\n3 button-up right\n6 button-down right\n7 button-up right\n", false, true},
        {"right button, then Enter brings it back and goes on",
         "2 button-down right\n3 button-up right\n6 key-down 0x1C\n7 key-up 0x1C\n", true, true},
        {"left button", "2 button-down left\n3 button-up left\n", true, true},
        {"enter", "2 key-down 0x1C\n3 key-up 0x1C\n", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        bool shown = false;
        uint64_t page = 0;
        at_node = [&](const ScriptStateNode& node) {
            if (!IsPage(node, 1)) return;
            page = Now();
            Input("1 move 300 300\n" + c.input);
            WatchFrames([&](int frame) {
                if (frame == 14) shown = GameMessageWindow->IsShown();
            });
            // Whatever still waits: Enter brings the window back (when
            // hidden) and ends the wait.
            if (!c.ends) Press(kEnter, 20);
        };
        EXPECT_EQ(Play(), kSessionLeave);
        StopWatching();
        ASSERT_NE(Seen("MESSAGE", "二"), nullptr);
        const uint64_t waited = Seen("MESSAGE", "二")->frame - page;
        if (c.ends) {
            EXPECT_LE(waited, 12u);
        } else {
            EXPECT_GE(waited, 20u);
            EXPECT_EQ(shown, c.window_shown);
        }
        EXPECT_EQ(SkipMode, 0);
    }
}

TEST_F(PlayerTest, AQuickSaveThenAQuickLoadLandAtTheSavedPage) {
    UseScript(".PST X = 1\n一\n\n.PST X = 2\n二\n\n.PST X = 3\n三\n\n四\n");
    // The first session quick-saves at the end of page 1 and, a page later,
    // loads that quick save.
    std::vector<std::string> sessions;
    int x_at_load = -1;
    at_node = [&](const ScriptStateNode& node) {
        reader_turns_pages = !sessions.empty() || (!IsPage(node, 2) && !IsPage(node, 3));
        if (!sessions.empty()) {
            if (node.m_nKind == TextScript::PST && node.ArgView(1) == u"2") x_at_load = TextScript::GetArgValue(u"X", -1);
            return;
        }
        if (IsPage(node, 2)) {
            ClickButton(BUTTON_QUICKSAVE, 2);
            ClickAt(400, 300, 8);   // ends the notice
            Press(kEnter, 16);      // and the wait
        }
        if (IsPage(node, 3)) {
            ClickButton(BUTTON_QUICKLOAD, 2);
            ClickAt(336, 210, 8);  // "はい"
        }
    };
    // The shell's loop: each session's result starts the next one.
    int code = 0;
    for (int runs = 0; runs < 3; ++runs) {
        seen.clear();
        code = Play(code);
        sessions.push_back(Order().empty() ? "" : Order().front());
        if (code < kSessionLoadBase) break;
    }
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_EQ(FindQuickSave(), 90);
    EXPECT_EQ(code, kSessionLeave);
    // The second session loaded entry 91 and played on from page 1, with the
    // variables of that page's start.
    EXPECT_EQ(sessions[1], "PST X");
    EXPECT_EQ(Order(), (Strings{"PST X", "MESSAGE 二", "PAGE", "PST X", "MESSAGE 三", "PAGE", "MESSAGE 四", "RETURN"}));
    EXPECT_EQ(x_at_load, 1);
    EXPECT_TRUE(platform_.messageBoxes().empty());
}

TEST_F(PlayerTest, AFailedQuickSaveSaysSoAndTheOlderQuickSavesStay) {
    UseScript("一\n\n二\n\n三\n");
    char failed_text = '?', short_text_area = '?';
    at_node = [&](const ScriptStateNode& node) {
        reader_turns_pages = !IsPage(node, 1) && !IsPage(node, 2);
        if (IsPage(node, 1)) {
            ClickButton(BUTTON_QUICKSAVE, 2);
            ClickAt(400, 300, 8);
            Press(kEnter, 16);
        }
        if (IsPage(node, 2)) {
            // Every later save fails at its last write, as a full disk would.
            PlainDb(folder.Native("save/save.dat")).Exec(
                "CREATE TRIGGER fail BEFORE UPDATE OF value_data ON entry BEGIN SELECT RAISE(ABORT, 'disk full'); "
                "END;");
            ClickButton(BUTTON_QUICKSAVE, 2);
            WatchFrames([&](int frame) {
                if (frame != 8) return;
                failed_text = test::Tone(Shown(200, 360));  // inside the long text only
                short_text_area = test::Tone(Shown(400, 360));
            });
            ClickAt(400, 300, 12);
            Press(kEnter, 20);
        }
    };
    DebugCapture debug;
    EXPECT_EQ(Play(), kSessionLeave);
    EXPECT_EQ(failed_text, 'W') << "\"クイックセーブできませんでした\"";
    EXPECT_EQ(short_text_area, 'W');
    EXPECT_TRUE(platform_.messageBoxes().empty()) << "the notice is the only report";
    EXPECT_NE(debug.text().find(u"disk full"), std::u16string::npos) << "the error's text is in the debug output";
    EXPECT_EQ(FindQuickSave(), 90);
    EXPECT_FALSE(SlotExists(kFirstQuickSaveNumber + 1));
    auto summary = std::make_unique<SAVEDATA2>();
    SaveDatabaseSession session;
    TheSaveDatabase.ReadHeader(kFirstQuickSaveNumber, summary.get());
    session.Commit();
    EXPECT_EQ(summary->page, 0) << "the first quick save, made on page 0";
}

TEST_F(PlayerTest, AQuickLoadWithoutAQuickSaveDoesNothingAfterTheQuestion) {
    UseScript("一\n\n二\n");
    int request = -1;
    at_node = [&](const ScriptStateNode& node) {
        if (!IsPage(node, 1)) return;
        ClickButton(BUTTON_QUICKLOAD, 2);
        ClickAt(336, 210, 8);  // "はい"
        WatchFrames([&](int frame) {
            if (frame == 14) request = JumpRequest;
        });
        Press(kEnter, 18);
    };
    EXPECT_EQ(Play(), kSessionLeave);
    EXPECT_EQ(request, JUMP_NONE);
    EXPECT_EQ(Order().back(), "RETURN");
}

TEST_F(PlayerTest, APageBreakKeepsTheReadFlagTheSnapshotAndThePageAndOffersSavingOnlyWhileItWaits) {
    UseScript(".PST X = 1\n\n.PST X = 2\n一\n\n二\n");
    struct Moment {
        std::string at;
        bool save, variables;
        int page, saved_x;
    };
    std::vector<Moment> moments;
    const auto note = [&](const std::string& at) {
        const TextScript::Variable* x = TextScript::SavedVariables.Find(TextScript::kVariableInteger, u"X");
        moments.push_back(
            {at, MenuEnabled(ID_SAVE), MenuEnabled(ID_VARIABLES), TextScript::CurrentPage, x ? x->value : -1});
    };
    at_node = [&](const ScriptStateNode& node) {
        note(KindName(node.m_nKind));
        if (IsPage(node, 2)) {
            WatchFrames([&](int frame) {
                if (frame == 2) note("waiting");
            });
            Press(kEnter, 4);
        }
    };
    EXPECT_EQ(Play(), kSessionLeave);
    // The first page break had no message to wait for: it took no frame,
    // yet read page 0, took the snapshot and moved on to page 1.
    EXPECT_EQ(Seen("PST")->frame, Seen("PAGE")->frame);
    const Moment expected[] = {
        {"PST", false, false, 0, -1}, {"PAGE", false, false, 0, -1},   {"PST", false, false, 1, 1},
        {"MESSAGE", false, false, 1, 1}, {"PAGE", false, false, 1, 1}, {"waiting", true, true, 1, 1},
        {"MESSAGE", false, false, 2, 2}, {"RETURN", false, false, 2, 2},
    };
    ASSERT_EQ(moments.size(), std::size(expected));
    for (size_t i = 0; i < moments.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(moments[i].at, expected[i].at);
        EXPECT_EQ(moments[i].save, expected[i].save);
        EXPECT_EQ(moments[i].variables, expected[i].variables);
        EXPECT_EQ(moments[i].page, expected[i].page);
        EXPECT_EQ(moments[i].saved_x, expected[i].saved_x);
    }
    EXPECT_TRUE(ReadFlags::Test(0));
    EXPECT_TRUE(ReadFlags::Test(1));
    EXPECT_FALSE(ReadFlags::Test(2));
}

TEST_F(PlayerTest, TheSaveCommandIsOfferedDuringTheSkipPauseToo) {
    ConfigData.stopSkipAtUnread = 0;
    UseScript("一\n\n二\n");
    bool save = false, variables = false;
    at_node = [&](const ScriptStateNode& node) {
        if (node.m_nKind == TextScript::MESSAGE && node.ArgView(0) == U("一")) SkipMode = 1;
        if (IsPage(node, 1))
            WatchFrames([&](int frame) {
                if (frame != 2) return;
                save = MenuEnabled(ID_SAVE);
                variables = MenuEnabled(ID_VARIABLES);
            });
    };
    Play();
    EXPECT_TRUE(save);
    EXPECT_TRUE(variables);
    EXPECT_FALSE(MenuEnabled(ID_SAVE));
}

TEST_F(PlayerTest, TheCursorBlinksWithAPeriodOf400msStartingHidden) {
    UseScript("一\n\n二\n");
    std::vector<int> shown_frames;
    at_node = [&](const ScriptStateNode& node) {
        if (!IsPage(node, 1)) return;
        WatchFrames([&](int frame) {
            if (frame < 60 && Shown(764, 572) == kCursorColour) shown_frames.push_back(frame);
        });
        Press(kEnter, 62);
    };
    Play();
    // Hidden for the first 400 ms, then 200 ms shown and 200 ms hidden.
    std::vector<int> expected;
    for (int f = 24; f < 36; ++f) expected.push_back(f);
    for (int f = 48; f < 60; ++f) expected.push_back(f);
    EXPECT_EQ(shown_frames, expected);
    EXPECT_EQ(GameMessageWindow, nullptr);
}

TEST_F(PlayerTest, AFontChangeWhileWaitingShowsTheLastMessageAgainInTheNewFace) {
    UseScript("あいうえおかきくけこ\n\n二\n");
    POINT end{};
    uint32_t changed = 1;
    size_t opened = 0;
    at_node = [&](const ScriptStateNode& node) {
        if (!IsPage(node, 1)) return;
        WatchFrames([&](int frame) {
            if (frame == 2) {
                opened = fonts.fonts.opened.size();
                GameMessageWindow->GetView()->SetTextPos(0, 0);
                CopyString(ConfigData.fontName, kFontNameChars, U("ＭＳ ゴシック"));
                SettingsChanged |= SETTINGS_FONT;
            }
            if (frame == 3) {
                end = GameMessageWindow->GetView()->GetTextPos();
                changed = SettingsChanged & SETTINGS_FONT;
            }
        });
        Press(kEnter, 6);
    };
    Play();
    EXPECT_GT(fonts.fonts.opened.size(), opened);
    EXPECT_EQ(fonts.fonts.opened.back().face, U("ＭＳ ゴシック"));
    EXPECT_EQ(fonts.fonts.opened.back().height, 32);
    EXPECT_EQ(changed, 0u);
    EXPECT_EQ(end, (POINT{10 * 32, 32})) << "printed again at once, from the second line";
}

TEST_F(PlayerTest, ChangingTheStopSkipSettingWhileWaitingOffersOrWithdrawsTheSkipButton) {
    UseScript("一\n\n二\n");
    std::vector<bool> shown;
    at_node = [&](const ScriptStateNode& node) {
        if (!IsPage(node, 1)) return;
        WatchFrames([&](int frame) {
            if (frame == 1 || frame == 4) shown.push_back(ButtonShown(BUTTON_SKIP));
            if (frame == 2) {
                ConfigData.stopSkipAtUnread = 0;
                SettingsChanged |= SETTINGS_STOPSKIP;
            }
        });
        Press(kEnter, 6);
    };
    Play();
    EXPECT_EQ(shown, (std::vector<bool>{false, true})) << "page 1 was never read";
    EXPECT_EQ(SettingsChanged & SETTINGS_STOPSKIP, 0u);
}

TEST_F(PlayerTest, InASceneReplaySedWaitsAndEndsTheReplayWithoutQuickSave) {
    UseScript(".LAB SCENE\n一\n.SED\n二\n\n三\n");
    int replayed = -1;
    bool quick_save_shown = true, save_offered = true, variables_offered = false;
    // The replay screen's part: the scene runs from its page with the
    // replay flag set.
    title = [&] {
        TextScript::SceneReplayMode = 1;
        replayed = CurrentSession->Run(-1);
        TextScript::SceneReplayMode = 0;
        return 0;
    };
    at_node = [&](const ScriptStateNode& node) {
        if (node.m_nKind != TextScript::SED) return;
        WatchFrames([&](int frame) {
            if (frame != 2) return;
            quick_save_shown = ButtonShown(BUTTON_QUICKSAVE);
            save_offered = MenuEnabled(ID_SAVE);
            variables_offered = MenuEnabled(ID_VARIABLES);
        });
        ClickButton(BUTTON_QUICKSAVE, 3);
        Press(kEnter, 10);
    };
    EXPECT_EQ(Play(), kSessionLeave);
    EXPECT_EQ(replayed, kSessionLeave);
    EXPECT_EQ(Order(), (Strings{"LAB SCENE", "MESSAGE 一", "SED"})) << "the replay ends at SED";
    EXPECT_FALSE(quick_save_shown);
    EXPECT_FALSE(save_offered);
    EXPECT_TRUE(variables_offered);
    EXPECT_EQ(FindQuickSave(), -1) << "the hidden button saves nothing";

    // Outside a replay SED does nothing.
    seen.clear();
    title = nullptr;
    reader_turns_pages = true;
    at_node = nullptr;
    EXPECT_EQ(Play(), kSessionLeave);
    EXPECT_EQ(Seen("MESSAGE", "二")->frame, Seen("SED")->frame);
    EXPECT_EQ(Order().back(), "RETURN");
}

TEST_F(PlayerTest, TheDebugJumpGoesToItsLabelOnlyWithTheDebugOption) {
    UseScript("一\n\n二\n\n.LAB THERE\n三\n");
    for (int option : {1, 0}) {
        SCOPED_TRACE(option);
        DebugOption = option;
        seen.clear();
        reader_turns_pages = true;
        uint32_t screen = 1, pending = 0;
        int flag = -1;
        at_node = [&](const ScriptStateNode& node) {
            if (node.m_nKind == TextScript::MESSAGE && node.ArgView(0) == U("一")) {
                CopyString(CurrentSession->jumpLabel, ScriptStateGroup_App::kJumpLabelChars, u"there");
                CurrentSession->jumpFlag = 1;
                ScreenSprite->GetSurface()->Fill(nullptr, 0xFFFFFF, 255);
            }
            if (node.m_nKind == TextScript::LAB) {
                screen = PixelOf(*ScreenSprite->GetSurface(), 400, 300) & 0xFFFFFF;
                pending = PendingScreen;
                flag = CurrentSession->jumpFlag;
            }
        };
        EXPECT_EQ(Play(), kSessionLeave);
        if (option) {
            EXPECT_EQ(Order(), (Strings{"MESSAGE 一", "PAGE", "PAGE", "LAB THERE", "MESSAGE 三", "RETURN"}));
            EXPECT_EQ(screen, 0u) << "the screen goes black";
            EXPECT_NE(pending & PENDING_FILL, 0u);
            EXPECT_EQ(flag, 0);
        } else {
            EXPECT_EQ(Order(),
                      (Strings{"MESSAGE 一", "PAGE", "MESSAGE 二", "PAGE", "LAB THERE", "MESSAGE 三", "RETURN"}));
            EXPECT_EQ(flag, 1) << "the request waits for a session with the debug option";
        }
    }
    DebugOption = 0;
}

}  // namespace
}  // namespace nesu::test
