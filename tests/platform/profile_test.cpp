/*
 * Checks the reading and writing of ini-style settings files. One half works in memory: FromBytes
 * decodes the bytes, Get and Find read a key, Set changes the lines and ToBytes gives the text as
 * UTF-8. The other half goes through the disk, with a temporary folder for each test. There a
 * write puts the whole new text into a temporary file and renames it over the old one, so a
 * failure or a reader at the same moment finds a complete file. Tests that fork end the child with
 * _exit, so that it does not go on as a second test run.
 */
#include "platform/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/text.h"
#include "tests/platform/temp_folder.h"
#include "tests/support/u16.h"

namespace nesu::platform {
namespace {

using test::Sjis;
using test::U;

// Shared by the first read test and the first write test. The write test compares the whole text,
// so a line changed here has to change there as well.
constexpr char kFile[] =
    "; settings written by hand\n"
    "[other]\n"
    "FontName=wrong section\n"
    "[nesu]\n"
    "FullScreen=1\n"
    "  MainVolume  =   80   \n"
    "Empty=\n"
    "Blank=   \n"
    "fontname=ＭＳ 明朝\n"
    "noequals\n"
    "Options = -w -s\n"
    "Options=second one\n"
    "[NESU]\n"
    "Later=a second nesu section is never read\n";

TEST(ProfileRead, KeysAsTheWindowsSettingsCallsGiveThem) {
    ProfileFile f = ProfileFile::FromBytes(kFile);
    struct Row {
        const char* section;
        const char* key;
        const char* expected;  // what Get gives with the fallback "DEF"
    } rows[] = {
        {"nesu", "FullScreen", "1"},
        {"NESU", "fullscreen", "1"},          // names ignore ASCII case
        {"nesu", "MainVolume", "80"},         // blanks around names and values go
        {"nesu", "Empty", ""},                // present but empty: the empty text
        {"nesu", "Blank", ""},
        {"nesu", "FontName", "ＭＳ 明朝"},     // found in nesu, not in other
        {"nesu", "Options", "-w -s"},         // the first of two keys counts
        {"nesu", "Missing", "DEF"},           // missing: the fallback
        {"nesu", "noequals", "DEF"},          // a line without '=' holds no key
        {"nesu", "Later", "DEF"},             // only the first matching section is read
        {"missing", "FullScreen", "DEF"},
        {"other", "FontName", "wrong section"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(f.Get(U(r.section), U(r.key), u"DEF"), U(r.expected)) << r.section << "/" << r.key;
    }
    // Find tells a missing key from an empty one: no value for the first, an empty string for the
    // second. Get can show that difference only through its fallback.
    EXPECT_FALSE(f.Find(u"nesu", u"Missing").has_value());
    EXPECT_EQ(f.Find(u"nesu", u"Empty"), std::u16string());
}

TEST(ProfileRead, OnePairOfQuotesAroundAValueIsDropped) {
    ProfileFile f = ProfileFile::FromBytes(
        "[nesu]\n"
        "FullScreen=\"1\"\n"
        "FontName = 'ＭＳ ゴシック'  \n"
        "MainVolume=\" 80 \"\n"
        "EmptyQuotes=\"\"\n"
        "Lone=\"\n"
        "Mixed=\"1'\n"
        "OpenOnly=\"abc\n"
        "Inner=a\"b\"c\n"
        "Twice=\"\"x\"\"\n"
        "Long=\"" + std::string(300, 'q') + "\"\n");
    struct Row {
        const char* key;
        const char* expected;
    } rows[] = {
        {"FullScreen", "1"},
        {"FontName", "ＭＳ ゴシック"},  // trimmed first, then unquoted
        {"MainVolume", " 80 "},         // what lies inside the quotes stays as it is
        {"EmptyQuotes", ""},
        {"Lone", "\""},                 // quotes that do not pair stay
        {"Mixed", "\"1'"},
        {"OpenOnly", "\"abc"},
        {"Inner", "a\"b\"c"},
        {"Twice", "\"x\""},            // one pair only
    };
    for (const Row& r : rows) EXPECT_EQ(f.Get(u"nesu", U(r.key), u"DEF"), U(r.expected)) << r.key;
    // The quotes go before the cut. Cut first, the 302 characters would lose their closing quote,
    // and the value would be the opening quote and 254 times q.
    EXPECT_EQ(f.Get(u"nesu", u"Long", u""), std::u16string(255, u'q'));
    // What is written is written as it is given, quotes and all.
    f.Set(u"nesu", u"FontName", u"\"ＭＳ 明朝\"");
    EXPECT_NE(f.ToBytes().find("FontName=\"ＭＳ 明朝\""), std::string::npos);
    EXPECT_EQ(f.Get(u"nesu", u"FontName", u""), u"ＭＳ 明朝");
}

TEST(ProfileRead, ValuesAreCutTo255Characters) {
    std::string value(300, 'x');
    ProfileFile f = ProfileFile::FromBytes("[s]\nk=" + value + "\n");
    EXPECT_EQ(f.Get(u"s", u"k", u"").size(), kProfileValueCapacity);
    // The limit holds for the fallback as well: 300 characters come back as 255.
    EXPECT_EQ(f.Get(u"s", u"missing", std::u16string(300, u'd')).size(), kProfileValueCapacity);
}

TEST(ProfileRead, FilesFromWindowsRead) {
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"CRLF", "[nesu]\r\nFontName=ＭＳ 明朝\r\nSkipFrame=3\r\n"},
        {"CP932 with CRLF", Sjis("[nesu]\r\nFontName=ＭＳ 明朝\r\nSkipFrame=3\r\n")},
        {"UTF-8 with a mark", "\xEF\xBB\xBF[nesu]\nFontName=ＭＳ 明朝\nSkipFrame=3"},
    };
    for (const Case& c : cases) {
        ProfileFile f = ProfileFile::FromBytes(c.bytes);
        EXPECT_EQ(f.Get(u"nesu", u"FontName", u""), U("ＭＳ 明朝")) << c.what;
        // The value is exactly 3: the carriage return of a CRLF line is no part of it, and the
        // last line counts even where the file ends without a line break, as in the third case.
        EXPECT_EQ(f.Get(u"nesu", u"SkipFrame", u""), u"3") << c.what;
    }
    // UTF-16 in both byte orders.
    std::u16string text = U("[nesu]\r\nFontName=ＭＳ 明朝\r\n");
    // Each text starts with the byte order mark of its encoding, U+FEFF, whose two bytes tell the
    // order of the rest.
    std::string le = "\xFF\xFE", be = "\xFE\xFF";
    // The bracket U+005B, for example, becomes 5B 00 in the first text and 00 5B in the second.
    // The zero bytes are appended one by one because a C string would end at them.
    for (char16_t c : text) {
        le += static_cast<char>(c & 0xFF);
        le += static_cast<char>(c >> 8);
        be += static_cast<char>(c >> 8);
        be += static_cast<char>(c & 0xFF);
    }
    EXPECT_EQ(ProfileFile::FromBytes(le).Get(u"nesu", u"FontName", u""), U("ＭＳ 明朝"));
    EXPECT_EQ(ProfileFile::FromBytes(be).Get(u"nesu", u"FontName", u""), U("ＭＳ 明朝"));
}

TEST(ProfileWrite, ChangesOneKeyAndKeepsEverythingElse) {
    ProfileFile f = ProfileFile::FromBytes(kFile);
    f.Set(u"NESU", u"mainvolume", u"30");         // in place, keeps the key's spelling
    f.Set(u"nesu", u"SeVolume", u"10");           // new key after the section's last key
    f.Set(u"brand new", u"Key", u"v");            // new section at the end
    f.Set(u"other", u"Injected", u"a\r\n[nesu]");  // a line break cannot start a line
    // Only the lines that were set differ. MainVolume loses the blanks around its name and value,
    // while "Options = -w -s" and the blanks after "Blank=" stay. SeVolume lands before [NESU],
    // since a section ends at the next header even if that repeats its name. Injected keeps just
    // the text before the line break.
    EXPECT_EQ(f.ToBytes(),
              "; settings written by hand\n"
              "[other]\n"
              "FontName=wrong section\n"
              "Injected=a\n"
              "[nesu]\n"
              "FullScreen=1\n"
              "MainVolume=30\n"
              "Empty=\n"
              "Blank=   \n"
              "fontname=ＭＳ 明朝\n"
              "noequals\n"
              "Options = -w -s\n"
              "Options=second one\n"
              "SeVolume=10\n"
              "[NESU]\n"
              "Later=a second nesu section is never read\n"
              "[brand new]\n"
              "Key=v\n");
}

TEST(ProfileWrite, KeepsCrlfAndWritesCp932FilesBackAsUtf8) {
    ProfileFile f = ProfileFile::FromBytes(Sjis("[nesu]\r\nFontName=ＭＳ 明朝\r\n"));
    f.Set(u"nesu", u"SkipFrame", u"0");
    // The added line ends in CRLF like the ones already there, and no byte order mark is put
    // before the UTF-8 text.
    EXPECT_EQ(f.ToBytes(), "[nesu]\r\nFontName=ＭＳ 明朝\r\nSkipFrame=0\r\n");
    ProfileFile empty;
    // With no lines to follow, the section is created first and lines end in a plain LF.
    empty.Set(u"nesu", u"A", u"1");
    EXPECT_EQ(empty.ToBytes(), "[nesu]\nA=1\n");
}

TEST(ProfileWrite, AFileWrittenBackReadsAsItDidBefore) {
    // A U+FEFF after the mark of a UTF-16 file makes the line no section
    // line; the file written back must not turn it into one.
    std::string le = "\xFF\xFE";
    for (char16_t c : std::u16string(u"\uFEFF[nesu]\nStreamSize=8\n[nesu]\nStreamSize=2\n")) {
        le += static_cast<char>(c & 0xFF);
        le += static_cast<char>(c >> 8);
    }
    // In both inputs the first U+FEFF is the mark and the second belongs to the first line. That
    // line is then no header, its StreamSize=8 is in no section, and the answer is 2.
    for (const std::string& bytes : {le, std::string("\xEF\xBB\xBF\xEF\xBB\xBF[nesu]\nStreamSize=8\n[nesu]\nStreamSize=2\n")}) {
        ProfileFile f = ProfileFile::FromBytes(bytes);
        ASSERT_EQ(f.Get(u"nesu", u"StreamSize", u""), u"2");
        f.Set(u"nesu", u"SkipFrame", u"1");
        // If the text went out with just the one U+FEFF in front, this read would take it for the
        // mark, see [nesu] in the first line and answer 8.
        const ProfileFile again = ProfileFile::FromBytes(f.ToBytes());
        EXPECT_EQ(again.Get(u"nesu", u"StreamSize", u""), u"2");
        EXPECT_EQ(again.Get(u"nesu", u"SkipFrame", u""), u"1");
    }
}

TEST(ProfileFiles, ReadAndWriteThroughTheDisk) {
    test::TempFolder dir;
    std::u16string path = U(dir.Path("nesu.ini"));
    EXPECT_EQ(ReadProfileString(u"nesu", u"FullScreen", u"2", path), u"2");  // no file yet
    ASSERT_TRUE(WriteProfileString(u"nesu", u"FullScreen", u"0", path));
    ASSERT_TRUE(WriteProfileString(u"nesu", u"FontName", U("ＭＳ 明朝"), path));
    ASSERT_TRUE(WriteProfileString(u"nesu", u"FullScreen", u"1", path));
    // The third write changed FullScreen where it stood, so it still comes before FontName.
    EXPECT_EQ(dir.Read("nesu.ini"), "[nesu]\nFullScreen=1\nFontName=ＭＳ 明朝\n");
    EXPECT_EQ(ReadProfileString(u"nesu", u"fullscreen", u"2", path), u"1");
    // Nothing of the temporary files stays behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(ProfileFiles, AFailedRewriteLeavesEverythingAsItWas) {
    test::TempFolder dir;
    // A folder where the file should be: the rename fails, nothing changes.
    std::filesystem::create_directories(dir.Path("taken/inner"));
    EXPECT_FALSE(ReplaceFileAtomically(U(dir.Path("taken")), "[nesu]\n"));
    // Removing the temporary file after the failed rename must not disturb errno, or the caller
    // would learn the wrong reason.
    EXPECT_EQ(errno, EISDIR) << "errno says why";
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path("taken/inner")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);  // no temporary left
    // A missing parent folder makes the write fail.
    EXPECT_FALSE(WriteProfileString(u"nesu", u"A", u"1", U(dir.Path("missing/nesu.ini"))));
}

// The names in a folder, sorted.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    // A directory iterator gives the names in no fixed order, so they are sorted to be comparable.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ProfileFiles, AFileThatIsASymbolicLinkIsWrittenThroughItAndStaysALink) {
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links;  // name, what it points at ("@" for the folder)
        const char* target;  // the file that gets the text; null: nothing is written
    } cases[] = {
        {"absolute", {{"nesu.ini", "@/real/nesu.ini"}}, "real/nesu.ini"},
        {"relative, into another folder", {{"nesu.ini", "real/nesu.ini"}}, "real/nesu.ini"},
        {"a link to a link", {{"nesu.ini", "second.ini"}, {"second.ini", "real/../real/nesu.ini"}}, "real/nesu.ini"},
        {"to a file not there yet", {{"nesu.ini", "real/new.ini"}}, "real/new.ini"},
        {"a link to itself", {{"nesu.ini", "nesu.ini"}}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempFolder dir;
        std::filesystem::create_directories(dir.Path("real"));
        dir.Write("real/nesu.ini", "[nesu]\nA=1\n");
        for (const auto& [name, to] : c.links) {
            // The folder's path is known only at run time, so "@/real/nesu.ini" gets it in place
            // of the "@". Other targets stay relative, and the system resolves them from the
            // folder that holds the link.
            const std::string points = to[0] == '@' ? dir.Path() + to.substr(1) : to;
            std::filesystem::create_symlink(points, dir.Path(name));
        }
        const bool written = WriteProfileString(u"nesu", u"A", u"2", U(dir.Path("nesu.ini")));
        EXPECT_EQ(written, c.target != nullptr);
        // A rename onto the link's own name would put a plain file in its place. The write has to
        // find the end of the chain and replace the file there.
        for (const auto& [name, to] : c.links) EXPECT_TRUE(std::filesystem::is_symlink(dir.Path(name))) << name;
        if (c.target) {
            EXPECT_EQ(dir.Read(c.target), "[nesu]\nA=2\n");
        } else {
            EXPECT_EQ(dir.Read("real/nesu.ini"), "[nesu]\nA=1\n");
        }
        std::vector<std::string> real{"nesu.ini"};
        if (c.target && std::string(c.target) == "real/new.ini") real.push_back("new.ini");
        EXPECT_EQ(Names(dir.Path("real")), real) << "no temporary file left";
        // The links and the folder "real" are all there may be: a temporary file must not stay
        // beside the link either.
        EXPECT_EQ(Names(dir.Path()).size(), c.links.size() + 1);
    }
}

TEST(ProfileFiles, TheTemporaryFilesOfAWriteThatWasKilledAreRemovedAtTheNextWrite) {
    test::TempFolder dir;
    dir.Write("nesu.ini", "[nesu]\nA=1\n");
    // A process that has ended.
    const pid_t gone = ::fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) ::_exit(0);
    // Until it is waited for, an ended child still holds its process number and would pass for a
    // running one.
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    const std::vector<std::string> leftovers{
        "nesu.ini.tmp" + std::to_string(gone) + "_0",
        // This process's number, while it writes nothing else: one that had
        // the number before it.
        "nesu.ini.tmp" + std::to_string(::getpid()) + "_12",
    };
    // None of these may go: a leftover counts only if it has this file's name, ".tmp", the number
    // of a process that cannot be writing it, "_" and a counter. Here the process runs, the file
    // is another one, the counter is missing, the number is no number, or both are missing.
    std::vector<std::string> kept{
        "nesu.ini.tmp1_3",  // a process that runs: its write may be in progress
        "other.ini.tmp" + std::to_string(gone) + "_0",
        "nesu.ini.tmp" + std::to_string(gone) + "_",
        "nesu.ini.tmpx_0",
        "nesu.ini.tmp",
    };
    for (const std::string& name : leftovers) dir.Write(name, "");
    for (const std::string& name : kept) dir.Write(name, "");
    ASSERT_TRUE(WriteProfileString(u"nesu", u"A", u"2", U(dir.Path("nesu.ini"))));
    EXPECT_EQ(dir.Read("nesu.ini"), "[nesu]\nA=2\n");
    // The write removes the leftovers and its own temporary file, so the settings file is the one
    // name to add.
    kept.push_back("nesu.ini");
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(Names(dir.Path()), kept);
}

TEST(ProfileFiles, AFileThatCannotBeWrittenStaysAsItWas) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    test::TempFolder dir;
    dir.Write("nesu.ini", "[nesu]\nA=1\n");
    std::u16string path = U(dir.Path("nesu.ini"));
    ::chmod(dir.Path().c_str(), 0500);  // no new files in the folder
    // The file itself may still be written, so success here would mean it was overwritten in
    // place, where an interrupted write could leave half a file.
    EXPECT_FALSE(WriteProfileString(u"nesu", u"A", u"2", path));
    ::chmod(dir.Path().c_str(), 0700);
    EXPECT_EQ(dir.Read("nesu.ini"), "[nesu]\nA=1\n");

    ::chmod(dir.Path("nesu.ini").c_str(), 0200);  // there but unreadable
    // The folder allows new files again, so a rename would work. The write has to stop because it
    // cannot read the old text: taking that for an empty file would lose A=1.
    EXPECT_FALSE(WriteProfileString(u"nesu", u"B", u"2", path));
    ::chmod(dir.Path("nesu.ini").c_str(), 0600);
    EXPECT_EQ(dir.Read("nesu.ini"), "[nesu]\nA=1\n");
}

TEST(ProfileFiles, AReaderSeesTheOldOrTheNewFileNeverAPart) {
    test::TempFolder dir;
    // The two texts differ in length and in letter, so a cut-off file or a mixture of both equals
    // neither.
    const std::string old_text = "[nesu]\nValue=" + std::string(20000, 'o') + "\n";
    const std::string new_text = "[nesu]\nValue=" + std::string(30000, 'n') + "\n";
    dir.Write("nesu.ini", old_text);
    std::u16string path = U(dir.Path("nesu.ini"));
    pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        // Even rounds write the new text and odd ones the old, so each replacement changes the
        // contents.
        for (int i = 0; i < 200; ++i) {
            if (!ReplaceFileAtomically(path, (i % 2) ? old_text : new_text)) ::_exit(1);
        }
        ::_exit(0);
    }
    int torn = 0, reads = 0;
    for (;;) {
        int status = 0;
        // With WNOHANG the call returns 0 while the writer runs. It is asked before the read, so
        // the last read comes after the writer's end and sees a finished file.
        bool done = ::waitpid(writer, &status, WNOHANG) == writer;
        std::string seen = dir.Read("nesu.ini");
        ++reads;
        if (seen != old_text && seen != new_text) ++torn;
        if (done) {
            // Exit status 0 means that all 200 replacements succeeded; without this check a writer
            // that failed at once would leave nothing torn and the test would pass.
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            break;
        }
    }
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
}

}  // namespace
}  // namespace nesu::platform
