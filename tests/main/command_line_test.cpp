/*
 * Turns command lines into changes of the shell's global settings and compares the result. The
 * option tests set fullScreen to 1, pass a UTF-16 line to the parser and then read the globals, in
 * two tests through State, which flattens them into one string so that a mismatch shows the whole
 * state. The globals outlive a parse, so a loop over several lines has to reset them between rows.
 * The last test lets a child process run into the missing response file, because the parser ends
 * the process there.
 */
#include "main/command_line.h"

#include <gtest/gtest.h>

#include "lib/text.h"
#include "platform/headless/headless_platform.h"
#include "tests/main/shell_state.h"
#include "tests/platform/temp_folder.h"

namespace nesu {
namespace {

using CommandLineTest = test::ShellStateTest;

// The state the command line sets, on one line.
std::string State() {
    // The labels, their order and the blanks are part of the contract: the expected strings in two
    // tests match this text character for character.
    return "path=" + Utf16ToUtf8(AppPath) + " folder=" + Utf16ToUtf8(AppFolder) + " d=" + std::to_string(DebugOption) +
           " sel=" + std::to_string(SelectDriverOption) + " a=" + std::to_string(IgnoreLooseFolders) +
           " m=" + std::to_string(NoMmxOption) + " s=" + std::to_string(SoundSwitch) +
           " fs=" + std::to_string(ConfigData.fullScreen);
}

TEST_F(CommandLineTest, EveryOptionInEitherCaseAndTheProgramPath) {
    test::TempFolder dir;
    // The file mixes a CR LF ending with plain LF, so a CR left on a token would show as an
    // unknown option and d would stay 0.
    dir.Write("opts", "-d\r\n-s\n/other/path\n");
    const std::string opts = dir.Path("opts");
    const std::string d = "path=/opt/nesu/bin/nesu folder=/opt/nesu/bin/ ";
    // Some rows pin down the matching: "-d2 -d" ends at 1 because the later option wins, and
    // "--SELDRIVERX" and "--SEL" set nothing because the word must match in full.
    struct Row {
        std::string line;
        std::string state;
    } rows[] = {
        {"/opt/nesu/bin/nesu", d + "d=0 sel=0 a=0 m=0 s=1 fs=1"},
        {"/opt/nesu/bin/nesu -d", d + "d=1 sel=0 a=0 m=0 s=1 fs=1"},
        {"/opt/nesu/bin/nesu -D2", d + "d=2 sel=0 a=0 m=0 s=1 fs=1"},
        {"/opt/nesu/bin/nesu -d2 -d", d + "d=1 sel=0 a=0 m=0 s=1 fs=1"},
        {"/opt/nesu/bin/nesu --SELDRIVER", d + "d=0 sel=1 a=0 m=0 s=1 fs=1"},
        {"/opt/nesu/bin/nesu --seldriver", d + "d=0 sel=1 a=0 m=0 s=1 fs=1"},
        {"/opt/nesu/bin/nesu --SELDRIVERX --SEL", d + "d=0 sel=0 a=0 m=0 s=1 fs=1"},
        {"/opt/nesu/bin/nesu -a -m -s -w", d + "d=0 sel=0 a=1 m=1 s=0 fs=0"},
        {"/opt/nesu/bin/nesu -A -M -S -W", d + "d=0 sel=0 a=1 m=1 s=0 fs=0"},
        // -SELDRIVER with one dash is chosen by its S.
        {"/opt/nesu/bin/nesu -SELDRIVER", d + "d=0 sel=0 a=0 m=0 s=0 fs=1"},
        {"/opt/nesu/bin/nesu -e -i -oanything -x - \"\"", d + "d=0 sel=0 a=0 m=0 s=1 fs=1"},
        {"-w \"/path with blanks/nesu\" /second/ignored",
         "path=/path with blanks/nesu folder=/path with blanks/ d=0 sel=0 a=0 m=0 s=1 fs=0"},
        {"nesu", "path=nesu folder= d=0 sel=0 a=0 m=0 s=1 fs=1"},
        // A response file's tokens stand in its place; its path token comes
        // after the program path and is ignored.
        {"/opt/nesu/bin/nesu @" + opts + " -w", d + "d=1 sel=0 a=0 m=0 s=0 fs=0"},
    };
    for (const Row& r : rows) {
        // Without the reset the d=1 of one row would leak into the next, such as the --SELDRIVER
        // row that expects d=0.
        test::ResetShellState();
        // Starting from 1 makes the effect of -w visible as fs=0.
        ConfigData.fullScreen = 1;
        ParseCommandLine(Utf8ToUtf16(r.line));
        EXPECT_EQ(State(), r.state) << r.line;
    }
}

TEST_F(CommandLineTest, TheProgramPathAloneLeavesTheOptions) {
    ConfigData.fullScreen = 1;
    // The path is the first token that is not an option, wherever it stands; -w, -d and -s around
    // it leave no trace.
    ParseProgramPath(u"-w -d /a/b/nesu -s");
    EXPECT_EQ(State(), "path=/a/b/nesu folder=/a/b/ d=0 sel=0 a=0 m=0 s=1 fs=1");
}

TEST_F(CommandLineTest, OptionsGoAfterTheCommandLineWithoutALengthLimit) {
    std::u16string line = u"/opt/nesu/bin/nesu";
    // The line grows to 18 + 180 + 303 = 501 characters, made of options that change no state, so
    // the -w and -s at its end show whether the tail was read.
    for (int i = 0; i < 60; ++i) line += u" -e";
    line += u" -o" + std::u16string(300, u'x');
    // Empty options add nothing, not even a blank.
    EXPECT_EQ(AppendOptions(line, u""), line);
    std::u16string full = AppendOptions(line, u"-w -s");
    EXPECT_EQ(full, line + u" -w -s");
    ConfigData.fullScreen = 1;
    ParseCommandLine(full);
    EXPECT_EQ(ConfigData.fullScreen, 0);
    EXPECT_EQ(SoundSwitch, 0);
}

TEST_F(CommandLineTest, AMissingResponseFileEndsTheProcessAfterItsBox) {
    // The threadsafe style starts the test binary afresh for the child instead of going on from a
    // bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            platform::HeadlessPlatform p;
            platform::ScopedCurrentPlatform current(&p);
            ParseCommandLine(u"/opt/nesu/bin/nesu @/nonexistent/opts.txt");
        },
        testing::ExitedWithCode(1), "message box \"Error\": File not found '/nonexistent/opts.txt'");
}

}  // namespace
}  // namespace nesu
