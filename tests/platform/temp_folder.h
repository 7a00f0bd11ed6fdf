// A fresh folder under the temporary folder for one test, removed after it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace nesu::test {

// Ties a folder's life to the object's: the constructor empties and makes it, Write and Read work
// inside it, and the destructor deletes it with its contents.
class TempFolder {
public:
    TempFolder() {
        // Null outside a running test, so construct this only within one.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps test processes running at once apart.
        path_ = std::filesystem::temp_directory_path() /
                ("nesu_platform_" + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" + info->name());
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() { std::filesystem::remove_all(path_); }
    // A copy's destructor would delete the folder under the original.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string Path(const std::string& name = "") const { return (path_ / name).string(); }
    void Write(const std::string& name, const std::string& bytes) const {
        // The temporary stream closes here, so a following Read sees all the bytes.
        std::ofstream(path_ / name, std::ios::binary) << bytes;
    }
    // A missing file reads as "", just like an empty one.
    std::string Read(const std::string& name) const {
        std::ifstream in(path_ / name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

private:
    std::filesystem::path path_;
};

}  // namespace nesu::test
