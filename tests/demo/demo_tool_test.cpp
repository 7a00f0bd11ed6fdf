// tools/mkdemo run again from the same sources: the same archives, byte
// for byte, and loose folders that hold the archives' members.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lib/archive/archive.h"
#include "lib/combase/com_ptr.h"
#include "lib/text.h"
#include "tests/support/temp_folder.h"

namespace nesu::test {
namespace {

// A path that cannot be opened gives an empty vector rather than an error, so a caller has to
// check the size before relying on an equality. Binary mode keeps the bytes as they are on disk.
std::vector<uint8_t> FileBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(DemoTool, ASecondRunGivesTheSameArchivesAndLooseFoldersWithTheSameMembers) {
    TempFolder out;
    // The single quotes keep a path with spaces as one argument to the shell.
    const std::string command = std::string("'") + MKDEMO_PATH + "' --loose '" + NESU_DEMO_SOURCE_DIR + "' '" +
                                out.Native("") + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    for (const char* name : {"system.saf", "script.saf", "sound.saf"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> again = FileBytes(out.path() / name);
        // The size floor is needed because two unreadable files would both come back empty and
        // compare equal.
        EXPECT_GT(again.size(), 10000u);
        EXPECT_TRUE(again == FileBytes(std::filesystem::path(NESU_DEMO_DATA_DIR) / name)) << "differs from the build's";
    }
    // Development mode reads script/data and script/sound instead of the two
    // archives: the same members, with the start script where the program looks.
    EXPECT_TRUE(std::filesystem::exists(out.path() / "script" / "data" / "_start.txt"));
    for (const auto& [archive, folder] : {std::pair{"script.saf", "script/data"}, std::pair{"sound.saf", "script/sound"}}) {
        ComPtr<IArchive> saf(OpenSafArchive(out.U16(archive)));
        ComPtr<IArchive> dir(OpenDirArchive(out.U16(folder)));
        ASSERT_TRUE(saf && dir);
        size_t files = 0;
        for (const FileEntry& f : saf->ListFiles()) {
            SCOPED_TRACE(Utf16ToUtf8(f.path));
            uint32_t a = 0, b = 0;
            void* from_saf = ReadArchiveMember(saf.get(), f.path, nullptr, &a);
            void* from_dir = ReadArchiveMember(dir.get(), f.path, nullptr, &b);
            ASSERT_TRUE(from_saf && from_dir);
            // The sizes are compared first, and && stops there when they differ, so memcmp never
            // reads past the end of the shorter buffer.
            EXPECT_TRUE(a == b && std::memcmp(from_saf, from_dir, a) == 0);
            std::free(from_saf);
            std::free(from_dir);
            ++files;
        }
        // The loop above only shows that the archive's members exist in the folder. Counting the
        // regular files, with directories adding 0, also catches a file in the folder that the
        // archive lacks.
        size_t on_disk = 0;
        for (const auto& e : std::filesystem::recursive_directory_iterator(out.path() / folder)) on_disk += e.is_regular_file();
        EXPECT_EQ(on_disk, files);
    }
}

}  // namespace
}  // namespace nesu::test
