// The engine's start-up, its failures and the window procedure of the real
// WinApp: the program run in this process (WinMain on a platform of the
// test's) over the demo data, watched frame by frame.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "dxdraw/dxsurface/library_init.h"
#include "dxdraw/error_box.h"
#include "lib/cmdline.h"
#include "lib/text.h"
#include "main/engine_start.h"
#include "main/main_menu.h"
#include "main/win_main.h"
#include "platform/headless/headless_platform.h"
#include "platform/menu.h"
#include "platform/platform.h"
#include "script/frame/frame_loop.h"
#include "sound/mixer.h"
#include "sound/sound_internal.h"
#include "sound/sound_manager.h"
#include "tests/main/default_settings.h"
#include "tests/main/shell_state.h"
#include "tests/sound/fake_sound_device.h"
#include "tests/support/headless_window.h"
#include "tests/support/temp_folder.h"

namespace nesu {
namespace {

namespace fs = std::filesystem;

// What a run's frames showed: the frames in which the screen presented
// something, and the value of AppActive at each frame.
struct FrameLog {
    std::vector<uint64_t> drawn;
    std::vector<std::pair<uint64_t, int>> active;

    // The drawn frames from `first` to `last`.
    std::vector<uint64_t> DrawnBetween(uint64_t first, uint64_t last) const {
        std::vector<uint64_t> out;
        for (uint64_t f : drawn)
            if (f >= first && f <= last) out.push_back(f);
        return out;
    }
};

// The distances between drawn frames.
std::vector<uint64_t> Gaps(const std::vector<uint64_t>& frames) {
    std::vector<uint64_t> out;
    for (size_t i = 1; i < frames.size(); ++i) out.push_back(frames[i] - frames[i - 1]);
    return out;
}

// A layout of the program (bin/nesu, the demo data in data/) with its own
// documents and runtime folders; the process's folder and the shell's state
// are put back afterwards.
class EngineStart : public test::ShellStateTest {
protected:
    EngineStart() {
        char cwd[PATH_MAX];
        if (::getcwd(cwd, sizeof cwd)) cwd_ = cwd;
        fs::create_directories(folder_.path() / "bin");
        fs::create_directories(folder_.path() / "runtime");
        fs::create_directory_symlink(NESU_DEMO_DATA_PATH, folder_.path() / "data");
        ::setenv("NESU_DOCUMENTS", folder_.Native("docs").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", folder_.Native("runtime").c_str(), 1);
    }
    ~EngineStart() override {
        ::unsetenv("NESU_DOCUMENTS");
        ::unsetenv("XDG_RUNTIME_DIR");
        if (!cwd_.empty()) (void)::chdir(cwd_.c_str());
        SetEngineStartCalls({});
        SetSoundDeviceFactory({});
    }

    fs::path SettingsFile() const { return folder_.path() / "docs/brindlecot/nesu_trial/nesu.ini"; }
    void WriteIni(const std::string& keys) const {
        folder_.Write("docs/brindlecot/nesu_trial/nesu.ini", "[nesu]\n" + keys);
    }
    std::string Ini() const {
        std::ifstream in(SettingsFile(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Runs the program on `platform`, driven by the script text (a quit 10
    // frames after its last line), and notes its frames; the exit code.
    int Run(platform::HeadlessPlatform& platform, const std::string& script,
            std::vector<std::u16string> args = {u"-s"}, std::function<void(uint64_t)> each_frame = nullptr) {
        platform::ScriptParseResult parsed = platform::ParseScript(script, "");
        EXPECT_TRUE(parsed.ok) << parsed.error;
        platform.LoadScript(std::move(parsed.entries));
        platform.SetScriptEndGrace(10);
        platform.SetFrameLimit(3000);
        log_ = FrameLog{};
        size_t presented = 0;
        platform.SetFrameHook([&](platform::HeadlessPlatform::FramePoint point, uint64_t frame) {
            if (point != platform::HeadlessPlatform::FramePoint::kPaced) return;
            const size_t now = platform.image().presented().size();
            if (now != presented) log_.drawn.push_back(frame);
            presented = now;
            log_.active.emplace_back(frame, AppActive);
            if (each_frame) each_frame(frame);
        });
        const int code = WinMain(JoinCommandLine(folder_.U16("bin/nesu"), args), &platform);
        platform.SetFrameHook(nullptr);
        EXPECT_FALSE(platform.stopped());
        return code;
    }

    // The boxes shown, as "caption: text".
    static std::vector<std::string> Boxes(const platform::HeadlessPlatform& platform) {
        std::vector<std::string> out;
        for (const platform::MessageBoxRecord& b : platform.messageBoxes())
            out.push_back(Utf16ToUtf8(b.box.caption) + ": " + Utf16ToUtf8(b.box.text));
        return out;
    }

    FrameLog log_;
    test::TempFolder folder_;

private:
    std::string cwd_;
};

// The settings text of a first start with these keys changed.
std::string SettingsWith(const std::vector<std::pair<std::string, std::string>>& keys) {
    std::string text = test::kDefaultSettingsText;
    for (const auto& [key, value] : keys) {
        const size_t at = text.find("\n" + key + "=") + 1;
        const size_t end = text.find('\n', at);
        text.replace(at, end - at, key + "=" + value);
    }
    return text;
}

TEST_F(EngineStart, EachFailedStepShowsItsBoxWritesTheSettingsBackLetsGoOfWhatItMadeAndEndsWith1) {
    // A sound output that the set-up refuses, or one that works; either is
    // the test's, so that it can tell whether it was let go.
    test::FakeSoundDevice* device = new test::FakeSoundDevice;
    SetSoundDeviceFactory([device](int, ISoundDevice** out) {
        device->AddRef();
        *out = device;
        return DS_OK;
    });
    const struct {
        const char* what;
        bool monitor;          // the display offers a monitor (else the version check fails)
        bool acceptFullScreen;
        HRESULT soundResult;   // what the sound output's set-up answers
        bool inputFails;
        std::vector<std::string> boxes;
        std::string fullScreenWritten;
    } roads[] = {
        {"the version check", false, true, DS_OK, false,
         {"エラー: このゲームをプレイするには DirectX7か、それ以上のバーションをインストールする必要があります。"}, "0"},
        {"the display", true, false, DS_OK, false,
         {"DirectDraw Initialize: フルスクリーンに設定できませんでした。", "エラー: ディスプレイの初期化に失敗しました。"},
         "0"},
        {"the sound", true, true, DSERR_NODRIVER, false, {"DirectSound: SetCooperativeLevel(88780078)"}, "1"},
        {"the input", true, true, DS_OK, true, {"DirectInput Initialize: メモリ不足です。"}, "1"},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.what);
        test::ResetShellState();
        std::vector<std::pair<std::string, std::string>> keys{
            {"FullScreen", "1"}, {"SkipFrame", "4"}, {"MessageWait", "0"}, {"MainVolume", "70"}};
        folder_.Write("docs/brindlecot/nesu_trial/nesu.ini", SettingsWith(keys));
        device->cooperativeResult = road.soundResult;
        SetEngineStartCalls({nullptr, [&](const INPUTDESC* desc) {
                                 if (!road.inputFails) return Input_Init(desc);
                                 DxDraw::ShowErrorBoxText(platform::Owner::kNone, u"DirectInput Initialize",
                                                          InputErrorText(kInputOutOfMemory));
                                 return 0;
                             }});
        test::FakeDisplayPlatform platform;
        // The one mode the engine asks for.
        if (road.monitor) platform.fake.monitors = {test::FakeDisplay::MonitorWith({{800, 600, 24, 60}})};
        platform.fake.acceptFullScreen = road.acceptFullScreen;

        EXPECT_EQ(Run(platform, "0 mark started\n", {}), 1);
        EXPECT_EQ(Boxes(platform), road.boxes);
        EXPECT_TRUE(log_.drawn.empty()) << "no frame ran";
        keys[0].second = road.fullScreenWritten;  // the display's state at the shutdown
        EXPECT_EQ(Ini(), SettingsWith(keys));
        // What the start-up made is gone: the display gave the monitor back,
        // the sound output was let go with every buffer.
        EXPECT_FALSE(platform.fake.full);
        EXPECT_FALSE(IsSoundEnabled());
        EXPECT_EQ(device->liveBuffers, 0);
        EXPECT_EQ(device->AddRef(), 2u) << "the test's reference and this one";
        device->Release();
    }
    device->Release();
}

TEST_F(EngineStart, TheSoundSetUpTakesItsRateFromSoundFreqAndItsPriorityFromSoundPriority) {
    const struct {
        const char* keys;
        uint32_t rate;
        uint32_t highPriority;
    } rows[] = {
        {"SoundFreq=0\nSoundPriority=0\n", 44100, 0},
        {"SoundFreq=1\nSoundPriority=1\n", 22050, 1},
        {"SoundFreq=2\nSoundPriority=7\n", 11025, 1},
        {"SoundFreq=3\nSoundPriority=-2\n", 44100, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.keys);
        test::ResetShellState();
        WriteIni(row.keys);
        SOUNDINITPARAM asked;
        int opened_at = 0;
        SetEngineStartCalls({[&](platform::Owner window, const SOUNDINITPARAM* param) {
                                 asked = *param;
                                 return InitSound(window, param);
                             },
                             nullptr});
        platform::HeadlessPlatform platform;
        // The output the sound manager opens, at the rate it was given.
        SetSoundDeviceFactory([&](int rate, ISoundDevice** out) {
            opened_at = rate;
            return CreateMixerDevice(&platform, rate, out);
        });
        EXPECT_EQ(Run(platform, "5 mark started\n", {}), 0);
        EXPECT_EQ(asked.enable, 1u);
        EXPECT_EQ(asked.sampleRate, row.rate);
        EXPECT_EQ(opened_at, static_cast<int>(row.rate));
        EXPECT_EQ(asked.highPriority, row.highPriority);
        EXPECT_EQ(asked.channels, 2u);
        EXPECT_EQ(asked.bitsPerSample, 16u);
    }
}

TEST_F(EngineStart, TheMenuStartsOnTheSettingsItemsAndTheScreenDrawsEverySkipFrameThFrame) {
    const struct {
        int skipFrame, messageWait, messageSkip;
        int drawItem, messageItem, autoItem;  // auto level 0 has no item: 0, none is checked
        uint64_t every;  // frames from one drawn frame to the next
    } rows[] = {
        // Automatic: a frame drawn in no time is followed by no skipped one.
        {0, 0, 0, ID_DRAW_SPEED_AUTO, ID_MSG_SPEED_FASTEST, 0, 1},
        {1, 1, 1, ID_DRAW_SPEED_1, ID_MSG_SPEED_FAST, ID_AUTO_SPEED_FASTEST, 1},
        {2, 2, 2, ID_DRAW_SPEED_2, ID_MSG_SPEED_NORMAL, ID_AUTO_SPEED_FAST, 2},
        // No item of its own: "通常" is checked, every third frame drawn.
        {3, 3, 3, ID_DRAW_SPEED_1, ID_MSG_SPEED_SLOW, ID_AUTO_SPEED_NORMAL, 3},
        {4, 0, 4, ID_DRAW_SPEED_4, ID_MSG_SPEED_FASTEST, ID_AUTO_SPEED_SLOW, 4},
        {8, 1, 0, ID_DRAW_SPEED_8, ID_MSG_SPEED_FAST, 0, 8},
        {16, 2, 1, ID_DRAW_SPEED_16, ID_MSG_SPEED_NORMAL, ID_AUTO_SPEED_FASTEST, 16},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("SkipFrame " + std::to_string(row.skipFrame));
        test::ResetShellState();
        WriteIni("SkipFrame=" + std::to_string(row.skipFrame) + "\nMessageWait=" + std::to_string(row.messageWait) +
                 "\nMessageSkip=" + std::to_string(row.messageSkip) + "\n");
        platform::HeadlessPlatform platform;
        std::set<int> checked;
        EXPECT_EQ(Run(platform, "60 mark faded\n", {u"-s"},
                      [&](uint64_t frame) {
                          if (frame != 2 || !platform.menu()) return;
                          for (int id = ID_DRAW_SPEED_1; id <= ID_AUTO_SPEED_FASTEST; ++id)
                              if (platform.menu()->IsChecked(id)) checked.insert(id);
                      }),
                  0);
        std::set<int> items{row.drawItem, row.messageItem, row.autoItem};
        items.erase(0);
        EXPECT_EQ(checked, items);
        // The brand splash fades in over the first 64 frames: every frame
        // drawn there shows a change.
        const std::vector<uint64_t> drawn = log_.DrawnBetween(1, 60);
        ASSERT_GE(drawn.size(), 3u);
        EXPECT_EQ(Gaps(drawn), std::vector<uint64_t>(drawn.size() - 1, row.every));
    }
}

TEST_F(EngineStart, MinusMSelectsThePlainBlitKernels) {
    DxDraw::InitBlitter();
    ASSERT_TRUE(DxDraw::IsMmxPresent()) << "the processor has the kernels that -m leaves out";
    for (bool plain : {false, true}) {
        SCOPED_TRACE(plain ? "-m" : "without -m");
        test::ResetShellState();
        platform::HeadlessPlatform platform;
        bool simd = !plain;
        std::vector<std::u16string> args{u"-s"};
        if (plain) args.push_back(u"-m");
        EXPECT_EQ(Run(platform, "5 mark started\n", args,
                      [&](uint64_t frame) {
                          if (frame == 3) simd = DxDraw::IsMmxInUse();
                      }),
                  0);
        EXPECT_EQ(simd, !plain);
    }
}

class WindowProcedure : public EngineStart {};

TEST_F(WindowProcedure, TheApplicationsActivationSetsAndClearsAppActiveAndWithItTheFrames) {
    platform::HeadlessPlatform platform;
    EXPECT_EQ(Run(platform, "20 deactivate\n40 activate\n60 mark done\n"), 0);
    std::vector<std::pair<uint64_t, int>> changes;
    int last = -1;
    for (const auto& [frame, active] : log_.active) {
        if (active != last) changes.emplace_back(frame, active);
        last = active;
    }
    EXPECT_EQ(changes, (std::vector<std::pair<uint64_t, int>>{{0, 1}, {20, 0}, {40, 1}}));
    EXPECT_TRUE(log_.DrawnBetween(20, 39).empty()) << "nothing runs in the background";
    EXPECT_EQ(log_.DrawnBetween(40, 41), (std::vector<uint64_t>{40, 41}));
}

TEST_F(WindowProcedure, EachDrawSpeedCommandSetsTheSkipCounterToItsValue) {
    const struct {
        int command;
        uint64_t every;
    } rows[] = {
        {ID_DRAW_SPEED_1, 1}, {ID_DRAW_SPEED_2, 2},  {ID_DRAW_SPEED_4, 4},
        {ID_DRAW_SPEED_8, 8}, {ID_DRAW_SPEED_16, 16}, {ID_DRAW_SPEED_AUTO, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.command);
        test::ResetShellState();
        WriteIni("SkipFrame=3\n");  // a pace none of the commands gives
        platform::HeadlessPlatform platform;
        constexpr uint64_t kCommandFrame = 9;
        EXPECT_EQ(Run(platform, std::to_string(kCommandFrame) + " command " + std::to_string(row.command) +
                                    "\n70 mark faded\n"),
                  0);
        const std::vector<uint64_t> drawn = log_.DrawnBetween(kCommandFrame, 62);
        ASSERT_GE(drawn.size(), 3u);
        // The command comes with the frame's message pump, before its
        // drawing: the counter starts again from the command's value, so
        // the frame drawn first comes as many frames after the command as
        // the reload value says, and then every `every` frames.
        EXPECT_EQ(drawn.front(), kCommandFrame + row.every - 1);
        EXPECT_EQ(Gaps(drawn), std::vector<uint64_t>(drawn.size() - 1, row.every));
    }
}

}  // namespace
}  // namespace nesu
