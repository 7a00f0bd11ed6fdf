// WinMain on a platform that its caller hands in (what the benchmarks of
// the whole program do): the program runs on it, and it stays the caller's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "lib/cmdline.h"
#include "lib/text.h"
#include "main/win_main.h"
#include "platform/headless/headless_platform.h"
#include "platform/platform.h"
#include "tests/support/temp_folder.h"

namespace nesu {
namespace {

namespace fs = std::filesystem;

// The documents and runtime folders of the run under the test's folder.
class RunEnvironment {
public:
    explicit RunEnvironment(const test::TempFolder& folder) {
        fs::create_directories(folder.path() / "docs");
        fs::create_directories(folder.path() / "runtime");
        ::setenv("NESU_DOCUMENTS", folder.Native("docs").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", folder.Native("runtime").c_str(), 1);
    }
    ~RunEnvironment() {
        ::unsetenv("NESU_DOCUMENTS");
        ::unsetenv("XDG_RUNTIME_DIR");
    }
};

TEST(WinMain, RunsOnTheGivenPlatformWhichOutlivesTheRun) {
    const struct {
        const char* what;
        bool data;  // the demo data in ../data/ beside the program's folder
        int exitCode;
    } cases[] = {
        {"without game data", false, 1},
        {"with the demo data, quit during the brand splash", true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempFolder folder;
        RunEnvironment environment(folder);
        fs::create_directories(folder.path() / "bin");
        if (c.data) fs::create_directory_symlink(NESU_DEMO_DATA_PATH, folder.path() / "data");

        platform::HeadlessPlatform platform;
        platform.SetFrameLimit(2000);
        platform.SetFrameHook([&](platform::HeadlessPlatform::FramePoint point, uint64_t frame) {
            if (point == platform::HeadlessPlatform::FramePoint::kPaced && frame == 30) platform.Quit();
        });
        const int code = WinMain(JoinCommandLine(folder.U16("bin/nesu"), {u"-s"}), &platform);

        EXPECT_EQ(code, c.exitCode);
        EXPECT_EQ(platform::CurrentPlatform(), nullptr) << "the platform is the program's only while it runs";
        // What the program did shows on the caller's platform.
        EXPECT_FALSE(platform.stopped());
        if (c.data) {
            EXPECT_TRUE(platform.messageBoxes().empty());
            EXPECT_GE(platform.frame(), 30u);
            EXPECT_EQ(platform.windowTitle(), u"Ostrevane 体験版");
        } else {
            ASSERT_EQ(platform.messageBoxes().size(), 1u);
            EXPECT_EQ(Utf16ToUtf8(platform.messageBoxes()[0].box.text).rfind("データがありません。", 0), 0u);
        }
        EXPECT_TRUE(fs::exists(folder.path() / "docs/brindlecot/nesu_trial/nesu.ini"));
    }
}

}  // namespace
}  // namespace nesu
