/*
 * Tests the XML reader at three levels: the CP932 character source, the parser that reports events
 * to callbacks, and the node tree that XML::Parse builds. Dump turns a tree into a short string,
 * so a whole parse can be compared in one step, with NULL standing for a parse that gave no tree.
 * The tests hold the returned root in a unique_ptr, and the pointers they take to inner nodes are
 * good only while that root lives.
 */
#include "lib/xml/node.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lib/text.h"
#include "tests/support/u16.h"

namespace nesu {
namespace {

using test::Sjis;
using test::U;

// A compact picture of a tree: name[attr=value,...]{child|child}, text
// nodes in quotes with LF as \n.
std::string Dump(const XML::Node* n) {
    if (!n) return "NULL";
    if (n->kind == XML::kTextNode) {
        std::string t = Utf16ToUtf8(n->text);
        std::string out = "\"";
        // Only LF is written as an escape. A CR goes out unchanged, which is how the case with a
        // lone CR can see it.
        for (char c : t) out += c == '\n' ? std::string("\\n") : std::string(1, c);
        return out + "\"";
    }
    std::string out = Utf16ToUtf8(n->name);
    if (!n->attributes.empty()) {
        out += "[";
        for (size_t i = 0; i < n->attributes.size(); ++i) {
            if (i) out += ",";
            out += Utf16ToUtf8(n->attributes[i].first) + "=" + Utf16ToUtf8(n->attributes[i].second);
        }
        out += "]";
    }
    out += "{";
    for (size_t i = 0; i < n->children.size(); ++i) {
        if (i) out += "|";
        // Every tree that is dumped has its parent links checked on the way. This is an EXPECT
        // because the ASSERT macros return without a value and cannot be used in a function that
        // returns a string.
        EXPECT_EQ(n->children[i]->parent, n);
        out += Dump(n->children[i]);
    }
    return out + "}";
}

std::string ParseDump(const std::string& cp932, uint32_t flags = XML::kTrimText) {
    // The size is passed along with the bytes, so a NUL inside the text reaches the parser instead
    // of ending the string here.
    std::unique_ptr<XML::Node> root(XML::Parse(cp932.data(), static_cast<uint32_t>(cp932.size()), flags));
    return Dump(root.get());
}

// End tags are matched by depth and not by name: in <r><a></b></r> the odd tag simply closes a,
// while <r><a></r> leaves one element open and fails. One end tag too many fails as well.
TEST(XmlParse, EdgeCases) {
    struct Case {
        const char* what;
        // A std::string can state its length, which the case with an inner NUL needs: eight bytes
        // of markup, the NUL and three more make 12.
        std::string text;  // UTF-8, converted to CP932
        // With 1 the blanks around each line are trimmed, and with 0 they stay. An empty line is
        // dropped either way, so two line feeds in a row come out as one.
        uint32_t flags;
        const char* tree;
    } cases[] = {
        {"trimmed lines", "<r>  a  \n\n b \n</r>", 1, "r{\"a\\nb\"}"},
        {"untrimmed lines", "<r>  a  \n\n b \n</r>", 0, "r{\"  a  \\n b \\n\"}"},
        {"untrimmed text before a tag has no LF", "<r> a <x/></r>", 0, "r{\" a \"|x{}}"},
        {"CR LF is one LF", "<r>a\r\nb</r>", 1, "r{\"a\\nb\"}"},
        {"a lone CR stays", "<r>a\rb</r>", 1, "r{\"a\rb\"}"},
        {"text outside the root is dropped", "lead<r>in</r>tail", 1, "r{\"in\"}"},
        {"single and double quotes", "<r a='1' b=\"2\"/>", 1, "r[a=1,b=2]{}"},
        {"preset entities", "<r v=\"&amp;&lt;&gt;&quot;&apos;\">&lt;b&gt;</r>", 1, "r[v=&<>\"']{\"<b>\"}"},
        {"unknown entity", "<r v=\"&nope;\">&#65;</r>", 1, "r[v=?]{\"?\"}"},
        {"declared entities, also over a preset",
         "<!DOCTYPE r [\n<!ENTITY who \"world\">\n<!-- note -->\n<!ENTITY amp 'and'>\n]>\n"
         "<r v=\"&who;\">hello &who; &amp;</r>",
         1, "r[v=world]{\"hello world and\"}"},
        {"an entity built of entities", "<!DOCTYPE r [<!ENTITY a \"x\"><!ENTITY b \"&a;&a;\">]><r>&b;&b;</r>", 1,
         "r{\"xxxx\"}"},
        {"empty-element tag", "<r><e/><f></f></r>", 1, "r{e{}|f{}}"},
        {"duplicate attributes kept", "<r a=\"1\" a=\"2\"/>", 1, "r[a=1,a=2]{}"},
        {"value ends at a line break", "<r a=\"one\nb=\"two\"/>", 1, "r[a=one,b=two]{}"},
        {"odd characters between attributes are skipped", "<r a=\"1\" , ; b=\"2\">x</r>", 1, "r[a=1,b=2]{\"x\"}"},
        {"blanks inside tags", "< r  a = \"1\" ></r>", 1, "r[a=1]{}"},
        {"end tag names are not compared", "<r><a></b></r>", 1, "r{a{}}"},
        {"two top-level elements: the second wins", "<a>1</a><b>2</b>", 1, "b{\"2\"}"},
        {"comments and instructions are skipped", "<?xml version=\"1.0\"?><r><!-- c -- d -->x<?pi?></r>", 1,
         "r{\"x\"}"},
        {"CDATA keeps markup and replaces references", "<r><![CDATA[<b> ]] ]&amp;]]></r>", 1, "r{\"<b> ]] ]&\"}"},
        {"CDATA before the root is dropped", "<![CDATA[x]]><r/>", 1, "r{}"},
        {"CP932 names and text", "<名前 属性=\"値\">テキスト ｶﾅ</名前>", 1, "名前[属性=値]{\"テキスト ｶﾅ\"}"},
        {"mixed content order", "<r>a<b>c</b>d</r>", 1, "r{\"a\"|b{\"c\"}|\"d\"}"},
        {"empty text", "", 1, "NULL"},
        {"only text", "no markup", 1, "NULL"},
        {"NUL ends the text", std::string("<r>a</r>\0<x>", 12), 1, "r{\"a\"}"},
        // Syntax errors.
        {"missing end tag", "<r><a></r>", 1, "NULL"},
        {"extra end tag", "<r></r></r>", 1, "NULL"},
        {"'-' is no name character", "<my-tag/>", 1, "NULL"},
        {"'.' is no name character", "<r a.b=\"1\"/>", 1, "NULL"},
        {"blank before the end tag's '>'", "<r></r >", 1, "NULL"},
        {"attribute without '='", "<r a/>", 1, "NULL"},
        {"attribute without quote", "<r a=1/>", 1, "NULL"},
        {"'/' not followed by '>'", "<r/ >", 1, "NULL"},
        {"unclosed comment", "<r><!-- x</r>", 1, "NULL"},
        {"one dash", "<r><!-x--></r>", 1, "NULL"},
        {"unclosed CDATA", "<r><![CDATA[x]]</r>", 1, "NULL"},
        {"not CDATA", "<r><![DATA[x]]></r>", 1, "NULL"},
        {"unclosed instruction", "<r><?pi", 1, "NULL"},
        {"unsupported declaration", "<!ELEMENT r ANY><r/>", 1, "NULL"},
        {"DOCTYPE without internal subset", "<!DOCTYPE r SYSTEM \"r.dtd\"><r/>", 1, "NULL"},
        {"DOCTYPE without a name", "<!DOCTYPE [ ]><r/>", 1, "NULL"},
        {"other declaration in the subset", "<!DOCTYPE r [<!ATTLIST r a CDATA>]><r/>", 1, "NULL"},
        {"entity without a value", "<!DOCTYPE r [<!ENTITY a>]><r/>", 1, "NULL"},
        {"subset not closed by '>'", "<!DOCTYPE r [] x<r/>", 1, "NULL"},
        {"end of text inside a tag", "<r a=\"1\"", 1, "NULL"},
        {"end of text after '<'", "<r></r><", 1, "NULL"},
        {"empty start tag", "<>", 1, "NULL"},
        {"empty end tag name", "<r></></r>", 1, "NULL"},
    };
    // c.what names the failing case, since the loop itself would give every failure the same line.
    for (const Case& c : cases) EXPECT_EQ(ParseDump(Sjis(c.text), c.flags), c.tree) << c.what;
}

TEST(XmlParse, TheCharacterSourceEndsAtNulAndAtALoneLeadByte) {
    // A lead byte takes the next byte, even a NUL or '<'.
    const std::string lead_nul = std::string("<r>\x82", 4) + std::string(1, '\0') + "b</r>";
    EXPECT_EQ(ParseDump(lead_nul), "r{\"" + Utf16ToUtf8(std::u16string(1, kReplacementChar)) + "b\"}");
    // 82 pairs with the <, which leaves /r> as plain text and the element unclosed.
    EXPECT_EQ(ParseDump(std::string("<r>x\x82</r>")), "NULL");  // the pair eats the end tag's "<"
    EXPECT_EQ(ParseDump(std::string("<r/>\x82")), "r{}");       // a final lone lead byte ends the text

    // Four bytes make three characters, because 82 A0 is one pair; the fourth call returns 0 for
    // the end.
    XML::CMemoryReaderSJIS reader("a\x82\xA0\xB1", 4);
    EXPECT_EQ(reader.GetChar(), u'a');
    EXPECT_EQ(reader.GetChar(), U("あ")[0]);
    EXPECT_EQ(reader.GetChar(), U("ｱ")[0]);
    EXPECT_EQ(reader.GetChar(), 0);
    const std::string nul("a\0b", 3);
    // The length given is 3, yet reading stops at the NUL and b is never returned.
    XML::CMemoryReaderSJIS stops(nul.data(), nul.size());
    EXPECT_EQ(stops.GetChar(), u'a');
    EXPECT_EQ(stops.GetChar(), 0);
    EXPECT_EQ(stops.GetChar(), 0);  // and stays ended
}

TEST(XmlParse, EntityExpansionIsCapped) {
    // Each declaration doubles the value: 2^30 characters if unchecked.
    std::string text = "<!DOCTYPE r [<!ENTITY e0 \"xx\">";
    // Each entity refers twice to the one before it, so e0 has 2 characters, e1 has 4, e2 has 8,
    // and a short text asks for a huge expansion.
    for (int i = 1; i <= 30; ++i)
        text += "<!ENTITY e" + std::to_string(i) + " \"&e" + std::to_string(i - 1) + ";&e" + std::to_string(i - 1) +
                ";\">";
    text += "]><r>&e30;</r>";
    EXPECT_EQ(ParseDump(text), "NULL");
    // Many references to a modest value add up as well.
    std::string many = "<!DOCTYPE r [<!ENTITY big \"" + std::string(4096, 'x') + "\">]><r>";
    // 3000 references of 4096 characters each come to 12,288,000, so the cap must count the total
    // and not just the size of one value.
    for (int i = 0; i < 3000; ++i) many += "&big;";
    EXPECT_EQ(ParseDump(many + "</r>"), "NULL");
    // Below the cap all is well.
    std::string fine = "<!DOCTYPE r [<!ENTITY big \"" + std::string(4096, 'x') + "\">]><r a=\"&big;\">&big;</r>";
    // One reference in the attribute and one in the text expand to 8192 characters together, which
    // is allowed.
    std::unique_ptr<XML::Node> root(XML::Parse(fine.data(), static_cast<uint32_t>(fine.size()), 1));
    ASSERT_TRUE(root);
    EXPECT_EQ(root->GetText().size(), 4096u);
}

TEST(XmlParse, DeepTreesBuildAndFreeWithoutRecursion) {
    // Deep enough that building or freeing the tree with one call per level would risk running out
    // of stack.
    const int depth = 200000;
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<a>";
    text += "x";
    for (int i = 0; i < depth; ++i) text += "</a>";
    std::unique_ptr<XML::Node> root(XML::Parse(text.data(), static_cast<uint32_t>(text.size()), 1));
    ASSERT_TRUE(root);
    // The tree is walked with a loop because Dump calls itself for each level.
    const XML::Node* n = root.get();
    int levels = 1;
    // The innermost element has a text child, so the kind must be checked as well; without it the
    // count would come out one too high.
    while (!n->children.empty() && n->children[0]->kind == XML::kElementNode) {
        n = n->children[0];
        ++levels;
    }
    EXPECT_EQ(levels, depth);
    EXPECT_EQ(n->GetText(), u"x");
}

TEST(XmlNode, FindChildrenAttributesAndText) {
    const std::string text =
        "<layout><item name=\"a\" x=\"1\">one</item><other/><item name=\"b\">t<sub/>wo</item><Item/></layout>";
    std::unique_ptr<XML::Node> root(XML::Parse(text.data(), static_cast<uint32_t>(text.size()), 1));
    ASSERT_TRUE(root);
    EXPECT_EQ(root->parent, nullptr);
    const XML::Node* first = root->FindChild(u"item");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetText(), u"one");
    EXPECT_EQ(root->FindChild(u"ITEM"), nullptr);  // names are case-sensitive
    EXPECT_EQ(root->FindChild(u"none"), nullptr);
    // Matches are direct children with exactly this name, in document order. Item with a capital
    // is left out, so two remain.
    const std::vector<XML::Node*> items = root->FindChildren(u"item");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0], first);
    EXPECT_EQ(items[1]->GetText(), u"two");  // text children joined, elements skipped
    ASSERT_NE(first->FindAttribute(u"x"), nullptr);
    EXPECT_EQ(first->FindAttribute(u"x")->second, u"1");
    EXPECT_EQ(first->FindAttribute(u"X"), nullptr);
    // The root has only element children. The text inside them does not count as its own, so the
    // result is empty.
    EXPECT_EQ(root->GetText(), u"");
}

TEST(XmlParser, CallbacksSeeEveryEventAndCanStop) {
    struct Log {
        std::vector<std::string> events;
        std::string stop_at;
    } log;
    // Records the event first and then returns false if it is the one to stop at, so the stopping
    // event is itself the last in the log.
    auto add = [](void* user, std::string e) {
        auto* l = static_cast<Log*>(user);
        l->events.push_back(e);
        return e != l->stop_at;
    };
    // The lambdas below capture nothing, so they cannot reach the local add directly. A static
    // pointer can be used without a capture; it is set anew on each run of the test, because add
    // lives only that long.
    static decltype(add)* adder = nullptr;
    adder = &add;
    // The last callback receives comments as well as instructions, with their delimiters: the
    // comment in the text below arrives as <!--c-->.
    XML::Callbacks cb = {
        [](XML::Parser*, void* u) { return (*adder)(u, "doc"); },
        [](XML::Parser*, void* u, const std::u16string& t) { return (*adder)(u, "text:" + Utf16ToUtf8(t)); },
        [](XML::Parser*, void* u, const std::u16string& n, const XML::AttributeList& a) {
            return (*adder)(u, "start:" + Utf16ToUtf8(n) + "/" + std::to_string(a.size()));
        },
        [](XML::Parser*, void* u, const std::u16string& n) { return (*adder)(u, "end:" + Utf16ToUtf8(n)); },
        [](XML::Parser*, void* u, const std::u16string& t) { return (*adder)(u, "pi:" + Utf16ToUtf8(t)); },
    };
    const std::string text = "<?x y?><r a=\"1\"><!--c-->hi<e/></r>";
    auto run = [&](const std::string& stop) {
        // Clears what the previous run logged. The tokenizer and the reader are made anew too,
        // since a reader is used up by one parse.
        log = {};
        log.stop_at = stop;
        XML::Tokenizer tk;
        XML::CMemoryReaderSJIS in(text.data(), text.size());
        return XML::Parser().Parse(tk, &in, &cb, &log, 1);
    };
    // No event is an empty string, so this run goes through to the end and gives the full list.
    EXPECT_EQ(run(""), XML::kParseDone);
    EXPECT_EQ(log.events, (std::vector<std::string>{"doc", "pi:<?x y?>", "start:r/1", "pi:<!--c-->", "text:hi",
                                                    "start:e/0", "end:e", "end:r"}));
    // A copy, because each call of run empties log.events while the loop is going over the list.
    const std::vector<std::string> all = log.events;
    for (const std::string& stop : all) {
        // The eight events all differ, so each string stops the parse at exactly one place.
        EXPECT_EQ(run(stop), XML::kParseStopped) << stop;
        EXPECT_EQ(log.events.back(), stop);
    }

    // Null callbacks are skipped.
    XML::Callbacks none = {};
    XML::Tokenizer tk;
    XML::CMemoryReaderSJIS in(text.data(), text.size());
    // The callback table is all null and there is no user pointer, yet the parse must still run to
    // the end of the text.
    EXPECT_EQ(XML::Parser().Parse(tk, &in, &none, nullptr, 0), XML::kParseDone);
}

TEST(XmlTrimBlanks, BothEndsButNotCr) {
    struct {
        std::u16string in, out;
    } cases[] = {{u" \t\na b\n\t ", u"a b"}, {u"\rx\r", u"\rx\r"}, {u"   ", u""}, {u"", u""}, {u"x", u"x"}};
    for (auto& c : cases) {
        // TrimBlanks changes its argument in place, so it is given a copy. Text made up only of
        // blanks becomes empty, and a CR at either end stops the trimming.
        std::u16string s = c.in;
        XML::TrimBlanks(s);
        EXPECT_EQ(s, c.out);
    }
}

}  // namespace
}  // namespace nesu
