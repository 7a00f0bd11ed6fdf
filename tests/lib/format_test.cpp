/*
 * Checks the UTF-16 printf family by comparing finished strings. Most cases sit in one table of
 * calls and expected results, covering conversions, flags, narrow text and mismatched arguments.
 * The second test covers fixed buffers, where output is cut to fit and the return value counts the
 * units stored.
 */
#include "lib/format.h"

#include <gtest/gtest.h>

#include <string>

namespace nesu {
namespace {

// The CP932 literal is split before "b" because a hex escape would otherwise swallow that letter
// as another digit. In the %hd case 65537 keeps its low 16 bits and prints 1. A %n prints nothing
// but uses up its argument, so the %d after it receives 5.
TEST(Format, WidePrintfConversions) {
    int x = 0;
    struct Case {
        std::u16string got, want;
    } cases[] = {
        {Format(u"%s(%d): Compile Error: %s\n", u"main.txt", 12, u"syntax error"),
         u"main.txt(12): Compile Error: syntax error\n"},
        {Format(u"[%hs]", "\x82\xA0" "b"), u"[\u3042b]"},  // narrow text is CP932
        {Format(u"[%S]", "ab"), u"[ab]"},
        {Format(u"[%ls|%ws]", u"w", u"v"), u"[w|v]"},
        {Format(u"%c%c", u'\u3042', 'z'), u"\u3042z"},
        {Format(u"%5d|%-5d|%05d|%+d", 42, 42, -42, 7), u"   42|42   |-0042|+7"},
        {Format(u"%u %x %X %#x %o", 4294967295u, 255, 255, 255, 8), u"4294967295 ff FF 0xff 10"},
        {Format(u"%d", -1), u"-1"},
        {Format(u"%d", 4294967295u), u"-1"},  // an int conversion wraps to 32 bits
        {Format(u"%X", -1), u"FFFFFFFF"},
        {Format(u"%I64d %lld", int64_t(1) << 40, int64_t(-5)), u"1099511627776 -5"},
        {Format(u"%hd", 65537), u"1"},
        {Format(u"%.3d|%.0d|%8.3s|", 7, 0, u"abcdef"), u"007||     abc|"},
        {Format(u"%*d|%-*d|", 4, 1, 3, 2), u"   1|2  |"},
        {Format(u"%p", nullptr), u"0000000000000000"},
        {Format(u"%p", reinterpret_cast<void*>(0xABC)), u"0000000000000ABC"},
        {Format(u"100%%"), u"100%"},
        {Format(u"%.2f|%g", 3.14159, 0.5), u"3.14|0.5"},
        {Format(u"%s", static_cast<const char16_t*>(nullptr)), u"(null)"},
        {Format(u"%hs", static_cast<const char*>(nullptr)), u"(null)"},
        {Format(u"%s", std::u16string(u"str")), u"str"},
        {Format(u"%hs", std::string("narrow")), u"narrow"},
        // Wrong or missing arguments never read garbage.
        {Format(u"%s", 12), u"12"},
        {Format(u"%d %d", 1), u"1 "},
        {Format(u"%n%d", &x, 5), u"5"},
        {Format(u"%q"), u"%q"},
        {Format(u"end%"), u"end"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Format, TruncatesToTheBufferAndTerminates) {
    char16_t buf[8];
    // The filler is not zero, so a terminator found later must have been written by FormatTo.
    for (auto& u : buf) u = u'#';
    // The full text has 12 units. Eight fit with the terminator, so seven are kept, and the result
    // is 7 and not 12.
    EXPECT_EQ(FormatTo(buf, 8, u"%s-%d", u"abcdef", 12345), 7u);
    EXPECT_EQ(std::u16string(buf), u"abcdef-");

    char16_t one[1] = {u'#'};
    // The single unit goes to the terminator, so no text is stored.
    EXPECT_EQ(FormatTo(one, 1, u"abc"), 0u);
    EXPECT_EQ(one[0], 0);
    EXPECT_EQ(FormatTo(static_cast<char16_t*>(nullptr), 0, u"abc"), 0u);

    // A huge width is bounded.
    std::u16string big = Format(u"%999999d", 1);
    EXPECT_LE(big.size(), 4096u);

    char16_t fs[16];
    // The full text has 18 units; a 16-unit buffer keeps the first 15, which ends just before the
    // quote.
    EXPECT_EQ(FormatString(fs, 16, u"File not found '%s'", u"x"), 15);
    EXPECT_EQ(std::u16string(fs), u"File not found ");
}

}  // namespace
}  // namespace nesu
