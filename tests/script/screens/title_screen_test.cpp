// The title screen in real game sessions: its fades, its buttons under the
// pointer, every result and what the session makes of it, the prologue
// question, the load from the title, and the two submenus.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "script/dialogs/hero_name_dialog.h"
#include "script/dialogs/save_load_dialog.h"
#include "script/dialogs/sound_settings_dialog.h"
#include "script/frame/frame_loop.h"
#include "script/records/save_records.h"
#include "script/saves/save_slots.h"
#include "script/services/hero_names.h"
#include "tests/script/screens/screens_fixture.h"

namespace nesu::test {
namespace {

constexpr int kPrologueSeenFlag = kReadFlagCount - 1;

// A point of the title background bright in every channel, and its colour.
POINT BrightPoint(const SurfaceRef& sheet, uint32_t* rgb) {
    for (int y = 20; y < 600; y += 7)
        for (int x = 20; x < 500; x += 7) {
            const uint32_t v = PixelOf(sheet, x, y) & 0xFFFFFF;
            if (Red(v) > 90 && Green(v) > 90 && Blue(v) > 90) {
                *rgb = v;
                return {x, y};
            }
        }
    return {-1, -1};
}

TEST_F(ScreensTest, TheTitleRisesOutOfBlackItsButtonsLightUnderThePointerAndItSinksBackIntoBlack) {
    EXPECT_EQ(TitleMenuPosition, (POINT{520, 300})) << "config.xml's menu position";
    uint32_t bright = 0;
    const POINT probe = BrightPoint(sheet, &bright);
    ASSERT_GE(probe.x, 0);
    std::vector<uint32_t> shown;  // the probe point at every frame
    FrameProbe record([&](int) { shown.push_back(Shown(probe.x, probe.y)); });

    When("menu up", [&] { return TitleMenuUp(); }, [&] {
        EXPECT_EQ(PlayingOn(0), "M_TITLE");
        Move(InSlot(2));
    });
    When("slot 2 lit", [&] { return ShowsButton(0, 2, true); }, [&] {
        for (int row : {0, 1, 3, 4, 5}) EXPECT_TRUE(ShowsButton(0, row, false)) << row;
        Move(InSlot(3));
    });
    When("slot 3 lit", [&] { return ShowsButton(0, 3, true); }, [&] {
        EXPECT_TRUE(ShowsButton(0, 2, false)) << "the two swap in the same frame";
        // Right and bottom edges are outside.
        Move({Slot(3).x + kTitleButtonWidth, Slot(3).y + 10});
    });
    When("nothing lit", [&] { return TitleMenuUp(); }, [&] {
        Move({Slot(5).x + 10, Slot(5).y + kTitleButtonHeight});
    });
    int quiet_frames = 0;
    When("right click at the title", [&] { return ++quiet_frames == 3; }, [&] {
        EXPECT_TRUE(TitleMenuUp());
        RightClick(InSlot(4));
    });
    When("right click done", [&] { return ++quiet_frames == 10; }, [&] {
        EXPECT_TRUE(ShowsButton(0, 4, true)) << "the right button does nothing at the title";
        Click(InSlot(5));
    });
    EXPECT_EQ(Play(), kSessionLeave);
    EXPECT_TRUE(AllStepsTaken()) << StepsLeft();
    EXPECT_EQ(titles_shown, 1);
    EXPECT_TRUE(seen.empty()) << "no run";
    EXPECT_EQ(Attached(), 0);
    EXPECT_EQ(GetStreamId(0), -1) << "the title music stops with the title";

    // 16 frames rise out of black, the menu shows the picture itself, and
    // the last 16 frames sink back to black.
    ASSERT_EQ(std::find(shown.begin(), shown.end(), bright) - shown.begin(), 16);
    EXPECT_EQ(shown[0], 0u);
    for (size_t i = 1; i < 16; ++i) EXPECT_GT(Red(shown[i]), Red(shown[i - 1])) << i;
    EXPECT_EQ(shown[16], bright);
    ASSERT_GT(shown.size(), 33u);
    const size_t out = shown.size() - 16;
    EXPECT_EQ(shown[out - 1], bright) << "the frame of the click";
    for (size_t i = out + 1; i < shown.size(); ++i) EXPECT_LT(Red(shown[i]), Red(shown[i - 1])) << i;
    EXPECT_EQ(shown.back(), 0u);
}

// Glyphs that spell their character, so that text can be read back from
// the screen: a bar along the top eighth of the cell, which shows where a
// line of text starts and ends, then from a quarter of the height the
// character's high byte and from five eighths its low byte, each bit the
// highest first in an eighth of the advance.
platform::GlyphBitmap SpellingGlyph(uint32_t c, int32_t height, int32_t advance) {
    platform::GlyphBitmap g = BlockGlyph(advance, 0, 0, advance, height, 0);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < advance; ++x) {
            const int bit = 7 - x * 8 / advance;
            const bool ink = y < height / 8 ||
                             (y >= height / 4 && (c >> (y < height * 5 / 8 ? 8 + bit : bit) & 1));
            if (ink) g.levels[static_cast<size_t>(y * advance + x)] = 15;
        }
    return g;
}

// The yes/no panel's answers on the screen.
constexpr POINT kYes{320, 210};
constexpr POINT kNo{420, 210};

int loaded_number = 0;

TEST_F(ScreensTest, EveryResultOfTheTitleAndWhatTheSessionMakesOfIt) {
    GameSeams.loadSlot = [](int number) {
        loaded_number = number;
        return false;  // back to the title
    };
    fonts.fonts.glyph = &SpellingGlyph;
    // The question's line on its panel (the text view at (40, 152), the
    // panel from x 108 to 692), read back in full-width cells of 32 pixels:
    // each bit is sampled a pixel inside its 4 pixels, whatever part of a
    // pixel the text stands off.
    const auto question = [this] {
        const int top = 152;
        int start = -1, end = -1;
        for (int x = 108; x < 692; ++x)
            if (test::Tone(Shown(x, top + 1)) == 'W') {
                if (start < 0) start = x;
                end = x + 1;
            }
        std::u16string text;
        const int cells = start < 0 ? 0 : (end - start + 16) / 32;
        for (int i = 0; i < cells; ++i) {
            char16_t c = 0;
            for (int row : {top + 13, top + 26})
                for (int bit = 0; bit < 8; ++bit)
                    c = static_cast<char16_t>(c << 1 | (test::Tone(Shown(start + 32 * i + 4 * bit + 1, row)) == 'W'));
            text += c;
        }
        return Utf16ToUtf8(text);
    };
    // The player's choice once the title's menu is up.
    struct Case {
        const char* name;
        bool prologueSeen;
        std::function<void()> choose;
        int result;
        const char* firstLabel;  // of the run; null: no run
        int loadedNumber;
    };
    const Case cases[] = {
        {"leave", false, [this] { Click(InSlot(5)); }, kSessionLeave, nullptr, 0},
        // A new game before the prologue was ever seen asks nothing.
        {"new game", false, [this] { Click(InSlot(1)); }, kSessionTitle, "LAB OPENING", 0},
        {"new game, skip the prologue", true,
         [this, &question] {
             Click(InSlot(1));
             When("question", [this] { return Attached() == 9; }, [&] {
                 EXPECT_EQ(question(), "プロローグをスキップしますか？");
                 Click(kYes);
             });
         },
         kSessionTitle, "LAB PRSK", 0},
        {"new game, play the prologue", true,
         [this, &question] {
             Click(InSlot(1));
             When("question", [this] { return Attached() == 9; }, [&] {
                 EXPECT_EQ(question(), "プロローグをスキップしますか？");
                 Click(kNo);
             });
         },
         kSessionTitle, "LAB OPENING", 0},
        {"menu: back to the title", false, [this] { platform_.Command(ID_TO_TITLE); },
         kSessionTitle, nullptr, 0},
        // The window menu's load (its dialog is the shell's) sets the slot and
        // the request; the session loads entry index + 1.
        {"menu: load", false,
         [this] {
             menu_load_index = 6;
             EnableMenuCommand(ID_LOAD, true);  // as after a scene replay
             platform_.Command(ID_LOAD);
         },
         kSessionTitle, nullptr, 7},
        {"scenario back", false, [] { JumpRequest = JUMP_REWIND; }, kSessionTitle, nullptr, 0},
        {"F12", false, [this] { Schedule("0 key-down 0x58\n2 key-up 0x58\n"); }, kSessionLeave,
         nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        loaded_number = 0;
        titles_shown = 0;
        PrologueSkip = 0;
        // A run ends at its first wait, back to the title.
        at_node = [](const ScriptStateNode&) { JumpRequest = JUMP_TITLE; };
        When("menu up", [&] { return TitleMenuUp(); }, [&] {
            if (c.prologueSeen) ReadFlags::Set(kPrologueSeenFlag);
            c.choose();
        });
        EXPECT_EQ(Play(), c.result);
        EXPECT_TRUE(AllStepsTaken()) << StepsLeft();
        EXPECT_EQ(titles_shown, 1);
        if (c.firstLabel) {
            const auto lab = std::find_if(seen.begin(), seen.end(), [](const NodeSeen& n) { return n.kind == "LAB"; });
            ASSERT_NE(lab, seen.end());
            EXPECT_EQ("LAB " + lab->arg, c.firstLabel);
        } else {
            EXPECT_TRUE(seen.empty());
        }
        EXPECT_EQ(loaded_number, c.loadedNumber);
        EXPECT_EQ(Attached(), 0);
        EXPECT_EQ(JumpRequest, JUMP_NONE);
        EXPECT_EQ(PrologueSkip, 0) << "the session takes the flag";
    }
}

TEST_F(ScreensTest, ALoadFromTheTitleLandsInTheLoadedPageWithoutASecondTitle) {
    // A first session saves slot 5 at the page before PRSK with X = 7.
    At("new game", [this] { Click(InSlot(1)); });
    bool saved = false;
    at_node = [&](const ScriptStateNode& node) {
        if (node.m_nKind != TextScript::MESSAGE || saved) return;
        TextScript::CurrentPage = CurrentSession->FindLabel(u"PRSK")->m_nPage;
        TextScript::ScriptVariables.Set(u"X", 7);
        TextScript::SnapshotVariables();
        saved = SaveSlot(5, u"");
        JumpRequest = JUMP_TITLE;
    };
    ASSERT_EQ(Play(), kSessionTitle);
    ASSERT_TRUE(saved);

    // The next session's title: a load cancelled leaves the title as it was;
    // then slot 5 (line 4) is loaded.
    seen.clear();
    titles_shown = 0;
    At("load, cancelled", [this] { Click(InSlot(2)); });
    When("back at the title", [this] { return TitleMenuUp(); }, [this] {
        platform_.PushDialogHandler([](platform::HeadlessDialog& d) { d.DoubleClickLine(IDC_SLOT_LIST, 4); });
        Click(InSlot(2));
    });
    int x = -1;
    at_node = [&](const ScriptStateNode&) {
        if (x == -1) x = TextScript::GetArgValue(u"X", -2);
        JumpRequest = JUMP_TITLE;
    };
    EXPECT_EQ(Play(kSessionTitle), kSessionTitle);
    EXPECT_TRUE(AllStepsTaken()) << StepsLeft();
    EXPECT_EQ(titles_shown, 1);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(Order()[0], "LAB PRSK") << "on from the saved page";
    EXPECT_EQ(x, 7);
    EXPECT_EQ(Attached(), 0);
}

TEST_F(ScreensTest, TheSubmenusReplaceTheButtonsInPlaceAndTheRightButtonLeavesThem) {
    constexpr int kSettings = 256, kExtras = 512;
    const auto submenuUp = [this](int column, std::initializer_list<int> rows, std::initializer_list<int> empty) {
        for (int row : rows)
            if (!ShowsButton(column, row, false)) return false;
        for (int row : empty)
            if (!ShowsBackgroundAt(row)) return false;
        return true;
    };
    const POINT away{20, 20};
    At("settings", [this] { Click(InSlot(3)); });
    When("settings up", [&] { return submenuUp(kSettings, {0, 1, 2, 5}, {3, 4}); }, [&] { Move(InSlot(1)); });
    When("sound settings lit", [&] { return ShowsButton(kSettings, 1, true); }, [&] { RightClick(away); });
    When("title again", [&] { return TitleMenuUp(); }, [&] { Click(InSlot(3)); });
    When("settings again", [&] { return submenuUp(kSettings, {0, 1, 2, 5}, {3, 4}); }, [&] { Click(InSlot(5)); });
    When("back button", [&] { return ShowsButton(0, 5, true); }, [&] { Click(InSlot(4)); });
    When("extras up", [&] { return submenuUp(kExtras, {0, 1, 5}, {2, 3, 4}); }, [&] { RightClick(away); });
    When("title once more", [&] { return TitleMenuUp(); }, [&] { Click(InSlot(4)); });
    // Both buttons at once on the album: the extras menu takes the left one.
    When("extras again", [&] { return submenuUp(kExtras, {0, 1, 5}, {2, 3, 4}); }, [&] { ClickBoth(InSlot(0)); });
    When("album", [&] { return PlayingOn(0) == "M_ALBUM"; }, [&] {
        EXPECT_FALSE(ShowsBackgroundAt(2)) << "the album hides the title background";
        RightClick(away);
    });
    When("extras after the album", [&] { return submenuUp(kExtras, {0, 1, 5}, {2, 3, 4}); }, [&] {
        EXPECT_EQ(PlayingOn(0), "M_TITLE") << "the title music again";
        // Back to the title from the window menu while the extras are up.
        platform_.Command(ID_TO_TITLE);
    });
    EXPECT_EQ(Play(), kSessionTitle);
    EXPECT_TRUE(AllStepsTaken()) << StepsLeft();
    EXPECT_EQ(Attached(), 0);
    EXPECT_TRUE(seen.empty());
}

// A menu position at the ends of the int range in config.xml puts the menu
// off the screen; the title still rises, takes no click and closes.
TEST_F(ScreensTest, AMenuPositionAtTheEndsOfTheIntRangeLeavesTheMenuOffTheScreen) {
    for (const POINT far : {POINT{INT_MAX, INT_MAX}, POINT{INT_MIN, INT_MIN}}) {
        SCOPED_TRACE(far.x);
        TitleMenuPosition = far;
        QuitRequest = 0;
        When("title up", [this] { return PlayingOn(0) == "M_TITLE"; }, [this] { Click({400, 300}); });
        When("a while", After(30), [this] { platform_.RequestClose(); });
        EXPECT_EQ(Play(), kSessionLeave);
        EXPECT_TRUE(AllStepsTaken()) << StepsLeft();
        EXPECT_TRUE(seen.empty()) << "no button was hit";
        EXPECT_EQ(Attached(), 0);
    }
    QuitRequest = 0;
}

TEST_F(ScreensTest, TheSettingsMenuOpensTheSettingsAndHeroNameDialogs) {
    constexpr int kSettings = 256;
    std::vector<std::string> dialogs;
    // Each dialog opens over its button shown normal again.
    const auto look = [this, &dialogs](platform::HeadlessDialog& d, int row) {
        dialogs.push_back(Utf16ToUtf8(d.title()));
        EXPECT_TRUE(ShowsButton(kSettings, row, false)) << row;
    };
    At("settings", [this] { Click(InSlot(3)); });
    When("settings up", [this] { return ShowsButton(kSettings, 0, false); }, [&] {
        platform_.PushDialogHandler([&](platform::HeadlessDialog& d) {
            look(d, 0);
            d.CloseBox();
        });
        Click(InSlot(0));
    });
    When("sound settings", After(10), [&] {
        platform_.PushDialogHandler([&](platform::HeadlessDialog& d) {
            look(d, 1);
            d.Click(IDC_BGM_OFF);
            d.Click(1);
        });
        Click(InSlot(1));
    });
    When("hero names", After(10), [&] {
        platform_.PushDialogHandler([&](platform::HeadlessDialog& d) {
            look(d, 2);
            d.Type(IDC_HERO_FIRST, U("山田"));
            d.Type(IDC_HERO_LAST, U("太郎"));
            d.Click(1);
        });
        Click(InSlot(2));
    });
    When("back", After(10), [this] { Click(InSlot(5)); });
    At("leave", [this] { Click(InSlot(5)); });
    EXPECT_EQ(Play(), kSessionLeave);
    EXPECT_TRUE(AllStepsTaken()) << StepsLeft();
    EXPECT_EQ(dialogs, (std::vector<std::string>{"システム設定", "サウンド設定", "主人公名変更"}));
    EXPECT_EQ(ConfigData.enableBgm, 0);
    EXPECT_EQ(HeroName(1), U("山田"));
    EXPECT_EQ(HeroName(2), U("太郎"));
    EXPECT_EQ(Attached(), 0);
}

// Both buttons going down in one frame: the two submenus take the left
// click, the manual and the page screens the right one. Each case ends
// once the screen shows what one click or the other does.
TEST_F(ScreensTest, BothButtonsInOneFrameAreALeftClickInTheSubmenusAndARightClickInTheManualAndThePageScreens) {
    struct Case {
        std::string name;
        std::function<void()> open;  // the steps to the screen, the last one pressing both buttons
        std::function<bool()> left;  // what the left click shows
        std::function<bool()> right;
        bool leftWins;
    };
    const auto title_back = [this] { return ShowsButton(0, 3, false); };
    const auto extras_up = [this] { return ShowsButton(512, 0, false); };
    bool dialog_opened = false;
    const SurfaceRef manual_pages[2] = {Picture("title/rm_base1"), Picture("title/rm_base2")};
    const auto manual_page = [this, &manual_pages](int k) {
        return Shows(0, 0, manual_pages[k], AreaFrame(0, 0, 800, 520));
    };
    constexpr POINT kManualNext{655, 553};
    std::vector<Case> cases = {
        {"settings menu",
         [&] {
             At("settings", [this] { Click(InSlot(3)); });
             When("settings up", [this] { return ShowsButton(256, 0, false); }, [&] {
                 platform_.PushDialogHandler([&](platform::HeadlessDialog& d) {
                     dialog_opened = true;
                     d.CloseBox();
                 });
                 ClickBoth(InSlot(0));
             });
         },
         [&] { return dialog_opened; }, title_back, true},
        {"extras menu",
         [&] {
             At("extras", [this] { Click(InSlot(4)); });
             When("extras up", extras_up, [this] { ClickBoth(InSlot(0)); });
         },
         [this] { return PlayingOn(0) == "M_ALBUM"; }, title_back, true},
        {"manual",
         [&] {
             At("manual", [this] { Click(InSlot(0)); });
             When("manual up", [&] { return manual_page(0); }, [&] { ClickBoth(kManualNext); });
         },
         [&] { return manual_page(1); }, title_back, false},
    };
    for (const PageScreenUnderTest& screen : kPageScreens) {
        const PageScreenLayout layout = ReadPageScreenLayout(screen.element);
        const SurfaceRef first = Picture(screen.PagePicture(0)), second = Picture(screen.PagePicture(1));
        cases.push_back({screen.name,
                         [=, this] {
                             At("extras", [this] { Click(InSlot(4)); });
                             When("extras up", extras_up, [this, slot = screen.extrasSlot] { Click(InSlot(slot)); });
                             When("first page", [=, this] { return ShowsPage(layout, first, PAGEBUTTON_NEXT); },
                                  [=, this] { ClickBoth(InPageButton(layout, PAGEBUTTON_NEXT)); });
                         },
                         [=, this] { return ShowsPage(layout, second, PAGEBUTTON_PREV); }, extras_up, false});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuitRequest = 0;
        Move({20, 20});
        c.open();
        When("both pressed", [&] { return c.left() || c.right(); }, [&] {
            EXPECT_EQ(c.left(), c.leftWins);
            EXPECT_EQ(c.right(), !c.leftWins);
            platform_.RequestClose();
        });
        EXPECT_EQ(Play(), kSessionLeave);
        EXPECT_TRUE(AllStepsTaken()) << StepsLeft();
        EXPECT_EQ(Attached(), 0);
    }
    QuitRequest = 0;
}

}  // namespace
}  // namespace nesu::test
