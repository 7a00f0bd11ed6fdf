// The scene replay: its page after one play, a scene played again in the
// running session and the way back to the same page, a load chosen during
// a scene, and the errors of a flag that leads nowhere.
#include <gtest/gtest.h>

#include <string>

#include "lib/debug.h"
#include "platform/menu.h"
#include "script/panels/message_window.h"
#include "script/records/save_database.h"
#include "script/screens/scene_replay.h"
#include "script/textscript/variables.h"
#include "tests/script/screens/screens_fixture.h"

namespace nesu::test {
namespace {

// Holds the replay's layout, its first page picture and its thumbnail sheet, so that a test can
// tell from the screen alone which page is up and which items are open. The steps queued by the
// helpers do nothing until Play() runs the frames.
class SceneReplayTest : public ScreensTest {
protected:
    void SetUp() override {
        // The base set-up comes first: it opens the demo archives and reads config.xml, and
        // Picture() loads from the ScriptArchive it sets.
        ScreensTest::SetUp();
        layout = ReadPageScreenLayout(kScenePlayElement);
        page = Picture("title/s_p1");
        thumbs = Picture("title/s_thumb1");
    }
    void TearDown() override {
        page = thumbs = SurfaceRef();
        ScreensTest::TearDown();
    }

    // The replay from the title's extras menu.
    void OpenReplay() {
        // Two steps: slot 4 once all six title buttons show, then slot 1 once the extras' frame
        // (column 512, row 1) shows in that slot.
        At("extras", [this] { Click(InSlot(4)); });
        When("extras up", [this] { return ShowsButton(512, 1, false); }, [this] { Click(InSlot(1)); });
    }
    // Compares only the top 130 rows, which lie above the items, so the answer does not depend on
    // which thumbnails are open.
    bool PageUp() const { return Shows(0, 0, page, AreaFrame(0, 0, 800, 130)); }
    const PageItemLayout& Item(int i) const { return layout.pages[0].items[i]; }
    POINT InItem(int i) const { return {Item(i).pos.x + 30, Item(i).pos.y + 30}; }
    // The thumbnail row is the item's own index when it is open; a locked item shows the row
    // numbered TotalItems(), one past the last item.
    bool ItemShows(int i, int row) const {
        return Shows(Item(i).pos.x, Item(i).pos.y, thumbs, layout.ThumbFrame(row, false));
    }
    std::u16string BackToTitleLabel() const { return MainMenu->Label(ID_TO_TITLE).value_or(u""); }

    PageScreenLayout layout;
    SurfaceRef page;
    SurfaceRef thumbs;
};

TEST_F(SceneReplayTest, AReplayedSceneRunsInTheSessionAndReturnsToTheSamePageLeavingNothingBehind) {
    // Reaches OPENING first, since the replay opens only scenes already reached; items 1 to 3 stay
    // locked.
    PlayOnce();
    OpenReplay();
    When("replay page", [this] { return PageUp(); }, [this] {
        EXPECT_EQ(PlayingOn(0), "M_TITLE");
        EXPECT_TRUE(ItemShows(0, 0)) << "OPENING was reached";
        for (int i = 1; i < 4; ++i) EXPECT_TRUE(ItemShows(i, layout.TotalItems())) << "locked " << i;
        // Whatever the page state says, a replay starts from nothing.
        PageState[PAGE_BASE].kind = 2;
        PageState[PAGE_BGM].kind = 1;
        // What stands before the scene stands after it.
        TextScript::ScriptVariables.Set(u"MARK", 5);
        // Empties the snapshot after MARK is set, so that the count of 0 expected after the scene
        // is also the count before it.
        TextScript::ClearVariableSnapshot();
        Click(InItem(0));
    });
    // Splits the handler in two: its first call during the scene makes the checks, and later calls
    // wait for a message to send the command. It also tells the next step that the scene has run.
    bool checked = false;
    at_node = [&](const ScriptStateNode& node) {
        if (checked) {
            // Back to the replay menu at the scene's first message.
            if (node.m_nKind == TextScript::MESSAGE) platform_.Command(ID_TO_TITLE);
            return;
        }
        checked = true;
        EXPECT_EQ(Order()[0], "LAB OPENING");
        EXPECT_EQ(TextScript::SceneReplayMode, 1);
        EXPECT_EQ(BackToTitleLabel(), kReplayMenuLabel);
        EXPECT_TRUE(MainMenu->IsEnabled(ID_TO_TITLE));
        EXPECT_TRUE(MainMenu->IsEnabled(ID_LOAD));
        for (const PAGESTATE& p : PageState) EXPECT_EQ(p.kind, 0);
    };
    // PageUp() alone would already hold on the page the click was made on, so without the flag
    // this step could be taken before the scene starts.
    When("the same page again", [&] { return checked && PageUp(); }, [this] {
        EXPECT_EQ(TextScript::SceneReplayMode, 0);
        EXPECT_EQ(BackToTitleLabel(), U("タイトルに戻る(&X)"));
        EXPECT_TRUE(MainMenu->IsEnabled(ID_TO_TITLE));
        EXPECT_TRUE(MainMenu->IsEnabled(ID_LOAD)) << "both stay enabled";
        EXPECT_EQ(PlayingOn(0), "M_TITLE") << "started again with the page";
        // Nothing of the scene stays: no variable, no snapshot, no backlog.
        EXPECT_EQ(TextScript::ScriptVariables.size(), 1u);
        EXPECT_EQ(TextScript::GetArgValue(u"MARK", -1), 5);
        EXPECT_EQ(TextScript::SavedVariables.size(), 0u);
        EXPECT_TRUE(BacklogList->empty());
        RightClick({400, 300});
    });
    When("extras", [this] { return ShowsButton(512, 5, false); }, [this] { Click(InSlot(5)); });
    When("title", [this] { return TitleMenuUp(); }, [this] {
        // Replaces the replay's handler while the session still runs; the old one would answer the
        // new game's first message with the menu command instead of checking the backlog.
        at_node = [this](const ScriptStateNode& node) {
            if (node.m_nKind != TextScript::MESSAGE) return;
            EXPECT_TRUE(BacklogList->empty()) << "the new game's first message";
            JumpRequest = JUMP_TITLE;
        };
        Click(InSlot(1));
    });
    EXPECT_EQ(Play(), kSessionTitle);
    EXPECT_TRUE(AllStepsTaken()) << StepsLeft();
    EXPECT_TRUE(checked);
    EXPECT_EQ(Attached(), 0);
}

TEST_F(SceneReplayTest, ASceneEndsAfterTheWaitAtItsSedWithoutSaveOrQuickSaveAndThePageShowsAgain) {
    PlayOnce();
    OpenReplay();
    When("replay page", [this] { return PageUp(); }, [this] { Click(InItem(0)); });
    // Every page break of the scene is turned by the reader; at SED the
    // scene waits like a page break.
    int pages = 0;
    // Zero means SED has not been reached, so the step below cannot be taken early.
    uint64_t sed_frame = 0;
    at_node = [&](const ScriptStateNode& node) {
        if (node.m_nKind == TextScript::PAGE && MessageShown) ++pages;
        if (node.m_nKind == TextScript::SED) sed_frame = platform_.frame();
    };
    // With SED met at frame 500 this first holds at frame 511, which shows that the scene stays
    // there until a key is pressed.
    When("waiting at SED", [&] { return sed_frame != 0 && platform_.frame() > sed_frame + 10; }, [this] {
        EXPECT_FALSE(MainMenu->IsEnabled(ID_SAVE)) << "no save during a replay";
        // A failed ASSERT returns from this lambda only: it guards the pointers below, and the key
        // would then not be scheduled.
        ASSERT_TRUE(GameMessageWindow);
        EXPECT_FALSE(GameMessageWindow->buttons[BUTTON_QUICKSAVE]->GetFlags() & VIEW_SHOWN) << "no quick save";
        EXPECT_TRUE(GameMessageWindow->buttons[BUTTON_QUICKLOAD]->GetFlags() & VIEW_SHOWN);
        Schedule("0 key-down 0x1C\n2 key-up 0x1C\n");
    });
    // Needs no flag of its own, because steps are taken in order and this one follows the wait at
    // SED.
    When("the same page again", [this] { return PageUp() && ItemShows(0, 0); }, [this] {
        EXPECT_EQ(Order().back(), "SED") << "the scene ended at its SED";
        EXPECT_EQ(PlayingOn(0), "M_TITLE");
        EXPECT_EQ(TextScript::SceneReplayMode, 0);
        RightClick({400, 300});
    });
    When("extras", [this] { return ShowsButton(512, 5, false); }, [this] { Click(InSlot(5)); });
    At("leave", [this] { Click(InSlot(5)); });
    EXPECT_EQ(Play(), kSessionLeave);
    EXPECT_TRUE(AllStepsTaken()) << StepsLeft();
    EXPECT_GE(pages, 4) << "the scene's page breaks waited on the way";
    EXPECT_EQ(Attached(), 0);
}

// Stands at namespace scope so that the loadSlot lambda can write it without a capture.
int loaded = 0;

TEST_F(SceneReplayTest, ALoadOrACloseDuringASceneEndsTheReplayTheExtrasAndTheTitle) {
    PlayOnce();
    GameSeams.loadSlot = [](int number) {
        loaded = number;
        return false;  // back to the title
    };
    struct Case {
        const char* name;
        std::function<void()> act;  // at the scene's first message
        int result;
        int loadedNumber;
    } cases[] = {
        {"load",
         [this] {
             // The fixture's on_command passes index 3 to SetLoadSlot and requests JUMP_LOAD; the
             // session then loads number 3 + 1 = 4.
             menu_load_index = 3;
             platform_.Command(ID_LOAD);
         },
         kSessionTitle, 4},
        // The run ends quietly at a confirmed close; so does the game.
        {"close", [this] { platform_.RequestClose(); }, kSessionLeave, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loaded = 0;
        titles_shown = 0;
        QuitRequest = 0;
        OpenReplay();
        When("replay page", [this] { return PageUp(); }, [this] { Click(InItem(0)); });
        at_node = [&](const ScriptStateNode& node) {
            // Acts only when the newest entry is the very one Seen finds, not at later messages.
            // This relies on seen being emptied after each case, or the second case would find the
            // first one's message.
            if (node.m_nKind == TextScript::MESSAGE && !seen.empty() && &seen.back() == Seen("MESSAGE")) c.act();
        };
        EXPECT_EQ(Play(), c.result);
        EXPECT_TRUE(AllStepsTaken()) << StepsLeft();
        EXPECT_EQ(loaded, c.loadedNumber);
        // The one title is the one the replay was opened from; neither way out shows another
        // within the session.
        EXPECT_EQ(titles_shown, 1);
        EXPECT_EQ(Attached(), 0);
        EXPECT_EQ(TextScript::SceneReplayMode, 0);
        EXPECT_EQ(BackToTitleLabel(), U("タイトルに戻る(&X)"));
        seen.clear();
    }
    // Drops the request left by the close case.
    QuitRequest = 0;
}

TEST_F(SceneReplayTest, AFlagThatLeadsNowhereIsTheScenariosErrorAtLineZeroAndLeavesNothingBehind) {
    // An empty pages means the error comes before any page shows, and a null debug skips the
    // checks of line and debug output.
    struct Case {
        const char* name;
        const char* script;
        const char* pages;
        const char* unlock;
        const char* message;
        const char* source;
        const char* debug;  // the report in the debug output
    } cases[] = {
        {"no such label", "\n.LAB START\nあ\n", "<page><cg pos=\"100,100\" flag=\"nowhere\"/></page>", "NOWHERE",
         "ラベルが見つかりません。[nowhere]", "_start.txt",
         "_start.txt(0): Runtime Error: ラベルが見つかりません。[nowhere]\n"},
        {"no page break before the label", ".LAB FIRST\nあ\n", "<page><cg pos=\"100,100\" flag=\"First\"/></page>",
         "FIRST", "ラベルの直前にページ区切りがありません", "_start.txt",
         "_start.txt(0): Runtime Error: ラベルの直前にページ区切りがありません\n"},
        {"no page", "あ\n", "", "FIRST", "config.xml: the element <page> is missing in <sceneplay>.",
         "script/screens/page_screen", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseScript(c.script, PageScreenGame(c.pages));
        try {
            LoadSystemConfig();
            // The title sheet is read again from the new game, because TitleMenuUp() compares the
            // screen with it.
            sheet = Picture("title/title");
        } catch (const ExceptionHandle& e) {
            FAIL() << Utf16ToUtf8(e.message_view());
        }
        When("title", [this] { return TitleMenuUp(); }, [&] {
            // The scene is unlocked inside a step because CurrentSession exists only while the
            // session runs.
            CurrentSession->AddSceneName(U(c.unlock));
            Click(InSlot(4));
        });
        When("extras", [this] { return ShowsButton(512, 1, false); }, [this] { Click(InSlot(1)); });
        // The item at (100, 100) is 40 x 30, so (120, 110) lies inside it. Without a page this
        // step would never be taken and would fail AllStepsTaken().
        if (*c.pages) When("replay page", [this] { return Shown(5, 5) == kPageBackground; }, [this] { Click({120, 110}); });
        DebugCapture debug;
        // Calls the base Play directly: the one in ScreensTest catches the exception and reports
        // it as a failure, so ErrorOf would never see it.
        const Thrown e = ErrorOf([this] { SessionTest::Play(); });
        EXPECT_EQ(e.message, U(c.message));
        EXPECT_EQ(e.source, U(c.source));
        EXPECT_EQ(e.type, kExceptionError);
        if (c.debug) {
            EXPECT_EQ(e.line, 0);
            EXPECT_NE(debug.text().find(U(c.debug)), std::u16string::npos) << Utf16ToUtf8(debug.text());
        }
        EXPECT_EQ(Attached(), 0);
        EXPECT_EQ(CurrentSession, nullptr);
        EXPECT_EQ(TextScript::SceneReplayMode, 0);
        // The session's clean-up ran: the scene list is saved.
        SceneNameList scenes;
        AlbumNameList album;
        OpenSaveDatabase(scenes, album);
        // Finding the name in freshly read lists shows that it was written although the session
        // ended by an exception.
        EXPECT_NE(std::find(scenes.begin(), scenes.end(), U(c.unlock)), scenes.end());
        EXPECT_TRUE(AllStepsTaken()) << StepsLeft();
    }
}

}  // namespace
}  // namespace nesu::test
