/*
 * Drives the settings file through a full cycle: a text is put in a temporary documents folder,
 * startup reads it together with a command line, and the tests look at the globals that result or
 * at the text written back. The settings live in globals such as ConfigData and SkipFrame, so a
 * test has to start from a reset state and read the settings before it checks or writes anything.
 * SettingsFile carries the path from the startup read to WriteSettings. One table covers how
 * single values are read; the remaining tests cover a first start, the merge into an existing file
 * and a path that can't be read.
 */
#include "main/settings_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>

#include "lib/text.h"
#include "platform/profile.h"
#include "tests/main/shell_state.h"
#include "tests/platform/env_var.h"
#include "tests/platform/temp_folder.h"
#include "tests/support/u16.h"

namespace nesu {
namespace {

using test::U;

// A first start and the ones after it: the documents folder of a test,
// the settings file in it.
class SettingsFileTest : public test::ShellStateTest {
protected:
    SettingsFileTest() : documents_("NESU_DOCUMENTS", dir_.Path("docs").c_str()) {}

    std::string IniPath() const { return dir_.Path("docs/brindlecot/nesu_trial/nesu.ini"); }
    // Makes the folders first, because in a test that writes its file before Start() nothing else
    // has created them yet.
    void WriteIni(const std::string& text) {
        std::filesystem::create_directories(dir_.Path("docs/brindlecot/nesu_trial"));
        dir_.Write("docs/brindlecot/nesu_trial/nesu.ini", text);
    }
    std::string ReadIni() const { return dir_.Read("docs/brindlecot/nesu_trial/nesu.ini"); }
    // The options are joined straight onto the program path, so a caller has to begin them with a
    // blank, as in u" -w".
    void Start(const std::u16string& options = u"") { ReadStartupSettings(u"/opt/nesu/bin/nesu" + options); }

    // Has to stay declared above documents_: members are built in declaration order, and the
    // constructor takes the path for documents_ from dir_.
    test::TempFolder dir_;
    test::EnvVar documents_;
};

// Copies the name up to its terminator, so that the checks compare text and not pointers.
std::u16string FontName() { return std::u16string(ConfigData.fontName); }

TEST_F(SettingsFileTest, EveryKeyReadsAsItsTableSays) {
    struct Row {
        const char* what;
        std::string keys;          // the [nesu] lines; empty: no file
        std::u16string arguments;  // after the program path
        // Runs after the startup read and captures nothing; what it checks are the globals.
        std::function<void()> check;
    } rows[] = {
        {"full screen only for exactly 1", "FullScreen=1\n", u"", [] { EXPECT_EQ(ConfigData.fullScreen, 1); }},
        {"2, the file default", "FullScreen=2\n", u"", [] { EXPECT_EQ(ConfigData.fullScreen, 0); }},
        {"0", "FullScreen=0\n", u"", [] { EXPECT_EQ(ConfigData.fullScreen, 0); }},
        {"true", "FullScreen=true\n", u"", [] { EXPECT_EQ(ConfigData.fullScreen, 0); }},
        {"empty", "FullScreen=\n", u"", [] { EXPECT_EQ(ConfigData.fullScreen, 0); }},
        {"no file", "", u"", [] { EXPECT_EQ(ConfigData.fullScreen, 0); }},
        {"-w wins over the file", "FullScreen=1\n", u" -w", [] { EXPECT_EQ(ConfigData.fullScreen, 0); }},
        {"Options -w -s: windowed and silent", "FullScreen=1\nOptions=-w -s\n", u"",
         [] {
             // The file asks for full screen itself, yet -w from Options in the same section wins,
             // just as -w on the command line does.
             EXPECT_EQ(ConfigData.fullScreen, 0);
             EXPECT_EQ(SoundSwitch, 0);
         }},
        {"Options after a command line past 127 characters", "FullScreen=1\nOptions=-d\n",
         u" -o" + std::u16string(200, u'x') + u" -e",
         [] {
             // The command line is 3 + 200 + 3 = 206 characters long, and -d from Options still
             // has to arrive.
             EXPECT_EQ(ConfigData.fullScreen, 1);
             EXPECT_EQ(DebugOption, 1);
         }},
        {"volumes: low 8 bits, negative 0, no upper limit",
         "MainVolume=300\nBgmVolume=-5\nVoiceVolume=150\nSeVolume=\n", u"",
         [] {
             // 300 - 256 = 44. A negative volume becomes 0 and isn't wrapped, 150 passes although
             // it is above 100, and an empty value gives the default 50.
             EXPECT_EQ(ConfigData.mainVolume, 44);
             EXPECT_EQ(ConfigData.bgmVolume, 0);
             EXPECT_EQ(ConfigData.voiceVolume, 150);
             EXPECT_EQ(ConfigData.seVolume, 50);
         }},
        {"sound kinds", "EnableVoice=-1\nEnableBgm=0\nEnableSe=\n", u"",
         [] {
             EXPECT_EQ(ConfigData.enableVoice, 0);
             EXPECT_EQ(ConfigData.enableBgm, 0);
             EXPECT_EQ(ConfigData.enableSe, 1);
         }},
        {"flags: empty takes the code default", "DisplaySpeed=1\nTextSkip1=\nTextSkip2=0\n", u"",
         [] {
             EXPECT_EQ(ConfigData.fastDraw, 1);
             EXPECT_EQ(ConfigData.stopSkipAtUnread, 1);
             EXPECT_EQ(ConfigData.cancelSkipAtChoice, 0);
         }},
        {"SkipFrame -3 is 1", "SkipFrame=-3\n", u"", [] { EXPECT_EQ(SkipFrame, 1); }},
        {"SkipFrame 3 is kept", "SkipFrame=3\n", u"", [] { EXPECT_EQ(SkipFrame, 3); }},
        {"SkipFrame 16, the menu's largest, is kept", "SkipFrame=16\n", u"", [] { EXPECT_EQ(SkipFrame, 16); }},
        {"SkipFrame above 16 is 1", "SkipFrame=17\n", u"", [] { EXPECT_EQ(SkipFrame, 1); }},
        {"SkipFrame beyond the int range is 1", "SkipFrame=2147483648\n", u"", [] { EXPECT_EQ(SkipFrame, 1); }},
        {"digits up to the first other character", "SkipFrame=2x\nRefreshRate=x60\n", u"",
         [] {
             // Reading stops at the x, which leaves 2; with the x in front there is no digit at
             // all, which gives 0.
             EXPECT_EQ(SkipFrame, 2);
             EXPECT_EQ(RefreshRate, 0);
         }},
        {"the other numbers", "RefreshRate=-60\nSoundFreq=2\nSoundPriority=-1\nStreamSize=-2\n", u"",
         [] {
             EXPECT_EQ(RefreshRate, 0);
             EXPECT_EQ(SoundFreq, 2);
             EXPECT_EQ(SoundPriority, 0);
             EXPECT_EQ(g_StreamSize, 4);
         }},
        {"beyond the int range", "RefreshRate=99999999999\nStreamSize=8\n", u"",
         [] {
             // Too large a number stops at the largest int instead of wrapping to a negative one.
             EXPECT_EQ(RefreshRate, 2147483647);
             EXPECT_EQ(g_StreamSize, 8);
         }},
        {"levels in their tables", "MessageWait=3\nMessageSkip=4\n", u"",
         [] {
             EXPECT_EQ(MessageWait, 3);
             EXPECT_EQ(MessageSkip, 4);
         }},
        {"levels above their tables take the defaults", "MessageWait=4\nMessageSkip=5\n", u"",
         [] {
             // The last valid levels are 3 and 4, as the row before shows; one more gives the
             // default, not the nearest valid level.
             EXPECT_EQ(MessageWait, 2);
             EXPECT_EQ(MessageSkip, 3);
         }},
        {"negative levels", "MessageWait=-1\nMessageSkip=-1\n", u"",
         [] {
             EXPECT_EQ(MessageWait, 2);
             EXPECT_EQ(MessageSkip, 3);
         }},
        {"colour", "BaseColor=1,2,3,4\n", u"",
         [] {
             EXPECT_EQ(ConfigData.red, 1);
             EXPECT_EQ(ConfigData.green, 2);
             EXPECT_EQ(ConfigData.blue, 3);
             EXPECT_EQ(ConfigData.alpha, 4);
         }},
        {"fewer than four numbers keep the defaults for the rest", "BaseColor=300,-1,7\n", u"",
         [] {
             // Colours keep the low 8 bits for negative numbers too: 300 gives 44 and -1 gives
             // 255, where a negative volume would give 0.
             EXPECT_EQ(ConfigData.red, 44);
             EXPECT_EQ(ConfigData.green, 255);
             EXPECT_EQ(ConfigData.blue, 7);
             EXPECT_EQ(ConfigData.alpha, 160);
         }},
        {"a blank before a comma ends the numbers", "BaseColor=10, 20,30 ,40\n", u"",
         [] {
             // The blank after the first comma does no harm, but the one after 30 ends the list,
             // so alpha stays at its default 160 and never becomes 40.
             EXPECT_EQ(ConfigData.blue, 30);
             EXPECT_EQ(ConfigData.alpha, 160);
         }},
        {"no number at all", "BaseColor=red\n", u"",
         [] {
             EXPECT_EQ(ConfigData.red, 64);
             EXPECT_EQ(ConfigData.blue, 240);
         }},
        {"font", "FontName=IPAGothic\n", u"", [] { EXPECT_EQ(FontName(), u"IPAGothic"); }},
        {"empty font", "FontName=\n", u"", [] { EXPECT_EQ(FontName(), U("ＭＳ 明朝")); }},
        {"a font name of 32 characters or more is cut to 31", "FontName=" + std::string(40, 'F') + "\n", u"",
         [] { EXPECT_EQ(FontName(), std::u16string(31, u'F')); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Globals and folder are both cleared for each row; otherwise a value or file from the row
        // before could satisfy a check, and the "no file" row would find one.
        test::ResetShellState();
        std::filesystem::remove_all(dir_.Path("docs"));
        if (!r.keys.empty()) WriteIni("[nesu]\n" + r.keys);
        Start(r.arguments);
        r.check();
    }
}

TEST_F(SettingsFileTest, AFirstStartMakesTheFolderAndTheWriteBackEveryKeyInOrder) {
    Start();
    EXPECT_TRUE(std::filesystem::is_directory(dir_.Path("docs/brindlecot/nesu_trial")));
    EXPECT_EQ(Utf16ToUtf8(SettingsFile), IniPath());
    // Has to come before WriteSettings, which creates the file.
    EXPECT_FALSE(std::filesystem::exists(IniPath())) << "nothing is written before the end";
    ASSERT_TRUE(WriteSettings(SettingsFile, {}));
    EXPECT_EQ(ReadIni(), test::kDefaultSettingsText);

    // What was written reads back as it was.
    CONFIGDATA before = ConfigData;
    // Cleared so that a match can only come from what the second start reads, not from values left
    // in memory.
    ConfigData = CONFIGDATA{};
    Start();
    // Compares the whole struct byte by byte, so a field added to CONFIGDATA is covered as well;
    // settings held in globals of their own, such as SkipFrame, are not.
    EXPECT_EQ(std::memcmp(&before, &ConfigData, sizeof before), 0);
}

// Section and key names match in any case: [NESU] and fullscreen are found and keep their
// spelling, while the blanks around the equals sign go. Missing keys are added in their fixed
// order at the end of the section, ahead of the blank line before [later].
TEST_F(SettingsFileTest, TheWriteBackKeepsUnknownKeysCommentsAndOtherSections) {
    WriteIni(
        "; written by hand\r\n"
        "[other]\r\n"
        "FullScreen=1\r\n"
        "[NESU]\r\n"
        "fullscreen = 1\r\n"
        "MainVolume=300\r\n"
        "Unknown=keep me\r\n"
        "# a note\r\n"
        "FontName=IPAGothic\r\n"
        "Options=-w\r\n"
        "\r\n"
        "[later]\r\n"
        "x=1\r\n");
    Start();
    EXPECT_EQ(ConfigData.fullScreen, 0) << "-w from Options";
    // What the run changed: the dialogs, the menu, the display at the end.
    ConfigData.seVolume = 77;
    // Any value but 0 is written as 1, so this 5 comes out as DisplaySpeed=1.
    ConfigData.fastDraw = 5;
    SkipFrame = 0;
    // The three values are the display at the end: full screen, MessageWait and MessageSkip. They
    // win over the globals, so fullscreen=1 is written although ConfigData.fullScreen is 0, and
    // Options=-w stays as it was.
    ASSERT_TRUE(WriteSettings(SettingsFile, {true, 0, 4}));
    EXPECT_EQ(ReadIni(),
              "; written by hand\r\n"
              "[other]\r\n"
              "FullScreen=1\r\n"
              "[NESU]\r\n"
              "fullscreen=1\r\n"
              "MainVolume=44\r\n"
              "Unknown=keep me\r\n"
              "# a note\r\n"
              "FontName=IPAGothic\r\n"
              "Options=-w\r\n"
              "DisplaySpeed=1\r\n"
              "TextSkip1=1\r\n"
              "TextSkip2=1\r\n"
              "BaseColor=64,64,240,160\r\n"
              "EnableVoice=1\r\n"
              "EnableBgm=1\r\n"
              "EnableSe=1\r\n"
              "BgmVolume=50\r\n"
              "VoiceVolume=50\r\n"
              "SeVolume=77\r\n"
              "SkipFrame=0\r\n"
              "RefreshRate=0\r\n"
              "SoundFreq=0\r\n"
              "SoundPriority=0\r\n"
              "StreamSize=4\r\n"
              "MessageWait=0\r\n"
              "MessageSkip=4\r\n"
              "\r\n"
              "[later]\r\n"
              "x=1\r\n");
}

TEST_F(SettingsFileTest, AFileThatCannotBeReadIsNotRewritten) {
    // A folder where the file should be: there, but not readable as a file.
    std::filesystem::create_directories(IniPath());
    Start();
    // The write has to report failure, and the next check makes sure that it left the folder in
    // place.
    EXPECT_FALSE(WriteSettings(SettingsFile, {}));
    EXPECT_TRUE(std::filesystem::is_directory(IniPath()));
}

}  // namespace
}  // namespace nesu
