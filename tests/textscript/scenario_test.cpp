// A whole scenario from its files: labels, a loop on a variable, a random
// jump, the IV judgement and the end.
#include <gtest/gtest.h>

#include "script/frame/script_exception.h"
#include "tests/textscript/script_test_support.h"

namespace nesu::TextScript::test {
namespace {

int g_draw = 0;

class Scenario : public ScriptTest {
protected:
    // Loads and compiles the scenario as the game does, and ends the run
    // at END as the game's ending does (back to the title).
    void Load(RecordingGroup& g) {
        LoadIV(g, MixLineEnds(ReadScenarioFile("iv.txt")));
        CompileText(g, MixLineEnds(ReadScenarioFile("scenario.txt")), u"scenario.txt");
        ClearScriptVariables();
        g.m_pRandom = [] { return g_draw; };
        g.hook = [](const ScriptStateNode& n) {
            if (n.m_nKind == END) throw ScriptException(SCRIPTEX_TITLE);
        };
    }
};

const std::vector<std::string> kLoop = {"PAGE #1", "LAB[LOOP]", "PST+[COUNT,1]", "VOI[KAZU01]", "MESSAGE[数えています。]",
                                        "PJP<[COUNT,3,LOOP]"};

std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST_F(Scenario, CompilesToItsNodes) {
    RecordingGroup g;
    Load(g);
    const std::vector<std::string> nodes = DescribeAll(g);
    ASSERT_EQ(nodes.size(), 35u);
    EXPECT_EQ(nodes[0], "GRP[BG01] L2");
    EXPECT_EQ(nodes[1], "MESSAGE[はじめまして。\nよろしく。] L4");
    EXPECT_EQ(nodes[2], "PAGE L5 #1");
    EXPECT_EQ(nodes[7], "PJP<[COUNT,3,LOOP] L10");
    EXPECT_EQ(nodes[8], "PAGE L11 #2");
    EXPECT_EQ(nodes[11], "RJP[ROUTE_C] L14");
    EXPECT_EQ(nodes[30], "PAGE L33 #8");
    EXPECT_EQ(nodes[33], "END L36");
    EXPECT_EQ(nodes[34], "RETURN L36");
}

TEST_F(Scenario, GoodEnding) {
    RecordingGroup g;
    Load(g);
    g_draw = 2;  // route C
    EXPECT_EQ(g.Run(-1), 1);  // back to the title
    EXPECT_EQ(g.trace, Concat({{"GRP[BG01]", "MESSAGE[はじめまして。\nよろしく。]"},
                               kLoop,
                               kLoop,
                               kLoop,
                               {"PAGE #2", "RJP[ROUTE_A]", "PAGE #5", "LAB[ROUTE_C]", "PST+[LOVE,3]", "PAGE #6",
                                "LAB[JUDGE]", "IVG[1]", "PAGE #7", "LAB[GOOD]", "MESSAGE[よい終わり。]", "END[GOOD]"}}));
    EXPECT_EQ(Var(u"COUNT"), 3);
    EXPECT_EQ(Var(u"LOVE"), 3);
    EXPECT_EQ(SavedVariables.Find(kVariableInteger, u"love")->value, 3);
    EXPECT_EQ(CurrentPage, 7);
    EXPECT_EQ(Describe(*g.m_pCurrentNode), "END[GOOD] L32");
    EXPECT_EQ(debug_.text(), u"");
}

TEST_F(Scenario, OrdinaryEndingFromTheJumpTable) {
    RecordingGroup g;
    Load(g);
    g_draw = 3;  // route A
    EXPECT_EQ(g.Run(-1), 1);
    const std::vector<std::string> tail(g.trace.end() - 10, g.trace.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"LAB[ROUTE_A]", "PST+[LOVE,1]", "JMP[JUDGE]", "PAGE #6", "LAB[JUDGE]",
                                              "IVG[1]", "PAGE #8", "LAB[NORMAL]", "MESSAGE[ふつうの終わり。]", "END"}));
    EXPECT_EQ(Var(u"LOVE"), 1);
}

TEST_F(Scenario, ResumesFromASavedPage) {
    RecordingGroup g;
    Load(g);
    g_draw = 1;  // route B
    g.m_bResumed = 1;
    ScriptVariables.Set(u"COUNT", 3);
    ScriptVariables.Set(u"LOVE", 1);
    EXPECT_EQ(g.Run(2), 1);
    EXPECT_EQ(g.trace.front(), "RJP[ROUTE_A]");
    EXPECT_EQ(Var(u"LOVE"), 3);  // route B adds 2: the judgement holds
    EXPECT_EQ(g.trace.back(), "END[GOOD]");
}

}  // namespace
}  // namespace nesu::TextScript::test
