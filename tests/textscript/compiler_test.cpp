// The reader, the lexer and the parser: source text in, nodes out.
#include <gtest/gtest.h>

#include "script/textscript/lexer.h"
#include "script/textscript/script_state.h"
#include "tests/textscript/script_test_support.h"

namespace nesu::TextScript::test {
namespace {

// Feeds raw bytes straight to the group's character reader, without lexer or parser. Start may be
// called again within a test to read another text with the same group.
class Reader : public ScriptTest {
protected:
    void Start(const std::string& text) {
        text_ = text;
        g_.StartReading(Bytes(text_), text_.size());
    }
    std::string text_;
    ScriptStateGroup g_;
};

TEST_F(Reader, LineEndsReadAsOneLfAndCountLines) {
    Start("a\nb\r\nc\rd");
    std::string got;
    std::vector<int> lines;
    for (int c; (c = g_.GetChar()) != 0;) {
        got.push_back(static_cast<char>(c));
        lines.push_back(g_.m_nLine);
    }
    EXPECT_EQ(got, "a\nb\nc\nd");
    EXPECT_EQ(lines, (std::vector<int>{1, 2, 2, 3, 3, 4, 4}));
}

TEST_F(Reader, PushBackIsLastInFirstOutAndUncountsLineEnds) {
    Start("xy");
    EXPECT_EQ(g_.GetChar(), 'x');
    // Pushing back an LF takes one off the count even though none was read here, so 1 becomes 0;
    // reading it again restores 1. A caller can thus look past a line end without shifting later
    // line numbers.
    g_.UngetChar('\n');
    EXPECT_EQ(g_.m_nLine, 0);
    g_.UngetChar('q');
    EXPECT_EQ(g_.GetChar(), 'q');
    EXPECT_EQ(g_.GetChar(), '\n');
    EXPECT_EQ(g_.m_nLine, 1);
    EXPECT_EQ(g_.GetChar(), 'y');
}

TEST_F(Reader, StaysAtTheEndOnceItReadsTheZeroByte) {
    Start(std::string("a\0b", 3));
    EXPECT_EQ(g_.GetChar(), 'a');
    // The zero byte is not consumed: the position stays on it, one past the a, and the b behind it
    // is never reached although the given length covers it.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(g_.GetChar(), 0);
    EXPECT_EQ(g_.m_pReadPos, g_.m_pText + 1);
    // The given length ends the text as well; a CR at the very end still
    // reads as one line end.
    Start("z\r");
    EXPECT_EQ(g_.GetChar(), 'z');
    EXPECT_EQ(g_.GetChar(), '\n');
    EXPECT_EQ(g_.GetChar(), 0);
    EXPECT_EQ(g_.m_nLine, 2);
}

TEST_F(Reader, HeaderRule) {
    // A first byte of 0 marks a text with a 128-byte header. Reading then starts at byte 128, so
    // the H at 5 is not seen.
    std::string with_header(128, '\0');
    with_header[5] = 'H';
    with_header += "ab";
    Start(with_header);
    EXPECT_EQ(g_.GetChar(), 'a');
    // A text that starts with 0 but is shorter than the header is empty.
    Start(std::string("\0xyz", 4));
    EXPECT_EQ(g_.GetChar(), 0);
    Start(std::string(127, '\0') + "");
    EXPECT_EQ(g_.GetChar(), 0);
}

TEST_F(Reader, CommentsSkipToTheLineEnd) {
    // A single slash is an ordinary character. The comment stops before its LF, so the LF is still
    // returned and counted: two line ends bring the count to 3.
    Start("a/b//c d\n//\ne");
    std::string got;
    for (int c; (c = g_.GetCharSkipComment()) != 0;) got.push_back(static_cast<char>(c));
    EXPECT_EQ(got, "a/b\n\ne");
    EXPECT_EQ(g_.m_nLine, 3);
}

TEST_F(Reader, WordsAndDigitsStopAtTheFirstOtherByte) {
    Start("Ab_9@x-12z");
    char16_t buf[ScriptStateGroup::kTokenCapacity];
    EXPECT_TRUE(g_.ReadWordToken(buf));
    EXPECT_EQ(std::u16string(buf), u"Ab_9@x");
    EXPECT_EQ(g_.GetChar(), '-');
    EXPECT_TRUE(g_.ReadNumberToken(buf));
    EXPECT_EQ(std::u16string(buf), u"12");
    EXPECT_EQ(g_.GetChar(), 'z');
    // A run longer than the buffer is read whole, reported and cut.
    Start(std::string(1023, 'w') + " " + std::string(1024, 'v') + ".");
    EXPECT_TRUE(g_.ReadWordToken(buf));
    EXPECT_EQ(StrLen16(buf), 1023u);
    g_.SkipBlanks();
    EXPECT_FALSE(g_.ReadWordToken(buf));
    EXPECT_EQ(StrLen16(buf), 1023u);
    EXPECT_EQ(g_.GetChar(), '.');
}

// --- source -> nodes -------------------------------------------------------

struct NodesCase {
    // Becomes the end of the test's name, so it must be unique in its table and made of letters
    // and digits.
    const char* name;
    std::string source;  // UTF-8
    std::vector<std::string> nodes;
};
void PrintTo(const NodesCase& c, std::ostream* os) { *os << c.name; }

class Nodes : public ScriptTest, public ::testing::WithParamInterface<NodesCase> {};

TEST_P(Nodes, CompileTo) {
    const NodesCase& c = GetParam();
    // The nodes, line numbers included, must not depend on the kind of line end, so the source is
    // compiled a second time after MixLineEnds, into a fresh group.
    for (const std::string& text : {Sjis(c.source), Sjis(MixLineEnds(c.source))}) {
        ScriptStateGroup g;
        EXPECT_EQ(CompileText(g, text), 0);
        EXPECT_EQ(DescribeAll(g), c.nodes);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Compiler, Nodes,
    ::testing::Values(
        NodesCase{"Empty", "", {"RETURN L1"}},
        NodesCase{"JoinedMessageLines", "あいう\nえお\n", {"MESSAGE[あいう\nえお] L3", "RETURN L3"}},
        NodesCase{"BlankLineSplitsMessages", "あ\n\nい\n",
                  {"MESSAGE[あ] L2", "PAGE L3 #1", "MESSAGE[い] L4", "RETURN L4"}},
        NodesCase{"IndentedLineEndsTheRun", "あ\n い\n", {"MESSAGE[あ] L2", "MESSAGE[い] L3", "RETURN L3"}},
        NodesCase{"SharpLineInsideAMessage", "あ\n＃い\n", {"MESSAGE[あ\n＃い] L3", "RETURN L3"}},
        NodesCase{"MessageWithoutLineEnd", ".GRP a\nあ\nい", {"GRP[A] L2", "MESSAGE[あ\nい] L3", "RETURN L3"}},
        NodesCase{"ChoiceContinues", ".SEL 1 はい\nいいえ\n.sel 2 ん\n",
                  {"SEL[1,はい\nいいえ] L3", "SEL[2,ん] L4", "RETURN L4"}},
        NodesCase{"WordsAreUpperCased", ".grp bg01\n.GrP a_b c@d\n@kazu01\n",
                  {"GRP[BG01] L2", "GRP[A_B,C@D] L3", "VOI[KAZU01] L4", "RETURN L4"}},
        NodesCase{"NumberEndsAtALetter", ".GRP 12AB\n", {"GRP[12,AB] L2", "RETURN L2"}},
        NodesCase{"DotBeforeANonLetterIsDropped", ".JMP .5\n", {"JMP[5] L2", "RETURN L2"}},
        NodesCase{"Operators", ".PST a - 3\n.PST b=1\n.PJP a<b c\n.PJP 1 > b c\n",
                  {"PST-[A,3] L2", "PST=[B,1] L3", "PJP<[A,B,C] L4", "PJP>[1,B,C] L5", "RETURN L5"}},
        NodesCase{"CommentLineIsABlankLine", ".GRP a // trailing\n// note\n.GRP b\n",
                  {"GRP[A] L2", "PAGE L3 #1", "GRP[B] L4", "RETURN L4"}},
        NodesCase{"ThreeAndFourSlashes", "/// three\n.TOF\n//// four\n.TOF\n",
                  {"PAGE L2 #1", "TOF L3", "PAGE L4 #2", "TOF L5", "RETURN L5"}},
        NodesCase{"RunOfBlanksIsOnePage", ".DOF\n\n  \t\n＃ note\n//\n////x\n.DOF\n",
                  {"DOF L2", "PAGE L7 #1", "DOF L8", "RETURN L8"}},
        NodesCase{"PageWaitsForTheNextToken", ".DOF\n\nあ\nい\n",
                  {"DOF L2", "PAGE L4 #1", "MESSAGE[あ\nい] L5", "RETURN L5"}},
        NodesCase{"LeadingAndTrailingBlanks", "\n\n.LAB x\n\n",
                  {"PAGE L3 #1", "LAB[X] L4", "PAGE L5 #2", "RETURN L5"}},
        NodesCase{"BlanksAndTabsAroundArguments", "\t.CHR  \ta\t\n", {"CHR[A] L2", "RETURN L2"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Every source form of a command, one per line; each node records the line
// after its own.
TEST_F(ScriptTest, EverySourceFormGivesItsKind) {
    const std::vector<std::pair<std::string, std::string>> forms = {
        {".SEL 1 はい", "SEL[1,はい]"}, {".RMS あ", "RMS[あ]"}, {".CLM い", "CLM[い]"},
        {".GRP a", "GRP[A]"}, {".GRP a b", "GRP[A,B]"}, {".CHR c", "CHR[C]"}, {".CHL c", "CHL[C]"},
        {".LGR g", "LGR[G]"}, {".WAV w", "WAV[W]"}, {".VOI v", "VOI[V]"}, {"@v2", "VOI[V2]"},
        {".S1A x", "S1A[X]"}, {".S1B x", "S1B[X]"}, {".S1M", "S1M"}, {".S2A x", "S2A[X]"},
        {".S2B x", "S2B[X]"}, {".S2M", "S2M"}, {".FLS f", "FLS[F]"}, {".JMP l", "JMP[L]"},
        {".RJP l", "RJP[L]"}, {".PJP a = b l", "PJP=[A,B,L]"}, {".PJP a < 1 l", "PJP<[A,1,L]"},
        {".PJP a > b l", "PJP>[A,B,L]"}, {".PST v = 1", "PST=[V,1]"}, {".PST v + 2", "PST+[V,2]"},
        {".PST v - 3", "PST-[V,3]"}, {".RSP r", "RSP[R]"}, {".RST r", "RST[R]"}, {".RSX r", "RSX[R]"},
        {".SFS s", "SFS[S]"}, {".DGR d", "DGR[D]"}, {".DON o", "DON[O]"}, {".DOF", "DOF"},
        {".TOF", "TOF"}, {".IVG 3", "IVG[3]"}, {".SSL 1", "SSL[1]"}, {".END e", "END[E]"},
        {".END1 e", "END1[E]"}, {".END2 e", "END2[E]"}, {".END", "END"}, {".END1", "END1"},
        {".END2", "END2"}, {".SED", "SED"}, {".LAB l", "LAB[L]"}, {"あ", "MESSAGE[あ]"}};
    std::string source;
    std::vector<std::string> expected;
    // Form i stands on line i + 1 and its node is made after the LF, hence i + 2. RETURN is made
    // without a further line end and shares the last form's number.
    for (size_t i = 0; i < forms.size(); ++i) {
        source += forms[i].first + "\n";
        expected.push_back(forms[i].second + " L" + std::to_string(i + 2));
    }
    expected.push_back("RETURN L" + std::to_string(forms.size() + 1));
    ScriptStateGroup g;
    CompileText(g, Sjis(source));
    EXPECT_EQ(DescribeAll(g), expected);
    // The variable operands of PST, PJP, RSP and DON are declared with 0;
    // numbers, labels and the RST initial are not.
    for (std::u16string_view name : {u"A", u"B", u"V", u"R", u"O"}) EXPECT_EQ(Var(name), 0) << ToUtf8(name);
    for (std::u16string_view name : {u"1", u"L", u"C", u"E"}) EXPECT_FALSE(Has(name)) << ToUtf8(name);
}

TEST_F(ScriptTest, DeclarationKeepsAnExistingValue) {
    // Compiling only declares: .PST A = 1 is not run, so the 7 stays. The single entry shows that
    // a and A name the same variable.
    ScriptVariables.Set(u"a", 7);
    ScriptStateGroup g;
    CompileText(g, ".PST A = 1\n.RSP a\n");
    EXPECT_EQ(Var(u"A"), 7);
    EXPECT_EQ(ScriptVariables.size(), 1u);
}

TEST_F(ScriptTest, HeaderTextIsReadFromByte128) {
    std::string header(128, '\0');
    header[1] = '.';  // never read
    ScriptStateGroup g;
    CompileText(g, header + Sjis("あ\n"));
    EXPECT_EQ(DescribeAll(g), (std::vector<std::string>{"MESSAGE[あ] L2", "RETURN L2"}));
    // Shorter than the header: the empty script.
    ScriptStateGroup short_one;
    CompileText(short_one, std::string("\0.JMP x\n", 8));
    EXPECT_EQ(DescribeAll(short_one), (std::vector<std::string>{"RETURN L1"}));
}

TEST_F(ScriptTest, TextEndsAtTheFirstZeroByte) {
    ScriptStateGroup g;
    // The explicit length 11 keeps the zero and what follows in the string; a plain literal would
    // stop there and test nothing.
    CompileText(g, std::string(".DOF\n\0.TOF\n", 11));
    EXPECT_EQ(DescribeAll(g), (std::vector<std::string>{"DOF L2", "RETURN L2"}));
}

TEST_F(ScriptTest, LineNumbersAreNotCutTo16Bits) {
    // In 16 bits 70001 would wrap to 4465.
    std::string source(70000, '\n');
    source += ".DOF\n";
    ScriptStateGroup g;
    CompileText(g, source);
    EXPECT_EQ(DescribeAll(g), (std::vector<std::string>{"PAGE L70001 #1", "DOF L70002", "RETURN L70002"}));
}

TEST_F(ScriptTest, LexerSeesKeywordsAndCharacters) {
    // The lower-case keyword matches, and an operator comes back as its own character code. The ＃
    // and //// tokens take the rest of their line into m_TokenBuffer but leave the LF for a
    // TOKEN_NL of its own. After the end the lexer keeps returning TOKEN_END.
    std::string text = Sjis(".s2m = @ ＃rest\n////rest2\n");
    ScriptStateGroup g;
    g.StartReading(Bytes(text), text.size());
    TokenValue v;
    EXPECT_EQ(yylex(&v, g), TOKEN_S2M);
    EXPECT_EQ(yylex(&v, g), '=');
    EXPECT_EQ(yylex(&v, g), TOKEN_AT);
    EXPECT_EQ(yylex(&v, g), TOKEN_SHARP);
    EXPECT_EQ(std::u16string(g.m_TokenBuffer), u"rest");
    EXPECT_EQ(yylex(&v, g), TOKEN_NL);
    EXPECT_EQ(yylex(&v, g), TOKEN_SLASH4);
    EXPECT_EQ(std::u16string(g.m_TokenBuffer), u"rest2");
    EXPECT_EQ(yylex(&v, g), TOKEN_NL);
    EXPECT_EQ(yylex(&v, g), TOKEN_END);
    EXPECT_EQ(yylex(&v, g), TOKEN_END);
    // An over-long rest of a line is dropped instead of overflowing.
    std::string long_line = Sjis("＃") + std::string(3000, 'x') + "\n";
    g.StartReading(Bytes(long_line), long_line.size());
    EXPECT_EQ(yylex(&v, g), TOKEN_SHARP);
    EXPECT_EQ(g.m_TokenBuffer[0], 0);
    EXPECT_EQ(yylex(&v, g), TOKEN_NL);
}

// --- compile errors ----------------------------------------------------------

struct ErrorCase {
    const char* name;
    std::string source;  // UTF-8
    std::string message;
    int line;
    std::vector<std::string> nodes_left;  // nodes made before the error
};
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class CompileErrors : public ScriptTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(CompileErrors, RaiseAtTheirLine) {
    const ErrorCase& c = GetParam();
    ScriptStateGroup g;
    try {
        CompileText(g, Sjis(c.source), u"scr/a01.txt");
        ADD_FAILURE() << "compiled";
    } catch (const ExceptionHandle& e) {
        EXPECT_EQ(ToUtf8(e.message_view()), c.message);
        EXPECT_EQ(e.line, c.line);
        EXPECT_EQ(e.type, 0);
        EXPECT_EQ(e.source_view(), u"scr/a01.txt");
    }
    // Nodes made before the error stay in the group; no RETURN is added.
    EXPECT_EQ(DescribeAll(g), c.nodes_left);
    // The lexer's error is reported with its line, the parser's with -1.
    const bool lexer = c.message == "コマンド名が違います。";
    const std::string trace = lexer ? "scr/a01.txt(" + std::to_string(c.line) + "): Compile Error: " + c.message + "\n"
                                    : "scr/a01.txt(-1): " + c.message + "\n";
    EXPECT_EQ(ToUtf8(debug_.text()), trace);
    if (lexer) {
        EXPECT_EQ(g.m_lastError2.line, c.line);
        EXPECT_EQ(ToUtf8(g.m_lastError2.message_view()), c.message);
    }
}

// One more than the 1023 characters that fit the token buffer.
const std::string kLongWord(1024, 'W');

INSTANTIATE_TEST_SUITE_P(
    Compiler, CompileErrors,
    ::testing::Values(
        ErrorCase{"UnknownKeyword", ".GRP a\n.XYZ b\n", "コマンド名が違います。", 2, {"GRP[A] L2"}},
        ErrorCase{"OverlongKeyword", "." + kLongWord + "\n", "コマンド名が違います。", 1, {}},
        ErrorCase{"UnknownKeywordAfterBlanks", "\n\n.xyz\n", "コマンド名が違います。", 3, {}},
        ErrorCase{"AsciiMessageLine", "abc\n", "syntax error", 1, {}},
        ErrorCase{"PageIsMadeBeforeTheBadToken", "\n\nabc\n", "syntax error", 3, {"PAGE L3"}},
        ErrorCase{"MissingArgument", ".JMP\n", "syntax error", 2, {}},
        ErrorCase{"CommandWithoutLineEnd", ".DOF\n.JMP a", "syntax error", 2, {"DOF L2"}},
        ErrorCase{"AsciiChoiceText", ".SEL 1 abc\n", "syntax error", 1, {}},
        ErrorCase{"ExtraArgument", ".GRP a b c\n", "syntax error", 1, {}},
        ErrorCase{"BadOperator", ".PST a < 3\n", "syntax error", 1, {}},
        ErrorCase{"StrayCharacter", "=\n", "syntax error", 1, {}},
        ErrorCase{"SharpLineWithoutLineEnd", "＃x", "syntax error", 1, {}},
        ErrorCase{"OverlongWord", ".JMP " + kLongWord + "\n", "syntax error", 1, {}},
        ErrorCase{"OverlongNumber", ".IVG " + std::string(1500, '7') + "\n", "syntax error", 1, {}},
        ErrorCase{"RstNeedsOneCharacter", ".DOF\n.RST ab\n", "変数名は１文字にして下さい", 3, {"DOF L2"}},
        ErrorCase{"RsxNeedsOneCharacter", ".RSX ab\n", "変数名は１文字にして下さい", 2, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScriptTest, WordOfExactlyTheBufferFits) {
    ScriptStateGroup g;
    CompileText(g, ".JMP " + std::string(1023, 'w') + "\n");
    EXPECT_EQ(StrLen16(g.GetFirst()->GetArgText(0)), 1023u);
}

TEST_F(ScriptTest, FindLabelTakesThePageBeforeTheFirstLabel) {
    ScriptStateGroup g;
    // The pages fall on L4 and L6. The search ignores case and returns the PAGE before the first
    // Twice, not the label itself.
    CompileText(g, ".LAB first\n.DOF\n\n.lab Twice\n\n.LAB twice\n.LAB nopage\n");
    ScriptStateNode* found = g.FindLabel(u"TWICE");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(Describe(*found), "PAGE L4 #1");
    EXPECT_EQ(g.FindLabel(u"missing"), nullptr);
    // The label first has nothing before it, nopage has another label there. Compiling accepts
    // both; the search throws, with the label's own line, while an unknown label only gives null.
    for (std::u16string_view label : {u"first", u"NOPAGE"}) {
        try {
            g.FindLabel(label);
            ADD_FAILURE() << ToUtf8(label);
        } catch (const ScriptError2& e) {
            EXPECT_EQ(ToUtf8(e.message_view()), "ラベルの直前にページ区切りがありません");
            EXPECT_EQ(e.line, label == u"first" ? 2 : 8);
        }
    }
}

TEST_F(ScriptTest, FindLabelFollowsChangesOfTheList) {
    ScriptStateGroup g;
    CompileText(g, "\n.LAB a\n\n.LAB b\n\n.LAB a\n");
    ScriptStateNode* first_a = g.FindLabel(u"a");
    ASSERT_NE(first_a, nullptr);
    EXPECT_EQ(first_a->m_nLine, 2);
    EXPECT_EQ(g.FindLabel(u"c"), nullptr);
    // A label appended after the search is found too.
    auto* page = new ScriptStateNode(50);
    page->m_nKind = PAGE;
    g.Append(page);
    auto* c = new ScriptStateNode(51);
    c->m_nKind = LAB;
    // Upper case, as the parser stores words; the search for c must still match.
    c->AddArg(ExprNode::Create(1, u"C"));
    g.Append(c);
    EXPECT_EQ(g.FindLabel(u"c"), page);
    // Deleting the first A leaves the second one.
    delete first_a->GetNext();
    ScriptStateNode* second_a = g.FindLabel(u"A");
    ASSERT_NE(second_a, nullptr);
    EXPECT_EQ(second_a->m_nLine, 6);
    delete c;
    EXPECT_EQ(g.FindLabel(u"c"), nullptr);
}

TEST_F(ScriptTest, FindLabelForgetsALabelRemovedDeletedAndReplaced) {
    ScriptStateGroup g;
    CompileText(g, "\n.LAB a\n\n.LAB b\n\n.LAB c\n");
    ASSERT_NE(g.FindLabel(u"b"), nullptr);  // the index is made
    // After the swap below these three values are the same, yet label B is gone. An index that
    // trusted them alone would still lead to the deleted node.
    const int count = g.count;
    const DoubleListNode* first = g.first;
    const DoubleListNode* last = g.last;
    // Take label B out of the list and delete it, then put another node in
    // its place: count, first and last node are as they were.
    ScriptStateNode* b = g.FindLabel(u"b")->GetNext();
    ASSERT_EQ(Describe(*b), "LAB[B] L5");
    ScriptStateNode* after = b->GetNext();
    ASSERT_EQ(g.Remove(b), b);
    delete b;
    auto* stand_in = new ScriptStateNode(99);
    stand_in->m_nKind = DOF;
    g.InsertBefore(after, stand_in);
    ASSERT_EQ(g.count, count);
    ASSERT_EQ(g.first, first);
    ASSERT_EQ(g.last, last);
    EXPECT_EQ(g.FindLabel(u"b"), nullptr);
    ScriptStateNode* c = g.FindLabel(u"c");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Describe(*c->GetNext()), "LAB[C] L7");
    // A label put in place of another one is found under its own name.
    ScriptStateNode* a = g.FindLabel(u"a")->GetNext();
    ScriptStateNode* before_a = a->GetPrev();
    g.Remove(a);
    delete a;
    auto* d = new ScriptStateNode(98);
    d->m_nKind = LAB;
    d->AddArg(ExprNode::Create(1, u"D"));
    // With a removed, the node after before_a is the next PAGE, so inserting before it puts d
    // straight behind before_a.
    g.InsertBefore(before_a->GetNext(), d);
    EXPECT_EQ(g.FindLabel(u"a"), nullptr);
    EXPECT_EQ(g.FindLabel(u"d"), before_a);
}

}  // namespace
}  // namespace nesu::TextScript::test
