/*
 * Checks how a command line is cut into tokens, how an @file argument is replaced by the tokens in
 * that file, and how a joined line reads back. The table tests drain a CmdLine through AllArgs and
 * compare the whole list, so an extra or missing token fails as well as a wrong one. The response
 * file tests work on real files in a folder that lives for one test.
 */
#include "lib/cmdline.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "lib/text.h"
#include "tests/support/u16.h"

namespace nesu {
namespace {

using test::U;

// Null ends the list, while an empty argument is a pointer to an empty string, so "" is collected
// and does not stop the loop.
std::vector<std::u16string> AllArgs(CmdLine& cmd) {
    std::vector<std::u16string> out;
    while (const char16_t* a = cmd.NextArg()) out.emplace_back(a);
    return out;
}

std::vector<std::u16string> Split(std::u16string_view line) {
    CmdLine cmd(line);
    return AllArgs(cmd);
}

TEST(CmdLine, TokenTable) {
    // Quotes switch blank-keeping on and off inside a token and do not end it: pre"mid dle"post
    // stays one token, premid dlepost.
    struct Case {
        std::u16string line;
        std::vector<std::u16string> want;
    } cases[] = {
        {u"\"C:\\Program Files\\nesu\\nesu.exe\" -w", {u"C:\\Program Files\\nesu\\nesu.exe", u"-w"}},
        {u"   \t  ", {}},
        {u"", {}},
        {u"a\\\"b c\\d", {u"a\"b", u"c\\d"}},   // \" is a quote, \ elsewhere stays
        {u"x\"\"y", {u"xy"}},                  // two quotes add nothing
        {u"pre\"mid dle\"post", {u"premid dlepost"}},
        {u"\"unterminated run", {u"unterminated run"}},
        {u"a\tb  c ", {u"a", u"b", u"c"}},
        {u"\"\" x", {u"", u"x"}},
        {u"trail\\", {u"trail\\"}},
        {u"a\uFFFFb \"\uFFFF\" c", {u"a\uFFFFb", u"\uFFFF", u"c"}},  // U+FFFF is a character like any
    };
    for (const auto& c : cases) EXPECT_EQ(Split(c.line), c.want) << nesu::Utf16ToUtf8(c.line);
}

TEST(CmdLine, LongTokensAreCutAt255) {
    // The 45 units past the limit are dropped up to the next blank; they do not become a token of
    // their own, hence two arguments and not three.
    std::u16string line = std::u16string(300, u'x') + u" next";
    auto args = Split(line);
    ASSERT_EQ(args.size(), 2u);
    EXPECT_EQ(args[0], std::u16string(255, u'x'));
    EXPECT_EQ(args[1], u"next");
}

TEST(CmdLine, NullStaysNull) {
    CmdLine cmd(u"one");
    EXPECT_NE(cmd.NextArg(), nullptr);
    EXPECT_EQ(cmd.NextArg(), nullptr);
    EXPECT_EQ(cmd.NextArg(), nullptr);
}

class ResponseFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's folder.
        dir_ = std::filesystem::temp_directory_path() / ("nesu_cmdline_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::u16string Write(const std::string& name, const std::string& bytes) {
        // The temporary stream is closed at the end of this statement, so the bytes are on disk
        // before the path is used. Binary mode keeps CR and LF as given.
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
        return Utf8ToUtf16((dir_ / name).string());
    }
    std::filesystem::path dir_;
};

TEST_F(ResponseFileTest, TokensStandInPlaceOfTheFile) {
    struct Case {
        const char* what;
        std::string bytes;
        // A name such as @nested read from a file is expected back as plain text: response files
        // do not open further ones.
        std::vector<std::u16string> file_tokens;
    } cases[] = {
        {"LF", "-w\n-s\n", {u"-w", u"-s"}},
        {"CRLF", "-w\r\n\"a b\"\r\n", {u"-w", u"a b"}},
        {"lone CR is a blank", "-w\r-s", {u"-w", u"-s"}},
        {"CP932 name", "\"\x93\xfa\x96\x7b\x8c\xea.txt\" @nested", {U("日本語.txt"), u"@nested"}},
        {"quoted run ends at the line end", "\"open\nnext", {u"open", u"next"}},
        {"empty file", "", {}},
        {"escaped quote", "a\\\"b", {u"a\"b"}},
    };
    for (const auto& c : cases) {
        std::u16string path = Write("args.txt", c.bytes);
        // The quotes around the path are dropped by the token rules.
        CmdLine cmd(u"prog @" + QuoteArgument(path) + u" tail");
        std::vector<std::u16string> want = {u"prog"};
        want.insert(want.end(), c.file_tokens.begin(), c.file_tokens.end());
        // The rest of the command line must resume once the file is used up; with the empty file
        // the list is just prog, tail.
        want.push_back(u"tail");
        EXPECT_EQ(AllArgs(cmd), want) << c.what;
    }
}

TEST_F(ResponseFileTest, MissingFileEndsTheProcessWithCodeOne) {
    std::u16string missing = Utf8ToUtf16((dir_ / "nothing.txt").string());
    // The statement runs in a child process, and the pattern is matched against its stderr, which
    // is why the handler prints there. The handler returns, so the exit has to come from CmdLine;
    // if the loop simply finished, the test would fail.
    EXPECT_EXIT(
        {
            CmdLine cmd(u"@" + missing, [](std::u16string_view text) {
                std::fputs(Utf16ToUtf8(text).c_str(), stderr);
            });
            while (cmd.NextArg()) {
            }
        },
        ::testing::ExitedWithCode(1), "File not found '.*nothing.txt'");
}

TEST(JoinCommandLine, RoundTripsEveryArgument) {
    // The hard case is a blank together with a final backslash: put plainly between quotes, the
    // backslash would turn the closing quote into a literal one.
    std::vector<std::u16string> args = {
        u"-w", u"with space", u"", u"quote\"inside", u"back\\slash", u"ends with\\",
        u"\\\"", u"tab\there", u"\"", U("日本語 パス"), u"non\uFFFFcharacter", u"last",
    };
    std::u16string line = JoinCommandLine(u"/opt/nesu dir/nesu", args);
    CmdLine cmd(line);
    std::vector<std::u16string> got;
    while (const char16_t* t = cmd.NextToken()) got.emplace_back(t);
    std::vector<std::u16string> want = {u"/opt/nesu dir/nesu"};
    want.insert(want.end(), args.begin(), args.end());
    EXPECT_EQ(got, want);
}

}  // namespace
}  // namespace nesu
