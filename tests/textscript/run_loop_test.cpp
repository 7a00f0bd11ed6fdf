// The run loop, its exception mapping and the base commands.
#include <gtest/gtest.h>

#include <functional>

#include "lib/util.h"
#include "script/frame/frame_loop.h"
#include "script/frame/script_exception.h"
#include "script/textscript/history.h"
#include "tests/frame/frame_fixture.h"
#include "tests/textscript/script_test_support.h"

namespace nesu::TextScript::test {
namespace {

class RunLoop : public ScriptTest {
protected:
    // Compiles the script (as the game does, the compile's declarations are
    // then dropped).
    RecordingGroup& Make(const std::string& utf8) {
        CompileText(g_, Sjis(MixLineEnds(utf8)));
        ClearScriptVariables();
        return g_;
    }
    RecordingGroup g_;
};

// Title and load take a snapshot of the variables; rewind, interrupt and quit do not. In each case
// Run returns as usual, with nothing thrown, after the end-of-run step.
TEST_F(RunLoop, ExceptionsThatEndARun) {
    const struct {
        const char* name;
        std::function<void()> raise;
        int result;
        bool snapshot;
    } cases[] = {
        {"title", [] { throw ScriptException(SCRIPTEX_TITLE); }, RUN_TITLE, true},
        {"load", [] { throw ScriptException(SCRIPTEX_LOAD); }, RUN_LOAD, true},
        {"rewind", [] { throw ScriptException(SCRIPTEX_REWIND); }, RUN_REWIND, false},
        {"interrupt", [] { throw ScriptException(SCRIPTEX_INTERRUPT); }, 0, false},
        {"quit", [] { throw MakeException(u"frame", 1, kExceptionQuit, u"Quit"); }, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        debug_.clear();
        RecordingGroup g;
        CompileText(g, Sjis(".PST a = 5\nあ\n.DOF\n"));
        g.hook = [&](const ScriptStateNode& n) {
            if (n.m_nKind == MESSAGE) c.raise();
        };
        EXPECT_EQ(g.Run(-1), c.result);
        EXPECT_EQ(g.trace, (std::vector<std::string>{"PST=[A,5]", "MESSAGE[あ]"}));
        EXPECT_EQ(g.end_runs, 1);
        // The run stops on the node that raised, so the current node still names the message. Its
        // line is 3 although it stands second in the source: node lines run one ahead.
        EXPECT_EQ(Describe(*g.m_pCurrentNode), "MESSAGE[あ] L3");
        EXPECT_EQ(SavedVariables.size(), c.snapshot ? 1u : 0u);
        EXPECT_EQ(debug_.text(), u"") << "nothing is reported";
    }
}

// Unlike the exceptions of the table above, an error of a command goes on to the caller, but only
// after the end-of-run step, and with its type, source, line and text as thrown.
TEST_F(RunLoop, AnErrorOfACommandEndsTheRunAndIsThrownOn) {
    RecordingGroup& g = Make(".PST a = 5\nあ\n.DOF\n");
    int end_runs_at_throw = -1;
    g.hook = [&](const ScriptStateNode& n) {
        if (n.m_nKind == MESSAGE) throw MakeException(u"sound", 9, kExceptionError, u"no device");
    };
    try {
        g.Run(-1);
        ADD_FAILURE() << "returned";
    } catch (const ExceptionHandle& e) {
        end_runs_at_throw = g.end_runs;
        EXPECT_EQ(e.type, kExceptionError);
        EXPECT_EQ(e.source_view(), u"sound");
        EXPECT_EQ(e.line, 9);
        EXPECT_EQ(e.message_view(), u"no device");
    }
    EXPECT_EQ(end_runs_at_throw, 1) << "the run ended in order before the error left it";
    EXPECT_EQ(g.trace, (std::vector<std::string>{"PST=[A,5]", "MESSAGE[あ]"}));
    EXPECT_EQ(Var(u"A"), 5) << "the variables keep what the commands set";
    EXPECT_EQ(SavedVariables.size(), 0u);
    EXPECT_EQ(debug_.text(), u"") << "the game reports it, not the run loop";
}

// A run whose commands run frames: the frame step over a window, its input
// and its scene.
class RunLoopFrames : public nesu::test::FrameTest {
protected:
    // This fixture does not derive from ScriptTest, so it clears the script globals itself, before
    // the test and again for the tests that follow.
    RunLoopFrames() { ResetScriptGlobals(); }
    ~RunLoopFrames() override { ResetScriptGlobals(); }
};

TEST_F(RunLoopFrames, AMenuJumpInAFrameOfTheRunEndsIt) {
    RecordingGroup g;
    CompileText(g, Sjis("あ\n.DOF\n"));
    ClearScriptVariables();
    const struct {
        int request;
        int result;
    } cases[] = {{JUMP_TITLE, RUN_TITLE}, {JUMP_LOAD, RUN_LOAD}, {JUMP_REWIND, RUN_REWIND}};
    for (const auto& c : cases) {
        g.trace.clear();
        g.hook = [&](const ScriptStateNode& n) {
            if (n.m_nKind != MESSAGE) return;
            // The request becomes an exception inside WaitFrame, is caught by Run and is used up
            // there: JumpRequest must be JUMP_NONE again for the next case.
            JumpRequest = c.request;
            WaitFrame();
        };
        EXPECT_EQ(g.Run(-1), c.result) << c.request;
        EXPECT_EQ(g.trace, std::vector<std::string>{"MESSAGE[あ]"});
        EXPECT_EQ(JumpRequest, JUMP_NONE);
    }
    // Outside the run no handler is in force: the request waits.
    JumpRequest = JUMP_TITLE;
    WaitFrame();
    EXPECT_EQ(JumpRequest, JUMP_TITLE);
    JumpRequest = JUMP_NONE;
}

// A ScriptError2 takes another way out than an ExceptionHandle: it is reported to the debug
// output, turned into an error exception under the script's file name, and the end-of-run step is
// not reached.
TEST_F(RunLoop, ScriptErrorLeavesAsAnErrorException) {
    RecordingGroup& g = Make("あ\n");
    g.m_strFileName = u"scr/a01.txt";
    g.hook = [](const ScriptStateNode&) { throw ScriptError2(77, u"bad %s", u"thing"); };
    try {
        g.Run(-1);
        ADD_FAILURE() << "returned";
    } catch (const ExceptionHandle& e) {
        EXPECT_EQ(e.type, 0);
        EXPECT_EQ(e.line, 77);  // the game's own error keeps its line
        EXPECT_EQ(e.source_view(), u"scr/a01.txt");
        EXPECT_EQ(e.message_view(), u"bad thing");
    }
    EXPECT_EQ(debug_.text(), u"scr/a01.txt(77): Runtime Error: bad thing\n");
    EXPECT_EQ(g.end_runs, 0);
}

// Lines count from 2 for the first source line. An RJP group must have exactly three members and
// is blamed on its first, and a jump to a label without a page break before it is blamed on the
// jump.
TEST_F(RunLoop, RuntimeErrorsCarryTheCommandsLine) {
    const struct {
        std::string source;
        int page;
        std::string message;
        int line;
    } cases[] = {
        {".DOF\n.JMP nowhere\n", -1, "ラベルが見つかりません。[NOWHERE]", 3},
        {".PJP 1 = 1 gone\n", -1, "ラベルが見つかりません。[GONE]", 2},
        {".IVG 3\n", -1, "ラベルが見つかりません。[]", 2},  // no tables loaded
        {".RJP a\n.RJP b\n.DOF\n", -1, "RJP: ジャンプ先を３つ指定してください。", 2},
        {".RJP a\n.RJP b\n.RJP c\n.RJP d\n", -1, "RJP: ジャンプ先を３つ指定してください。", 2},
        {".RJP x\n.RJP y\n.RJP z\n\n.LAB y\n", -1, "ラベルが見つかりません。[X]", 2},
        {".PST a = b\n", -1, "数値を指定してください。", 2},
        {".DOF\n.JMP x\n.LAB x\n", -1, "ラベルの直前にページ区切りがありません", 3},  // the jump's line
        {".LAB x\n.JMP x\n", -1, "ラベルの直前にページ区切りがありません", 3},
        {"あ\n\nい\n", 5, "再開できるページが見つかりません", 5},  // the page stands in the line
        {"あ\n\nい\n", -2, "再開できるページが見つかりません", -2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        Reset();
        debug_.clear();
        RecordingGroup g;
        CompileText(g, Sjis(c.source));
        ClearScriptVariables();
        // A draw of 0 picks the first target, so the x, y, z case fails on the missing X and not
        // on the label y that exists.
        g.m_pRandom = [] { return 0; };
        try {
            g.Run(c.page);
            ADD_FAILURE() << "returned";
        } catch (const ExceptionHandle& e) {
            EXPECT_EQ(ToUtf8(e.message_view()), c.message);
            EXPECT_EQ(e.line, c.line);
            EXPECT_EQ(e.source_view(), u"test.txt");
        }
        EXPECT_EQ(ToUtf8(debug_.text()),
                  "test.txt(" + std::to_string(c.line) + "): Runtime Error: " + c.message + "\n");
    }
}

// A is made with value 0 before the value is read, so the failed command leaves it behind. Naming
// B as the value does not create it.
TEST_F(RunLoop, PstCreatesItsVariableBeforeRejectingTheValue) {
    RecordingGroup& g = Make(".PST a = b\n");
    EXPECT_THROW(g.Run(-1), ExceptionHandle);
    EXPECT_EQ(Var(u"A"), 0);
    EXPECT_FALSE(Has(u"B"));
}

// From the second node only B and C are left, though the script has three in a row. Execute is
// called without Run, so the ScriptError2 arrives as thrown, with the node's own line.
TEST_F(RunLoop, RjpCountsTheRunFromTheNodeItStartsAt) {
    RecordingGroup& g = Make(".DOF\n.RJP a\n.RJP b\n.RJP c\n");
    ScriptStateNode* second = g.GetFirst()->GetNext()->GetNext();
    ASSERT_EQ(Describe(*second), "RJP[B] L4");
    try {
        second->Execute();
        ADD_FAILURE() << "jumped";
    } catch (const ScriptError2& e) {
        EXPECT_EQ(e.line, 4);
        EXPECT_EQ(ToUtf8(e.message_view()), "RJP: ジャンプ先を３つ指定してください。");
    }
}

// Each label has an empty line before it because a jump needs a page break there. One and two jump
// to the end, three runs into it, so HIT ends as the number of the branch taken.
const char kRandomScript[] =
    ".RJP one\n.RJP two\n.RJP three\n"
    "\n.LAB one\n.PST hit = 1\n.JMP end\n"
    "\n.LAB two\n.PST hit = 2\n.JMP end\n"
    "\n.LAB three\n.PST hit = 3\n"
    "\n.LAB end\n";

int g_next_random = 0;

TEST_F(RunLoop, RjpTakesTheDrawModuloThree) {
    RecordingGroup& g = Make(kRandomScript);
    g.m_pRandom = [] { return g_next_random; };
    // The branch is the draw modulo three, plus one: 5 leaves 2 and gives 3, and 32767 leaves 1
    // and gives 2.
    for (auto [draw, hit] : {std::pair{0, 1}, {1, 2}, {2, 3}, {5, 3}, {32767, 2}}) {
        g_next_random = draw;
        g.Run(-1);
        EXPECT_EQ(Var(u"HIT"), hit) << draw;
    }
    // The program's own generator: 41, 18467, 6334 give 2, 2, 1.
    g.m_pRandom = &LockedRand;
    SetLockedRandStateForTesting(1);
    std::vector<int> hits;
    for (int i = 0; i < 3; ++i) {
        g.Run(-1);
        hits.push_back(Var(u"HIT"));
    }
    EXPECT_EQ(hits, (std::vector<int>{3, 3, 2}));
    // ... and it weighs the three alike.
    int counts[4] = {};
    for (int i = 0; i < 3000; ++i) {
        g.Run(-1);
        ++counts[Var(u"HIT")];
    }
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(counts[k], 1000, 100) << k;
    SetLockedRandStateForTesting(1);
}

// A page number counts the breaks before it, and a resume begins just behind that break: page 2
// starts at う, with no PAGE in the trace before it.
TEST_F(RunLoop, ResumeFromAPage) {
    RecordingGroup& g = Make("あ\n\nい\n\nう\n");
    g.m_bResumed = 1;
    const struct {
        int page;
        std::vector<std::string> trace;
        int current_page;
    } cases[] = {
        {2, {"MESSAGE[う]", "RETURN"}, 2},
        {1, {"MESSAGE[い]", "PAGE #2", "MESSAGE[う]", "RETURN"}, 2},
        // A save made before the first page break holds page 0: it resumes
        // at the start.
        {0, {"MESSAGE[あ]", "PAGE #1", "MESSAGE[い]", "PAGE #2", "MESSAGE[う]", "RETURN"}, 2},
    };
    for (const auto& c : cases) {
        g.trace.clear();
        // 99 is a page no case uses. The hook reads the page at the first command, which shows
        // that Run sets it before a command runs.
        CurrentPage = 99;
        int seen_at_start = -1;
        g.hook = [&](const ScriptStateNode&) {
            if (seen_at_start < 0) seen_at_start = CurrentPage;
        };
        EXPECT_EQ(g.Run(c.page), 0);
        EXPECT_EQ(seen_at_start, c.page) << c.page;
        EXPECT_EQ(g.trace, c.trace) << c.page;
        EXPECT_EQ(CurrentPage, c.current_page);
    }
}

TEST_F(RunLoop, FreshStartBeginsAtTheFirstNode) {
    RecordingGroup& g = Make("\n\nあ\n");
    CurrentPage = 5;
    // The hook runs before the page break does its own work, so the page is still 0 there. The two
    // empty lines make a single break.
    g.hook = [](const ScriptStateNode& n) {
        if (n.m_nKind == PAGE) {
            EXPECT_EQ(CurrentPage, 0);  // Prepare reset it
        }
    };
    EXPECT_EQ(g.Run(-1), 0);
    EXPECT_EQ(g.trace, (std::vector<std::string>{"PAGE #1", "MESSAGE[あ]", "RETURN"}));
    // The empty script ends at once.
    RecordingGroup empty;
    CompileText(empty, "");
    EXPECT_EQ(empty.Run(-1), 0);
    EXPECT_EQ(empty.trace, (std::vector<std::string>{"RETURN"}));
}

TEST_F(RunLoop, ReplayModeMasksPstAndPjpOnly) {
    const std::string script =
        ".PST a = 5\n.PJP 0 = 0 jumped\n.RSP r\n.RST s\n.RSX u\n.IVG 0\n.JMP nowhere\n"
        "\n.LAB jumped\n.END\n"
        "\n.LAB judged\n.END\n";
    std::string iv;
    for (int i = 0; i < kIVJumpEntries; ++i) iv += "JUDGED\n";
    for (int replay : {1, 0}) {
        SCOPED_TRACE(replay);
        Reset();
        RecordingGroup g;
        LoadIV(g, iv);
        CompileText(g, Sjis(script));
        ClearScriptVariables();
        for (auto [name, value] : {std::pair{u"r", 3}, {u"s1", 4}, {u"t1", 5}, {u"u1", 6}}) {
            ScriptVariables.Set(name, value);
        }
        SceneReplayMode = replay;
        g.Run(-1);
        // In replay PST and PJP are passed but do nothing, so the run falls through the resets to
        // .IVG, whose jump keeps it from .JMP nowhere; reaching that would throw.
        if (replay) {
            EXPECT_FALSE(Has(u"A"));
            EXPECT_EQ(g.trace, (std::vector<std::string>{"PST=[A,5]", "PJP=[0,0,JUMPED]", "RSP[R]", "RST[S]",
                                                         "RSX[U]", "IVG[0]", "PAGE #2", "LAB[JUDGED]", "END",
                                                         "RETURN"}));
            EXPECT_EQ(Var(u"R"), 0);
            EXPECT_EQ(Var(u"S1"), 0);
            // RST S reaches S1 only. T1 was cleared by RSX U, which zeroes the names that do not
            // begin with U and so spares U1.
            EXPECT_EQ(Var(u"T1"), 0);
            EXPECT_EQ(Var(u"U1"), 6);
        } else {
            EXPECT_EQ(Var(u"A"), 5);
            // The PJP jump is taken and skips the resets, so R keeps its 3. The run does not stop
            // at .END but goes on into the next page.
            EXPECT_EQ(g.trace, (std::vector<std::string>{"PST=[A,5]", "PJP=[0,0,JUMPED]", "PAGE #1",
                                                         "LAB[JUMPED]", "END", "PAGE #2", "LAB[JUDGED]",
                                                         "END", "RETURN"}));
            EXPECT_EQ(Var(u"R"), 3);
        }
    }
}

TEST_F(RunLoop, VariableCommands) {
    RecordingGroup& g = Make(
        ".PST big = 2147483647\n.PST big + 1\n.PST neg - 1\n.PST wrap = 4294967295\n.PST twice = 2\n"
        ".PST twice + 3\n.RSP gone\n.RST a\n");
    ScriptVariables.Set(u"a1", 1);
    ScriptVariables.Set(u"A2", 2);
    ScriptVariables.Set(u"b1", 3);
    ScriptVariables.Set(u"gone", 4);
    g.Run(-1);
    // 2147483647 + 1 wraps to the lowest value, and 4294967295 is -1 in 32 bits. NEG did not
    // exist, so its - 1 counts from 0.
    EXPECT_EQ(Var(u"BIG"), INT32_MIN);
    EXPECT_EQ(Var(u"NEG"), -1);
    EXPECT_EQ(Var(u"WRAP"), -1);
    EXPECT_EQ(Var(u"TWICE"), 5);
    EXPECT_EQ(Var(u"GONE"), 0);
    EXPECT_EQ(Var(u"a1"), 0);
    EXPECT_EQ(Var(u"a2"), 0);
    EXPECT_EQ(Var(u"b1"), 3);
    // RSX zeroes every variable whose initial differs.
    RecordingGroup rsx;
    CompileText(rsx, ".RSX b\n");
    ScriptVariables.Set(u"A2", 2);
    rsx.Run(-1);
    EXPECT_EQ(Var(u"A2"), 0);
    EXPECT_EQ(Var(u"NEG"), 0);
    EXPECT_EQ(Var(u"BIG"), INT32_MIN);
    EXPECT_EQ(Var(u"b1"), 3);
}

// With m at -1, an unsigned comparison would turn the results of m < 0 and m > 0 round. A name
// that does not exist reads as 0 and is not created by the reading.
TEST_F(RunLoop, PjpComparesSigned) {
    const struct {
        const char* line;
        bool jumps;
    } cases[] = {
        {".PJP m < 0 yes", true},  {".PJP m > 0 yes", false}, {".PJP m = m yes", true},
        {".PJP 3 > 2 yes", true},  {".PJP 2 > 3 yes", false}, {".PJP none = 0 yes", true},
        {".PJP none < 0 yes", false},
    };
    for (const auto& c : cases) {
        Reset();
        RecordingGroup g;
        CompileText(g, std::string(c.line) + "\n.PST went = 0\n.JMP out\n\n.LAB yes\n.PST went = 1\n\n.LAB out\n");
        ClearScriptVariables();
        ScriptVariables.Set(u"m", -1);
        g.Run(-1);
        EXPECT_EQ(Var(u"WENT"), c.jumps ? 1 : 0) << c.line;
        EXPECT_FALSE(Has(u"NONE"));
    }
}

// The trace names only the first command of a run of CLM: い and う are consumed with あ. DOF breaks
// the run, so え gets a step of its own.
TEST_F(RunLoop, ClmRunIsPassedInOneStep) {
    RecordingGroup& g = Make(".CLM あ\n.CLM い\n.CLM う\n.DOF\n.CLM え\n");
    g.Run(-1);
    EXPECT_EQ(g.trace, (std::vector<std::string>{"CLM[あ]", "DOF", "CLM[え]", "RETURN"}));
}

// Prepare gives 0 when it records a script and 1 when the script is known. Folder, extension and
// letter case are dropped, with either slash, so both names are one entry.
TEST_F(RunLoop, PrepareRecordsTheScriptOnce) {
    ScriptStateGroup g;
    g.m_strFileName = u"scr/prepare_probe.txt";
    EXPECT_EQ(g.Prepare(), 0);
    EXPECT_EQ(g.Prepare(), 1);
    g.m_strFileName = u"other\\PREPARE_PROBE.dat";
    EXPECT_EQ(g.Prepare(), 1);
    EXPECT_TRUE(ScriptFileHistory.Find(u"prepare_probe"));
}

// The history is a global that this test does not clear, so the first 0 holds only while no
// earlier test has recorded the same name.
TEST(History, PicturesAreRecordedByBareName) {
    EXPECT_EQ(RecordPictureHistory(u"bg/HIST_BG01.png"), 0);
    EXPECT_EQ(RecordPictureHistory(u"hist_bg01.bmp"), 1);
    EXPECT_TRUE(PictureHistory.Find(u"HIST_BG01"));
    FILEHISTGROUP local;
    EXPECT_EQ(local.AddUnique(u"a"), 0);
    EXPECT_EQ(local.AddUnique(u"A"), 1);
    EXPECT_EQ(local.count, 1);
    EXPECT_FALSE(local.Find(u"b"));
}

}  // namespace
}  // namespace nesu::TextScript::test
