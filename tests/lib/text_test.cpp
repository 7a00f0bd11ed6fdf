/*
 * Pins down the conversions between CP932, UTF-8 and UTF-16, together with ASCII case folding,
 * surrogate handling, display width and bounded copying. Bytes that cannot be decoded turn into
 * the replacement character, while text that CP932 cannot hold turns into a question mark. The
 * tests share no state, so they can run in any order.
 */
#include "lib/text.h"

#include <gtest/gtest.h>

#include "tests/support/u16.h"

namespace nesu {
namespace {

// The strings carry their own length, which lets a case contain NUL bytes. name only labels a
// failure.
struct Cp932Case {
    const char* name;
    std::string bytes;
    std::u16string expected;
};

// A lead byte claims the byte after it even when the two form no character, and the pair gives a
// single replacement: 81 0A 78 becomes one replacement and x, with the line feed swallowed.
TEST(Cp932, DecodesByTheLeadByteRule) {
    const char16_t R = kReplacementChar;
    const Cp932Case cases[] = {
        {"wave dash", "\x81\x60", u"\uFF5E"},
        {"full-width backslash", "\x81\x5F", u"\uFF3C"},
        {"full-width minus", "\x81\x7C", u"\uFF0D"},
        {"circled one (NEC row 13)", "\x87\x40", u"\u2460"},
        {"half-width katakana", "\xB1", u"\uFF71"},
        {"ascii with backslash and tilde", "a\\~", u"a\\~"},
        {"single 0x80", "\x80", std::u16string(1, R)},
        {"single 0xA0", "\xA0", std::u16string(1, R)},
        {"single 0xFD", "\xFD", std::u16string(1, R)},
        {"bad pair keeps the following <", "\x85\x40<", std::u16string(1, R) + u"<"},
        {"lead byte takes a control byte as its pair", "\x81\x0Ax", std::u16string(1, R) + u"x"},
        {"lead byte at the very end", std::string("ab\x81"), std::u16string(u"ab") + R},
        {"NUL bytes are converted", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        {"hiragana", "\x82\xA0\x82\xA2", u"\u3042\u3044"},
        {"empty", "", u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Cp932ToUtf16(c.bytes), c.expected) << c.name;
    }
}

TEST(Cp932, LongRunsWithScatteredBadBytes) {
    std::string bytes;
    std::u16string expected;
    for (int i = 0; i < 1000; ++i) {
        bytes += "\x82\xA0x";  // あx
        expected += u"\u3042x";
        // True for 0, 97 and so on up to 970, so 11 bad bytes are scattered over the run. Each one
        // comes after an x, where no lead byte can claim it.
        if (i % 97 == 0) {
            bytes += "\xFD";
            expected += kReplacementChar;
        }
    }
    EXPECT_EQ(Cp932ToUtf16(bytes), expected);
}

TEST(Cp932, EncodesAndUnmappableBecomesQuestionMark) {
    // The literal is split because a hex escape takes as many hex digits as follow; joined, \xA0A
    // would be read as one escape.
    EXPECT_EQ(Utf16ToCp932(u"\u3042A\uFF71"), "\x82\xA0" "A\xB1");
    // The surrogate pair is one character and gives one question mark, not two.
    EXPECT_EQ(Utf16ToCp932(u"\U0001F600x"), "?x");
    EXPECT_EQ(Utf16ToCp932(std::u16string(1, char16_t(0xD800)) + u"x"), "?x");
    // 81 60 decodes to U+FF5E, which must encode back to the same two bytes.
    std::string round = "\x82\xA0\x88\x9F\x81\x60 abc \xB1";
    EXPECT_EQ(Utf16ToCp932(Cp932ToUtf16(round)), round);
}

TEST(Cp932, AsciiIsTheSameAloneAndAmongOtherText) {
    // All 128 codes, backslash and tilde among them, alone and with a kana
    // that makes the converter take the text.
    std::string ascii;
    std::u16string wide;
    // Code 0 is among them, so a conversion that stopped at NUL would lose everything.
    for (int c = 0; c < 128; ++c) {
        ascii.push_back(static_cast<char>(c));
        wide.push_back(static_cast<char16_t>(c));
    }
    EXPECT_EQ(Cp932ToUtf16(ascii), wide);
    EXPECT_EQ(Utf16ToCp932(wide), ascii);
    EXPECT_EQ(Cp932ToUtf16(ascii + "\x82\xA0"), wide + u"\u3042");
    EXPECT_EQ(Utf16ToCp932(wide + u"\u3042"), ascii + "\x82\xA0");
}

TEST(Utf8, RoundTripAndInvalidInput) {
    // One character each of one, two, three and four bytes; the last becomes a surrogate pair in
    // UTF-16.
    EXPECT_EQ(Utf8ToUtf16("a\xC3\xA9\xE3\x81\x82\xF0\x9F\x98\x80"), u"a\u00E9\u3042\U0001F600");
    EXPECT_EQ(Utf16ToUtf8(u"a\u00E9\u3042\U0001F600"), "a\xC3\xA9\xE3\x81\x82\xF0\x9F\x98\x80");
    // A whole malformed sequence gives one replacement, not one for each byte: ED A0 80 becomes a
    // single U+FFFD.
    struct {
        const char* bytes;
        std::u16string expected;
    } bad[] = {
        {"\xFF", u"\uFFFD"},
        {"a\xC3", u"a\uFFFD"},
        {"\xC0\xAF", u"\uFFFD"},  // overlong: C0 is never valid; its continuation goes with it
        {"\xE0\x80\xAF", u"\uFFFD"},             // overlong three-byte form
        {"\xED\xA0\x80", u"\uFFFD"},             // encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD"},         // past U+10FFFF
    };
    for (const auto& b : bad) {
        EXPECT_EQ(Utf8ToUtf16(b.bytes), b.expected) << b.bytes;
        EXPECT_FALSE(IsValidUtf8(b.bytes));
    }
    // EF BF BD is U+FFFD properly encoded, so validity cannot be judged by looking for that
    // character in the decoded text.
    EXPECT_TRUE(IsValidUtf8("plain \xE3\x81\x82 \xEF\xBF\xBD"));
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD");
}

TEST(AnsiToWide, FollowsTheCodePageServiceContract) {
    char16_t buf[8];
    EXPECT_EQ(AnsiToWide(nullptr, 0, "\x82\xA0" "a", 3), 2);  // size asked
    EXPECT_EQ(AnsiToWide(buf, 8, "\x82\xA0" "a", 3), 2);
    EXPECT_EQ(buf[0], u'\u3042');
    EXPECT_EQ(buf[1], u'a');
    EXPECT_EQ(AnsiToWide(buf, 8, "ab", -1), 3);  // terminator converted and counted
    EXPECT_EQ(buf[2], 0);
    // Two units are needed and one is offered. The result 0 also comes back for empty input, so a
    // caller must tell the two apart by the length it passed.
    EXPECT_EQ(AnsiToWide(buf, 1, "ab", 2), 0);  // too small: failure
    EXPECT_EQ(AnsiToWide(buf, 8, "", 0), 0);
}

TEST(CaseFolding, OnlyAsciiLettersFold) {
    EXPECT_TRUE(EqualsNoCase(u"Label_a1", u"LABEL_A1"));
    EXPECT_FALSE(EqualsNoCase(u"\uFF41", u"\uFF21"));  // full-width a / A stay apart
    EXPECT_FALSE(EqualsNoCase(u"\u00E9", u"\u00C9"));
    // Without folding, a (0x61) would sort after A (0x41) and the result would be positive.
    EXPECT_LT(CompareNoCase(u"abc", u"ABD"), 0);
    EXPECT_LT(CompareNoCase(u"ab", u"ABC"), 0);
    EXPECT_GT(CompareNoCase("b", "A"), 0);
    std::u16string s = u"mixed\u3042Case";
    ToUpperAsciiInPlace(s);
    EXPECT_EQ(s, u"MIXED\u3042CASE");
}

TEST(Utf16, EncodeAndDecode) {
    char16_t out[2];
    // 0x1F600 less 0x10000 is 0xF600: its upper ten bits, 0x3D, are added to 0xD800 and its lower
    // ten, 0x200, to 0xDC00.
    EXPECT_EQ(EncodeUtf16(out, 0x1F600), 2);
    EXPECT_EQ(out[0], 0xD83D);
    EXPECT_EQ(out[1], 0xDE00);
    EXPECT_EQ(EncodeUtf16(out, 0xFF61), 1);
    EXPECT_EQ(out[0], 0xFF61);

    uint32_t cp = 0;
    const char16_t pair[] = {0xD83D, 0xDE00, 0};
    // A length of -1 means terminated text. The returned pointer stands just past the units
    // consumed.
    EXPECT_EQ(DecodeUtf16(pair, -1, &cp), pair + 2);
    EXPECT_EQ(cp, 0x1F600u);
    EXPECT_EQ(DecodeUtf16(pair, 1, &cp), pair + 1);  // room for one unit: the surrogate itself
    EXPECT_EQ(cp, 0xD83Du);
    EXPECT_EQ(DecodeUtf16(pair, 0, &cp), nullptr);
    const char16_t a[] = {u'a', 0};
    EXPECT_EQ(DecodeUtf16(a, 0, nullptr), nullptr);
    // A high surrogate before the terminator is not paired with it.
    const char16_t lone[] = {0xD800, 0};
    EXPECT_EQ(DecodeUtf16(lone, -1, &cp), lone + 1);
    EXPECT_EQ(cp, 0xD800u);
    const char16_t before_letter[] = {0xD800, u'x', 0};
    EXPECT_EQ(DecodeUtf16(before_letter, -1, &cp), before_letter + 1);
    // A lone low surrogate is an ordinary unit.
    const char16_t low[] = {0xDC00, 0};
    EXPECT_EQ(DecodeUtf16(low, -1, &cp), low + 1);
    EXPECT_EQ(cp, 0xDC00u);
}

TEST(DisplayWidth, CountsHalfWidthCells) {
    // The full-width letter takes two cells and the ASCII letter one.
    EXPECT_EQ(GetDisplayWidth(u"\uFF21a"), 3);
    EXPECT_EQ(GetDisplayWidth(u"\uFF71"), 1);
    EXPECT_EQ(GetDisplayWidth(u""), 0);
    EXPECT_EQ(GetDisplayWidth(u"\u00FFx"), 2);
    EXPECT_EQ(GetDisplayWidth(u"\U0001F600"), 2);  // a pair is one code point
    const char16_t lone[] = {0xD800, 0};
    // A surrogate without its partner still counts as two cells.
    EXPECT_EQ(GetDisplayWidth(lone), 2);
    EXPECT_EQ(GetDisplayWidth(static_cast<const char16_t*>(nullptr)), 0);
}

TEST(CopyString, CutsAndTerminates) {
    char16_t buf[4];
    // Room for four units holds three characters and the terminator; the count returned leaves the
    // terminator out.
    EXPECT_EQ(CopyString(buf, 4, u"abcdef"), 3u);
    EXPECT_EQ(std::u16string(buf), u"abc");
    EXPECT_EQ(CopyString(buf, 0, u"x"), 0u);
}

}  // namespace
}  // namespace nesu
