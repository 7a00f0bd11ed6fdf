/*
 * Checks how the folder for the settings file is chosen and created, working on real temporary
 * folders. A test points AppFolder and the NESU_DOCUMENTS variable into such a folder, calls
 * FindSettingsFolder and reads the globals SettingsFolder and SettingsFile that it fills. The
 * fixture resets those globals before and after a test, so paths do not carry over. Failures are
 * read from the headless platform, either as a recorded message box or as text on stderr.
 */
#include "main/settings_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "lib/text.h"
#include "platform/headless/headless_platform.h"
#include "tests/main/shell_state.h"
#include "tests/platform/env_var.h"
#include "tests/platform/temp_folder.h"
#include "tests/support/u16.h"

namespace nesu {
namespace {

using test::U;
using SettingsFolderTest = test::ShellStateTest;
namespace fs = std::filesystem;

TEST_F(SettingsFolderTest, EveryFolderUpToTheLastSeparatorIsMade) {
    test::TempFolder dir;
    // The doubled separator counts as one, so the result is a/b/c with no nameless level between.
    EXPECT_TRUE(CreateFolderPath(U(dir.Path("a/b//c/"))));
    EXPECT_TRUE(fs::is_directory(dir.Path("a/b/c")));
    EXPECT_TRUE(CreateFolderPath(U(dir.Path("a/b/c/"))) ) << "all there already";
    EXPECT_TRUE(CreateFolderPath(U(dir.Path("x/y"))));
    EXPECT_TRUE(fs::is_directory(dir.Path("x")));
    EXPECT_FALSE(fs::exists(dir.Path("x/y"))) << "the part after the last separator is not made";

    dir.Write("file", "not a folder");
    // The name exists but as a regular file, so finding it there must not count as success.
    EXPECT_FALSE(CreateFolderPath(U(dir.Path("file/"))));
    EXPECT_FALSE(CreateFolderPath(U(dir.Path("file/sub/"))));
    EXPECT_FALSE(fs::exists(dir.Path("file/sub")));
}

TEST_F(SettingsFolderTest, TheBoxOfAFolderThatCannotBeMade) {
    platform::HeadlessPlatform p;
    platform::ScopedCurrentPlatform current(&p);
    // The headless platform also prints a box to stderr; capturing it keeps the test output quiet,
    // and the checks use the recorded box.
    testing::internal::CaptureStderr();
    ShowInvalidDirectory(u"/x/y/");
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(p.messageBoxes().size(), 1u);
    const platform::MessageBoxParams& box = p.messageBoxes()[0].box;
    EXPECT_EQ(box.text, U("Error: 無効なディレクトリ名です。(/x/y/)"));
    EXPECT_EQ(box.caption, U("エラー"));
    EXPECT_EQ(box.icon, platform::MessageIcon::kExclamation);
    EXPECT_EQ(box.buttons, platform::MessageButtons::kOk);
}

TEST_F(SettingsFolderTest, TheDocumentsFolderHoldsTheSettingsElseTheProgramFolder) {
    test::TempFolder dir;
    AppFolder = U(dir.Path("bin/"));
    {
        test::EnvVar documents("NESU_DOCUMENTS", dir.Path("docs").c_str());
        FindSettingsFolder();
        // docs was not created beforehand, so the call has to make the whole chain below the
        // temporary folder.
        EXPECT_EQ(SettingsFolder, U(dir.Path("docs/brindlecot/nesu_trial/")));
        EXPECT_EQ(SettingsFile, U(dir.Path("docs/brindlecot/nesu_trial/nesu.ini")));
        EXPECT_TRUE(fs::is_directory(dir.Path("docs/brindlecot/nesu_trial")));
    }
    // No documents folder to be had (the variable names a file).
    dir.Write("not-a-folder", "");
    fs::create_directories(dir.Path("bin"));
    test::EnvVar documents("NESU_DOCUMENTS", dir.Path("not-a-folder").c_str());
    FindSettingsFolder();
    EXPECT_EQ(SettingsFolder, AppFolder);
    EXPECT_EQ(SettingsFile, U(dir.Path("bin/nesu.ini")));
}

TEST_F(SettingsFolderTest, ASettingsFolderThatCannotBeMadeEndsTheProcessAfterItsBox) {
    test::TempFolder dir;
    fs::create_directories(dir.Path("docs"));
    // A regular file in the middle of the path makes creating the levels below it fail.
    dir.Write("docs/brindlecot", "a file where the folder goes");
    test::EnvVar documents("NESU_DOCUMENTS", dir.Path("docs").c_str());
    // A forked child: it sees this test's folder (and leaves its removal to
    // the parent).
    GTEST_FLAG_SET(death_test_style, "fast");
    // The platform is built inside the statement so that it belongs to the child. The parentheses
    // of the message are escaped because the text is matched as a regular expression.
    EXPECT_EXIT(
        {
            platform::HeadlessPlatform p;
            platform::ScopedCurrentPlatform current(&p);
            FindSettingsFolder();
        },
        testing::ExitedWithCode(1),
        "message box \"エラー\": Error: 無効なディレクトリ名です。\\(" + dir.Path("docs/brindlecot/nesu_trial/") + "\\)");
    EXPECT_TRUE(fs::is_regular_file(dir.Path("docs/brindlecot")));
}

}  // namespace
}  // namespace nesu
