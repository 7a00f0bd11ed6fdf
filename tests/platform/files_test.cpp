/*
 * Checks the program's own path, the search for the documents folder and the making of nested
 * folders, all against the real file system. The documents folder comes from NESU_DOCUMENTS or
 * from the user-dirs.dirs file under XDG_CONFIG_HOME. Cases for the latter run in a forked child
 * that reports through its exit code, while the parent sets up the folders and checks what was
 * made.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "lib/text.h"
#include "tests/platform/env_var.h"
#include "tests/platform/temp_folder.h"

namespace nesu::platform {
namespace {

using test::EnvVar;

TEST(Files, ProgramPathIsTheRunningExecutable) {
    std::string path = Utf16ToUtf8(ProgramPath());
    EXPECT_EQ(path, std::filesystem::canonical("/proc/self/exe").string());
    std::string folder = Utf16ToUtf8(ProgramFolder());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(path.substr(0, folder.size()), folder);
    // No slash may follow the folder part, so the folder is the executable's direct parent and not
    // one further up.
    EXPECT_EQ(path.find('/', folder.size()), std::string::npos);
}

TEST(Files, DocumentsFolderFromTheVariable) {
    test::TempFolder dir;
    std::string docs = dir.Path("home/ドキュメント");
    EnvVar env("NESU_DOCUMENTS", (docs + "/").c_str());
    EXPECT_EQ(DocumentsFolder(), Utf8ToUtf16(docs + "/"));
    EXPECT_TRUE(std::filesystem::is_directory(docs));  // made when missing
}

// The XDG folders are read once per process, so each case runs in a child.
int DocumentsInChild(const std::string& config_home, const std::string& expected) {
    // The child must end in _exit: returning from here would run the rest of the test a second
    // time.
    pid_t child = ::fork();
    if (child == 0) {
        ::unsetenv("NESU_DOCUMENTS");
        ::setenv("XDG_CONFIG_HOME", config_home.c_str(), 1);
        auto docs = DocumentsFolder();
        std::string got = docs ? Utf16ToUtf8(*docs) : "none";
        ::_exit(got == expected ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // 0 means the folder matched, 1 that it differed, and -1 that the child did not exit normally.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Files, DocumentsFolderFromTheXdgFoldersOrNone) {
    test::TempFolder dir;
    std::filesystem::create_directories(dir.Path("with"));
    dir.Write("with/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"" + dir.Path("Docs") + "\"\n");
    EXPECT_EQ(DocumentsInChild(dir.Path("with"), dir.Path("Docs") + "/"), 0);
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path("Docs")));

    std::filesystem::create_directories(dir.Path("without"));
    dir.Write("without/user-dirs.dirs", "XDG_MUSIC_DIR=\"" + dir.Path("Music") + "\"\n");
    EXPECT_EQ(DocumentsInChild(dir.Path("without"), "none"), 0);
}

TEST(Files, CreateFoldersMakesEveryMissingLevel) {
    test::TempFolder dir;
    EXPECT_TRUE(CreateFolders(Utf8ToUtf16(dir.Path("brindlecot/nesu_trial/"))));
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path("brindlecot/nesu_trial")));
    EXPECT_TRUE(CreateFolders(Utf8ToUtf16(dir.Path("brindlecot"))));  // already there
    dir.Write("file", "x");
    // A plain file stands where a folder is needed, so the level below it cannot be made.
    EXPECT_FALSE(CreateFolders(Utf8ToUtf16(dir.Path("file/sub"))));
}

}  // namespace
}  // namespace nesu::platform
