// A temporary folder for one test, removed with everything in it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lib/text.h"

namespace nesu::test {

// Owns one folder under the system's temporary directory: the constructor makes it empty, the
// destructor deletes it. The process id in the name keeps test processes running side by side
// apart.
class TempFolder {
public:
    TempFolder() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Numbered, so that the folders of one test never share a path.
        static int made = 0;
        std::string name = "nesu_" + std::to_string(::getpid()) + "_" + std::to_string(++made) + "_" +
                           (info ? info->name() : "x");
        // Parameterized tests have names such as CompileTo/Empty; a slash would nest the folder
        // and leave the outer one behind after the destructor.
        for (char& c : name)
            if (c == '/') c = '_';
        path_ = std::filesystem::temp_directory_path() / name;
        // A crashed run with the same process id may have left files here.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        // The error_code overload reports failure without throwing, which in a destructor would
        // end the process.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would delete the same folder a second time.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string Native(const std::string& relative) const { return (path_ / relative).string(); }
    std::u16string U16(const std::string& relative) const { return Utf8ToUtf16(Native(relative)); }

    // Writes a file (making its folders).
    void Write(const std::string& relative, const std::vector<uint8_t>& bytes) const {
        std::filesystem::path p = path_ / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream out(p, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    void Write(const std::string& relative, const std::string& text) const {
        Write(relative, std::vector<uint8_t>(text.begin(), text.end()));
    }

private:
    std::filesystem::path path_;
};

}  // namespace nesu::test
