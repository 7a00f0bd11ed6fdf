/*
 * Exercises the file helpers against real files on disk. Each test gets its own temporary folder,
 * made before the body and removed with its contents afterwards. Write puts raw bytes there with
 * the standard library, and Path turns a name into the UTF-16 form the helpers take, so the
 * helpers are checked against files they did not create. The last test goes the other way: it
 * writes through the helpers and reads the result back through a plain descriptor.
 */
#include "lib/file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <fcntl.h>
#include <unistd.h>

#include "lib/text.h"

namespace nesu {
namespace {

class FileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name make the folder unique, so tests running at the same
        // time in several processes do not delete each other's files.
        dir_ = std::filesystem::temp_directory_path() /
               ("nesu_file_test_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::u16string Path(const std::string& name) { return Utf8ToUtf16((dir_ / name).string()); }
    void Write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }
    std::filesystem::path dir_;
};

TEST_F(FileTest, LoadFileWithAndWithoutABuffer) {
    // The explicit length keeps the embedded NUL and what follows it; a plain literal would stop
    // at five bytes.
    Write("a.bin", std::string("hello\0world", 11));
    uint32_t size = 0;
    void* p = LoadFile(Path("a.bin"), nullptr, 0, &size);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(size, 11u);
    EXPECT_EQ(std::string(static_cast<char*>(p), size), std::string("hello\0world", 11));
    std::free(p);

    // Eleven bytes fit an 11-byte buffer exactly, as no terminator is added; ten are one too few.
    char buf[11];
    EXPECT_EQ(LoadFile(Path("a.bin"), buf, sizeof buf, &size), buf);
    char small[10];
    EXPECT_EQ(LoadFile(Path("a.bin"), small, sizeof small, &size), nullptr);  // does not fit

    EXPECT_EQ(LoadFile(Path("missing"), nullptr, 0, &size), nullptr);
    EXPECT_EQ(LoadFile(Utf8ToUtf16(dir_.string()), nullptr, 0, &size), nullptr);  // a folder

    Write("empty", "");
    p = LoadFile(Path("empty"), nullptr, 0, &size);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(size, 0u);
    std::free(p);
}

TEST_F(FileTest, JapaneseNamesAndExistence) {
    Write("日本語.txt", "x");
    EXPECT_TRUE(FileExists(Path("日本語.txt")));
    EXPECT_FALSE(FileExists(Path("nothing.txt")));
    EXPECT_FALSE(FileExists(Utf8ToUtf16(dir_.string())));
    auto data = ReadWholeFile(Path("日本語.txt"));
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(data->size(), 1u);
}

TEST_F(FileTest, CreateWriteAndSeek) {
    UniqueFd fd(CreateFileForWrite(Path("out.bin")));
    ASSERT_TRUE(fd.valid());
    EXPECT_TRUE(WriteAll(fd.get(), "0123456789", 10));
    EXPECT_EQ(SetFilePointer64(fd.get(), 0, kFileCurrent), 10);
    // Ten bytes minus three gives position 7.
    EXPECT_EQ(SetFilePointer64(fd.get(), -3, kFileEnd), 7);
    // Seeking this far writes nothing, so the file still holds ten bytes when it is reopened
    // below.
    EXPECT_EQ(SetFilePointer64(fd.get(), int64_t(5) << 32, kFileBegin), int64_t(5) << 32);  // past 4 GiB
    EXPECT_EQ(SetFilePointer64(fd.get(), -1, kFileBegin), -1);
    EXPECT_EQ(SetFilePointer64(fd.get(), 0, 7), -1);
    fd.reset();

    UniqueFd in(::open((dir_ / "out.bin").c_str(), O_RDONLY));
    char b[4] = {};
    EXPECT_TRUE(ReadAt(in.get(), b, 3, 4));
    EXPECT_EQ(std::string(b, 3), "456");
    // Only bytes 8 and 9 remain at offset 8, and a partial read counts as failure.
    EXPECT_FALSE(ReadAt(in.get(), b, 4, 8));  // short
    EXPECT_EQ(CreateFileForWrite(Path("no/such/dir/x")), -1);
}

}  // namespace
}  // namespace nesu
