// The IV jump and judge tables: loading "iv.txt" and choosing where IVG
// continues.
#include <gtest/gtest.h>

#include <memory>

#include "script/textscript/iv_tables.h"
#include "script/textscript/script_state.h"
#include "tests/textscript/script_test_support.h"

namespace nesu::TextScript::test {
namespace {

// Twenty jump lines J0 .. J19 (or the lines given), then the judge blocks.
std::string IvText(const std::string& blocks, std::vector<std::string> jumps = {}) {
    std::string text;
    for (int i = 0; i < kIVJumpEntries; ++i) {
        text += i < static_cast<int>(jumps.size()) ? jumps[i] : "J" + std::to_string(i) + " rest";
        text += "\n";
    }
    return text + blocks;
}

// A script with a page and a label for YES, NO, OTHER and J0 .. J19.
std::string LabelScript() {
    std::string s;
    for (const char* l : {"YES", "NO", "OTHER"}) s += std::string("\n.LAB ") + l + "\n";
    for (int i = 0; i < kIVJumpEntries; ++i) s += "\n.LAB J" + std::to_string(i) + "\n";
    return s;
}

class IvTables : public ScriptTest {
protected:
    IvTables() : g_(std::make_unique<ScriptStateGroup>()) {}
    // A fresh group with these tables and the label script.
    void Load(const std::string& iv_utf8) {
        g_ = std::make_unique<ScriptStateGroup>();
        LoadIV(*g_, Sjis(MixLineEnds(iv_utf8)));
        CompileText(*g_, LabelScript());
        ClearScriptVariables();
    }
    // The label IVG n continues at, or the error text.
    std::string Where(int n) {
        try {
            ScriptStateNode* page = g_->EvalJudgeTable(n);
            return ToUtf8(page->GetNext()->ArgView(0));
        } catch (const ScriptError2& e) {
            EXPECT_EQ(e.line, 0);
            return ToUtf8(e.message_view());
        }
    }
    const IVJUMPTABLENODE& Jump(int i) const { return *g_->m_jumpTable.GetAtTyped(i); }
    std::unique_ptr<ScriptStateGroup> g_;
};

TEST_F(IvTables, JumpLinesAreTheFirstTwentyLines) {
    Load(IvText("", {"  first  the rest // comment", "// only a comment", "", "x_y@1\tz"}));
    ASSERT_EQ(g_->m_jumpTable.count, kIVJumpEntries);
    EXPECT_EQ(Jump(0).name, u"FIRST");
    EXPECT_EQ(Jump(0).rest, u"the rest ");
    EXPECT_EQ(Jump(1).name, u"");
    EXPECT_EQ(Jump(2).name, u"");
    EXPECT_EQ(Jump(3).name, u"X_Y@1");
    EXPECT_EQ(Jump(3).rest, u"z");
    EXPECT_EQ(Jump(19).name, u"J19");
    EXPECT_EQ(g_->m_judgeTable.count, 0);
}

TEST_F(IvTables, ShortTextGivesEmptyEntries) {
    LoadIV(*g_, "A\nB");
    ASSERT_EQ(g_->m_jumpTable.count, kIVJumpEntries);
    EXPECT_EQ(Jump(1).name, u"B");
    for (int i = 2; i < kIVJumpEntries; ++i) EXPECT_EQ(Jump(i).name, u"") << i;
    EXPECT_EQ(g_->m_judgeTable.count, 0);
    // A text that begins with 0 but is shorter than the header is empty.
    ScriptStateGroup h;
    LoadIV(h, std::string("\0A\n", 3));
    EXPECT_EQ(h.m_jumpTable.GetAtTyped(0)->name, u"");
}

TEST_F(IvTables, JudgeBlocksAreReadWhole) {
    std::string ten_conditions;
    for (int i = 0; i < 10; ++i) ten_conditions += "v" + std::to_string(i) + " >= " + std::to_string(i) + "\n";
    Load(IvText("\n// between blocks\n#12 ignored\n\n  yes junk\na == 1 junk\n\nb <> c\n"
                "#3\nNO\n# 4\nOTHER\n#5\nYES\n" + ten_conditions));
    ASSERT_EQ(g_->m_judgeTable.count, 4);
    const IVJUDGETABLENODE* b = g_->m_judgeTable.GetAtTyped(0);
    EXPECT_EQ(b->number, 12);
    EXPECT_EQ(b->label, u"YES");
    ASSERT_EQ(b->count, 2);
    EXPECT_EQ(b->conditions[0].left, u"A");
    EXPECT_EQ(b->conditions[0].op, '=');
    EXPECT_EQ(b->conditions[0].right, u"1");
    EXPECT_EQ(b->conditions[1].op, '!');
    EXPECT_EQ(b->conditions[1].right, u"C");
    EXPECT_EQ(g_->m_judgeTable.GetAtTyped(1)->count, 0);
    EXPECT_EQ(g_->m_judgeTable.GetAtTyped(2)->number, 0);  // a space after '#'
    EXPECT_EQ(g_->m_judgeTable.GetAtTyped(3)->count, 10);  // more than 8 conditions are kept
}

struct OperatorCase {
    const char* condition;
    int a;  // value of A and of X
    bool holds;
};

TEST_F(IvTables, OperatorTable) {
    const OperatorCase cases[] = {
        {"A == 1", 1, true},   {"A == 1", 2, false},  {"A <> 1", 2, true},  {"A <> 1", 1, false},
        {"A << 5", 4, true},   {"A << 5", 5, false},  {"A >> 5", 6, true},  {"A >> 5", 5, false},
        {"A <= 5", 5, true},   {"A <= 5", 6, false},  {"A >= 5", 5, true},  {"A >= 5", 4, false},
        {"A << 0", -1, true},  // signed
        {"A =x 3", 3, true},   // any second character after '='
        {"A => 3", 3, true},   {"A => 3", 4, false},
        {"X =10", 0, true},    // '=' takes the 1 as its second character: X == 0
        {"X =10", 10, false},
        {"A != 3", 3, false},  {"A != 3", 4, false},  // no operator: never holds
        {"A <5 5", 5, false},  {"A >< 5", 1, false},
        {"Q == 0", 9, true},   // a missing variable is 0
        {"Q == 1", 9, false},
        {"10 >> A", 5, true},  {"1A == 27", 0, true},  // numbers as GetArgValue reads them
        {"A\n ==\n 7", 7, true},                        // operands on following lines
        {"A == 1 // comment", 1, true},
    };
    for (const OperatorCase& c : cases) {
        Load(IvText(std::string("#0\nYES\n") + c.condition + "\n", {"NO"}));
        ScriptVariables.Set(u"A", c.a);
        ScriptVariables.Set(u"X", c.a);
        EXPECT_EQ(Where(0), c.holds ? "YES" : "NO") << c.condition << " with A=X=" << c.a;
    }
}

TEST_F(IvTables, FirstMatchingBlockThenTheJumpEntry) {
    Load(IvText("#1\nYES\nA == 1\nB == 1\n#1\nNO\nA == 1\n#1\nOTHER\n#2\nOTHER\n"
                "#7\nNOSUCH\n#8\nYES\nA == 1\nv1 >= 0\nv2 >= 0\nv3 >= 0\nv4 >= 0\nv5 >= 0\nv6 >= 0\nv7 >= 0\nv8 == 1\n"));
    const struct {
        int a, b, v8, n;
        std::string where;
    } cases[] = {
        {1, 1, 0, 1, "YES"},    // all conditions of the first block hold
        {1, 0, 0, 1, "NO"},     // the first fails, the second holds
        {0, 0, 0, 1, "OTHER"},  // a block without conditions always holds
        {0, 0, 0, 2, "OTHER"},
        {0, 0, 0, 3, "J3"},     // no block numbered 3: the fourth jump line
        {0, 0, 0, -1, "J19"},   // negative numbers count from the end
        {0, 0, 0, -20, "J0"},
        {0, 0, 0, 7, "ラベルが見つかりません。[NOSUCH]"},
        {1, 0, 0, 8, "J8"},     // the ninth condition decides
        {1, 0, 1, 8, "YES"},
        {0, 0, 0, 20, "ラベルが見つかりません。[]"},  // no jump entry 20
        {0, 0, 0, -21, "ラベルが見つかりません。[]"},
    };
    for (const auto& c : cases) {
        ScriptVariables.Set(u"A", c.a);
        ScriptVariables.Set(u"B", c.b);
        ScriptVariables.Set(u"V8", c.v8);
        EXPECT_EQ(Where(c.n), c.where) << "IVG " << c.n;
    }
}

TEST_F(IvTables, EmptyLabelOfACommentLine) {
    Load(IvText("", {"J0", "// nothing"}));
    EXPECT_EQ(Where(1), "ラベルが見つかりません。[]");
    EXPECT_EQ(Where(0), "J0");
}

TEST_F(IvTables, FormatErrorsCarryTheReaderLine) {
    const struct {
        std::string blocks;
        int line;
    } cases[] = {
        {"x\n", 21},
        {"\n\n  \n  y\n", 24},
        {"// c\n   #1\n", 22},  // after a comment line the blanks are not skipped
        {"#1\n" + std::string(1100, 'L') + "\n", 22},  // a word longer than the token buffer
    };
    for (const auto& c : cases) {
        ScriptStateGroup g;
        debug_.clear();
        try {
            LoadIV(g, IvText(c.blocks));
            ADD_FAILURE() << c.blocks;
        } catch (const ExceptionHandle& e) {
            EXPECT_EQ(ToUtf8(e.message_view()), "書式が違います");
            EXPECT_EQ(e.line, c.line) << c.blocks;
            EXPECT_EQ(e.type, 0);
            EXPECT_EQ(g.m_lastError2.line, c.line);
            EXPECT_EQ(ToUtf8(debug_.text()), "iv.txt(" + std::to_string(c.line) + "): Compile Error: 書式が違います\n");
        }
    }
}

TEST_F(IvTables, PrepareDeclaresTheOperands) {
    Load(IvText("#1\nYES\nfoo == 3\n12 << bar\n#2\nNO\nfoo >> baz\n"));
    ScriptVariables.Set(u"baz", 6);
    g_->Prepare();
    EXPECT_EQ(Var(u"FOO"), 0);
    EXPECT_EQ(Var(u"BAR"), 0);
    EXPECT_EQ(Var(u"BAZ"), 6);
    EXPECT_FALSE(Has(u"3"));
    EXPECT_FALSE(Has(u"12"));
    EXPECT_EQ(ScriptVariables.size(), 3u);
    // A resumed group does not declare.
    ClearScriptVariables();
    g_->m_bResumed = 1;
    g_->Prepare();
    EXPECT_EQ(ScriptVariables.size(), 0u);
}

}  // namespace
}  // namespace nesu::TextScript::test
