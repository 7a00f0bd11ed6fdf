// The scenario back (Ctrl+Z) and the menu jumps as they meet the waits:
// back to the start of the current page in the same session, back to the
// replay menu during a replay, and nothing of a wait's screen left behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/textscript/script_state.h"
#include "script/textscript/variables.h"
#include "tests/script/play/player_fixture.h"

namespace nesu::test {
namespace {

constexpr uint32_t kBlue = 0x0000FF;

// Each entry's text is followed by a bar, so an empty backlog gives "" and the one entry 一 gives
// "一|". It dereferences BacklogList, so it can be called only while a session runs, here from the
// node hook.
std::string BacklogTexts() {
    std::string out;
    for (const BacklogEntry& e : *BacklogList) out += Utf16ToUtf8(e.text) + "|";
    return out;
}

int loads = 0;

// Page 1 changes the variable, the music and the picture that page 0 set, and adds a looping
// effect. Whatever the rewind failed to put back would therefore show up as page 1's value when
// its first node starts again.
TEST_F(PlayerTest, ARewindInMidPagePlaysThePageAgainWithItsVariablesPictureMusicAndBacklog) {
    UseScript(
        ".PST X = 1\n.WAV MUSIC\n.GRP BGA0000\n一\n\n"
        ".PST X = 2\n.WAV OTHER\n.GRP BGB0000\n.S1B LOOP\n二\n.DOF\n三\n\n"
        "四\n",
        {{"BGA0000.png", SolidPng(8, 8, kRedPng)}, {"BGB0000.png", SolidPng(8, 8, 0xFF000000 | kBlue)}});
    // PlayerTest switches the reader off in SetUp. This run has to get past its page breaks
    // without input of its own.
    reader_turns_pages = true;
    loads = 0;
    GameSeams.loadSlot = [](int) {
        ++loads;
        return false;
    };
    int titles = 0;
    // A second title would just start another new game, so the count is what proves that the
    // rewind stayed in the same session.
    title = [&] {
        ++titles;
        return 1;
    };
    // The message 三 starts twice. Without this guard the second pass would ask for a rewind again,
    // and the run would never reach page 2.
    bool asked = false;
    struct Again {
        int x = -1, page = -1;
        std::string music, effect, backlog;
        uint32_t composed = 0;
    } again;
    // The first PST is page 0's, the second is page 1's, and the third is page 1's after the
    // rewind. The hook runs before the command acts, so X still reads 1 here, not the 2 that this
    // node is about to set.
    int pst = 0;
    at_node = [&](const ScriptStateNode& node) {
        if (node.m_nKind == TextScript::MESSAGE && node.ArgView(0) == U("三") && !asked) {
            asked = true;
            JumpRequest = JUMP_REWIND;  // Ctrl+Z, confirmed
        }
        if (node.m_nKind == TextScript::PST && ++pst == 3) {
            // The run again, at the start of page 1.
            again.x = TextScript::GetArgValue(u"X", -1);
            again.page = TextScript::CurrentPage;
            again.music = PlayingOn(0);
            again.effect = PlayingOn(1);
            again.backlog = BacklogTexts();
            // Read from BackSurface and not from the screen, since the restored picture is
            // composed there and has yet to be faded in. The mask drops the top byte and leaves
            // 0xRRGGBB.
            again.composed = PixelOf(*BackSurface, 2, 2) & 0xFFFFFF;
        }
    };
    EXPECT_EQ(Play(), kSessionLeave);
    // No PAGE stands between the first MESSAGE 三 and the PST X after it: the rewind leaves the
    // page in its middle and starts again behind the break that opened it.
    EXPECT_EQ(Order(), (Strings{"PST X", "WAV MUSIC", "GRP BGA0000", "MESSAGE 一", "PAGE", "PST X", "WAV OTHER",
                                "GRP BGB0000", "S1B LOOP", "MESSAGE 二", "DOF", "MESSAGE 三", "PST X",
                                "WAV OTHER", "GRP BGB0000", "S1B LOOP", "MESSAGE 二", "DOF", "MESSAGE 三", "PAGE",
                                "MESSAGE 四", "RETURN"}));
    EXPECT_EQ(again.x, 1) << "the variables as page 1 began";
    EXPECT_EQ(again.page, 1);
    EXPECT_EQ(again.music, "MUSIC") << "the page's music";
    EXPECT_EQ(again.effect, "") << "the looping effect came with the page, not before it";
    EXPECT_EQ(again.composed, 0xFF0000u) << "the page's picture, waiting for its fade";
    EXPECT_EQ(again.backlog, "一|") << "the page's messages are gone from the backlog";
    EXPECT_EQ(titles, 1) << "no title in between";
    EXPECT_EQ(loads, 0) << "and no load";
}

// With no page break passed yet, the place to go back to is wherever the run began: the first
// node, the page behind the prologue, or the page a load named. Each case rewinds at its first
// message and compares the two starts.
TEST_F(PlayerTest, ARewindBeforeTheFirstPageBreakGoesBackToTheStartOfTheRun) {
    const struct {
        const char* name;
        int code;          // the session's code (2 or more: a load)
        int prologue;      // the title's prologue skip
        Strings order;     // the nodes of the run, rewound at the first message
        // The default -1 is also what GetArgValue is told to return for an unset X, so the first
        // two cases expect X to be gone again although PST had already set it.
        int x_again = -1;  // X at the second start
    } cases[] = {
        {"a new game", 0, 0, {"PST X", "MESSAGE 一", "PST X", "MESSAGE 一", "PAGE", "LAB PRSK"}},
        {"a prologue skip", 0, 1, {"LAB PRSK", "PST X", "MESSAGE 二", "LAB PRSK", "PST X", "MESSAGE 二", "PAGE"}},
        {"a load", 5 + kSessionLoadBase, 0, {"LAB PRSK", "PST X", "MESSAGE 二", "LAB PRSK", "PST X", "MESSAGE 二", "PAGE"}, 7},
    };
    // The script gives X only 5 and 6, so the 7 expected in the load case can come from nowhere
    // but the load.
    UseScript(".PST X = 5\n一\n\n.LAB PRSK\n.PST X = 6\n二\n\n三\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        reader_turns_pages = true;
        loads = 0;
        // Stands in for a slot saved on page 1 with X = 7. The snapshot is taken while X is 7, and
        // that is the value the second start must read, although PST has set X to 6 in between.
        GameSeams.loadSlot = [](int) {
            ++loads;
            StartPage = 1;
            TextScript::ScriptVariables.Clear();
            TextScript::ScriptVariables.Set(u"X", 7);
            TextScript::SnapshotVariables();
            return true;
        };
        title = [&] {
            PrologueSkip = c.prologue;
            return 1;
        };
        bool asked = false;
        // The -2 differs from the -1 of an unset variable, so a run that never starts a second
        // time fails in every case.
        int x_again = -2, starts = 0;
        at_node = [&](const ScriptStateNode& node) {
            if (node.m_nKind == TextScript::PST && ++starts == 2) x_again = TextScript::GetArgValue(u"X", -1);
            if (node.m_nKind == TextScript::MESSAGE && !asked) {
                asked = true;
                JumpRequest = JUMP_REWIND;
            }
        };
        EXPECT_EQ(Play(c.code), kSessionLeave);
        Strings order = Order();
        // Only the nodes up to the replayed page's end are listed. A run that is too short is
        // padded with empty strings here and fails the comparison, and the last check covers the
        // rest of the run.
        order.resize(c.order.size());
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(x_again, c.x_again);
        EXPECT_EQ(loads, c.code >= kSessionLoadBase ? 1 : 0) << "the load is not made again";
        EXPECT_EQ(Order().back(), "RETURN");
    }
}

TEST_F(PlayerTest, ARewindDuringASceneReplayReturnsToTheReplayMenu) {
    UseScript("序\n\n.LAB SCENE\n.PST X = 1\n一\n.DOF\n二\n.SED\n");
    int replayed = -1;
    std::vector<int> replays;
    title = [&] {
        // The replay screen's part: the scene from its page, replay flag on.
        for (int i = 0; i < 2; ++i) {
            // The flag is set only around Run, so each replay starts with it on and the title has
            // it off again between them.
            TextScript::SceneReplayMode = 1;
            replays.push_back(CurrentSession->Run(CurrentSession->FindLabel(u"SCENE")->m_nPage));
            TextScript::SceneReplayMode = 0;
        }
        replayed = static_cast<int>(replays.size());
        return 0;
    };
    int asked = 0;
    at_node = [&](const ScriptStateNode& node) {
        // The counter lets only the first replay rewind; the second must pass the same message to
        // reach SED, where Enter goes down two frames later.
        if (node.m_nKind == TextScript::MESSAGE && node.ArgView(0) == U("二") && asked++ == 0) JumpRequest = JUMP_REWIND;
        if (node.m_nKind == TextScript::SED) Press(0x1C, 2);
    };
    EXPECT_EQ(Play(), kSessionLeave);
    EXPECT_EQ(replayed, 2);
    // The first replay ended at the rewind, as the replay menu's "scene
    // over"; the menu could then start the next.
    EXPECT_EQ(replays, (std::vector<int>{kSessionLeave, kSessionLeave}));
    // The second LAB SCENE comes from the second Run call. A rewind that restarted the page, as in
    // a normal session, would add a third pass.
    EXPECT_EQ(Order(), (Strings{"LAB SCENE", "PST X", "MESSAGE 一", "DOF", "MESSAGE 二", "LAB SCENE", "PST X",
                                "MESSAGE 一", "DOF", "MESSAGE 二", "SED"}));
}

// A wait, and how the test reaches it.
struct WaitCase {
    const char* name;
    const char* script;
    // Input from the node that starts the wait, and the frame (from then)
    // at which the menu jump is made.
    std::string input;
    // Must lie behind the last line of the input, and late enough for the wait's screen to be up.
    int jump_at;
    // As ExtraScreenViews counts them, so 0 means that the wait adds no view directly to the
    // screen, not that it shows nothing.
    int screen_views;  // of the wait's screen while it is up
};

// Each case counts the extra views in the frame of the jump and again after the session. The first
// count shows that there was something to remove, without which the second would prove little.
TEST_F(PlayerTest, AMenuJumpFromEachWaitLeavesNothingOfItsScreenBehind) {
    // Builds the text only, since the cases are set up before any wait exists. It is scheduled
    // from the node that starts the wait, so its frames count from there.
    const auto click = [](POINT p, int at) {
        return std::to_string(at) + " move " + std::to_string(p.x) + " " + std::to_string(p.y) + "\n" +
               std::to_string(at + 1) + " button-down left\n" + std::to_string(at + 2) + " button-up left\n";
    };
    // The clicks start at frame 2 and end at 4, which leaves eight frames for a panel before the
    // jump at 12. The last two cases run the same script and differ only in the frame of the jump,
    // 135 or 340.
    const WaitCase cases[] = {
        {"the page break", "一\n\n二\n", "", 10, 0},
        {"the backlog", "一\n\n二\n", click(ButtonCentre(BUTTON_BACKLOG), 2), 12, 3},
        {"the quick-save notice", "一\n\n二\n", click(ButtonCentre(BUTTON_QUICKSAVE), 2), 12, 2},
        {"the quick-load question", "一\n\n二\n", click(ButtonCentre(BUTTON_QUICKLOAD), 2), 12, 2},
        {"the choice", "一\n.SEL A 一\n\n.LAB A\n", "", 10, 0},
        {"the turn banner", ".SSL 1\n\n.LAB L1\n", "", 135, 2},
        {"the route buttons", ".SSL 1\n\n.LAB L1\n", "", 340, 1 + 4},
    };
    std::map<std::string, std::vector<uint8_t>> members = BacklogMembers();
    members["select/selbg.png"] = SolidPng(8, 8, 0xFF202020);
    members["turnbg.png"] = SolidPng(8, 8, 0xFF000080);
    // Six names in two states each make twelve pictures, from SEL_A_0 to SEL_CD_1.
    for (const char* b : {"A", "B", "C", "D", "AB", "CD"})
        for (const char* state : {"_0", "_1"}) members[std::string("select/SEL_") + b + state + ".png"] = SolidPng(8, 8, 0xFF808080);
    std::string iv(20, '\n');
    iv += "#1\nL1\n";
    for (const WaitCase& c : cases) {
        SCOPED_TRACE(c.name);
        UseScript(c.script, members, iv);
        seen.clear();
        int views = -1;
        at_node = [&](const ScriptStateNode& node) {
            // A PAGE counts only once a message has been seen, because a break without one does
            // not wait for the player.
            const bool page = node.m_nKind == TextScript::PAGE && node.m_nPage == 1 && Seen("MESSAGE");
            const bool choice = node.m_nKind == TextScript::SEL || node.m_nKind == TextScript::SSL;
            if (!page && !choice) return;
            if (!c.input.empty()) Input(c.input);
            WatchFrames([&](int frame) {
                // The views are counted just before the request is made, in the same frame, while
                // the wait still has its screen. If this frame is never reached, views stays at -1
                // and the check fails.
                if (frame != c.jump_at) return;
                views = ExtraScreenViews();
                JumpRequest = JUMP_TITLE;
            });
        };
        EXPECT_EQ(Play(), kSessionTitle);
        StopWatching();
        EXPECT_EQ(views, c.screen_views) << "the wait was up";
        EXPECT_EQ(ExtraScreenViews(), 0);
        EXPECT_EQ(JumpRequest, JUMP_NONE);
        EXPECT_FALSE(MenuEnabled(ID_SAVE));
        EXPECT_FALSE(MenuEnabled(ID_VARIABLES));
    }
}

}  // namespace
}  // namespace nesu::test
