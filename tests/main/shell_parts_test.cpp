// The game loop's parts and the driver dialog on the headless backend: the
// system sounds, the font list, the greying and dialog 102.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "lib/archive/archive.h"
#include "lib/combase/com_ptr.h"
#include "main/driver_dialog.h"
#include "main/game_loop.h"
#include "main/main_menu.h"
#include "platform/fonts/font_source.h"
#include "platform/headless/headless_platform.h"
#include "platform/menu.h"
#include "script/state/game_state.h"
#include "sound/sound_manager.h"
#include "sound/wave_slots.h"
#include "tests/support/fake_font_source.h"
#include "tests/support/temp_folder.h"
#include "tests/support/u16.h"
#include "tools/safpack/saf_writer.h"

namespace nesu {
namespace {

using test::U;

// A RIFF wave of `frames` frames of 16-bit mono silence.
std::vector<uint8_t> Wave(uint32_t frames) {
    // One mono frame of 16 bits takes two bytes, so 100 frames give 200 data bytes and a vector of
    // 244.
    const uint32_t data = frames * 2;
    std::vector<uint8_t> w(44 + data, 0);
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&w[at], &v, 4); };
    auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&w[at], &v, 2); };
    std::memcpy(&w[0], "RIFF", 4);
    // The RIFF size leaves out the first 8 bytes of the file: 36 header bytes plus the data, 236
    // for 100 frames.
    put32(4, 36 + data);
    std::memcpy(&w[8], "WAVEfmt ", 8);
    put32(16, 16);
    // Format 1 is plain PCM, followed by one channel.
    put16(20, 1);
    put16(22, 1);
    put32(24, 22050);
    // Bytes per second must agree with the rate and the frame size: 22050 x 2 = 44100.
    put32(28, 44100);
    put16(32, 2);
    put16(34, 16);
    std::memcpy(&w[36], "data", 4);
    put32(40, data);
    return w;
}

// Makes a fresh headless platform the current one for each test. The member order matters:
// current_ takes the address of platform_, so platform_ has to be constructed first and destroyed
// last.
class ShellParts : public ::testing::Test {
protected:
    ShellParts() : current_(&platform_) {}
    platform::HeadlessPlatform platform_;
    platform::ScopedCurrentPlatform current_;
};

TEST_F(ShellParts, TheSystemSoundsFillSlots0And1OnlyWithSoundOn) {
    test::TempFolder dir;
    std::string error;
    auto bytes = safpack::BuildSafArchive(
        safpack::Folder(u"", {safpack::File(u"SUBMIT.WAV", Wave(100)), safpack::File(u"CANCEL.WAV", Wave(200))}),
        safpack::SafOptions{}, &error);
    ASSERT_TRUE(bytes) << error;
    dir.Write("system.saf", *bytes);
    ComPtr<IArchive> system(OpenSafArchive(dir.U16("system.saf")));
    ASSERT_TRUE(system);
    // The global is a plain pointer beside the owning ComPtr, so it is set back to null at the
    // end, before the archive's owner goes out of scope.
    SystemArchive = system.get();
    // Sound on comes first, so the second round also shows that nothing is left over from a round
    // that did fill the slots.
    for (uint32_t enable : {1u, 0u}) {
        SCOPED_TRACE(enable ? "sound on" : "sound off");
        SOUNDINITPARAM p;
        p.enable = enable;
        ASSERT_EQ(InitSound(platform::Owner::kMainWindow, &p), 0);
        LoadSystemSounds();
        // The two sizes differ so that swapped slots would be noticed: SUBMIT.WAV has 44 + 100 x 2
        // = 244 bytes and CANCEL.WAV 44 + 200 x 2 = 444. Slot 2 stays empty because only two
        // sounds are loaded.
        EXPECT_EQ(GetWaveSlot(0).size, enable ? 44u + 200u : 0u);
        EXPECT_EQ(GetWaveSlot(1).size, enable ? 44u + 400u : 0u);
        EXPECT_EQ(GetWaveSlot(2).size, 0u);
        EXPECT_EQ(GetWaveSlot(0).buffer != nullptr, enable == 1);
        ShutdownSound();
        // The slots are emptied between rounds, since the next one expects sizes of 0.
        ClearWaveSlots();
    }
    SystemArchive = nullptr;
}

TEST_F(ShellParts, TheFontListIsTheInstalledFixedPitchFacesAndTheSettingsFaceWhenItResolves) {
    const std::vector<std::u16string> installed = platform::ListFixedPitchJapaneseFaces();
    // The test uses installed.front() further down, which needs at least one face.
    ASSERT_FALSE(installed.empty());
    // The settings are global, so they are saved here and put back at the end for the tests that
    // follow.
    const CONFIGDATA saved = ConfigData;
    test::FakeFontScope fonts;
    // The copy writes no terminator; the zero fill before it supplies one and also removes the
    // tail of a longer earlier name. The face must therefore be shorter than the array.
    auto set_face = [](std::u16string_view face) {
        std::fill(std::begin(ConfigData.fontName), std::end(ConfigData.fontName), u'\0');
        std::copy(face.begin(), face.end(), ConfigData.fontName);
    };

    set_face(U("ＭＳ 明朝"));
    std::vector<std::u16string> with_own = installed;
    // The face from the settings goes after the installed ones, whose order stays as it was.
    with_own.push_back(U("ＭＳ 明朝"));
    EXPECT_EQ(MakeFontList(), with_own);

    set_face(installed.front());
    EXPECT_EQ(MakeFontList(), installed) << "a listed face is not listed twice";

    fonts.fonts.fail = true;
    // This same face resolved earlier in the test, so the cache is cleared to make the lookup
    // reach the failing source.
    fonts.cache.Clear();
    set_face(U("ＭＳ 明朝"));
    EXPECT_EQ(MakeFontList(), installed) << "a face that resolves to nothing is left out";
    ConfigData = saved;
}

TEST_F(ShellParts, TheScenarioCommandsAndTheSettingsCommandsAreGreyedAndEnabledByGroup) {
    std::unique_ptr<platform::Menu> menu = LoadMainMenu(1);
    // MainMenu only borrows the menu that the unique_ptr owns, and is set back to null before the
    // menu is destroyed.
    MainMenu = menu.get();
    GreyScenarioCommands();
    for (int id : {ID_TO_TITLE, ID_SAVE, ID_LOAD, ID_VARIABLES}) EXPECT_FALSE(menu->IsEnabled(id)) << id;
    // The commands outside the scenario group have to stay usable when that group is greyed.
    for (int id : {ID_SOUND_SETTINGS, ID_SYSTEM_SETTINGS, ID_HERO_NAME, ID_MANUAL, ID_EXIT, ID_DRAW_SPEED_2})
        EXPECT_TRUE(menu->IsEnabled(id)) << id;
    EnableSettingsCommands(false);
    for (int id : {ID_SOUND_SETTINGS, ID_SYSTEM_SETTINGS, ID_HERO_NAME}) EXPECT_FALSE(menu->IsEnabled(id)) << id;
    // The manual is not in the settings group, so switching that group off must not touch it.
    EXPECT_TRUE(menu->IsEnabled(ID_MANUAL));
    EnableSettingsCommands(true);
    for (int id : {ID_SOUND_SETTINGS, ID_SYSTEM_SETTINGS, ID_HERO_NAME}) EXPECT_TRUE(menu->IsEnabled(id)) << id;
    MainMenu = nullptr;
}

TEST_F(ShellParts, TheDriverDialogListsTheDriversAndAnswersTheChoice) {
    std::vector<DDDRIVERINFO> drivers(3);
    drivers[0].description = u"Primary Display Driver";
    drivers[1].description = u"Second monitor";
    drivers[2].description = U("三番目");
    // An accepted choice answers the zero-based line of the list; cancelling or closing answers
    // -1, even with a line selected.
    const struct {
        const char* what;
        std::function<void(platform::HeadlessDialog&)> step;
        int result;
    } cases[] = {
        {"OK on the first", [](platform::HeadlessDialog& d) { d.Click(1); }, 0},
        {"OK on the second", [](platform::HeadlessDialog& d) { d.SelectLine(IDC_DRIVER_LIST, 1), d.Click(1); }, 1},
        {"Enter", [](platform::HeadlessDialog& d) { d.SelectLine(IDC_DRIVER_LIST, 2), d.PressEnter(); }, 2},
        {"Cancel", [](platform::HeadlessDialog& d) { d.SelectLine(IDC_DRIVER_LIST, 2), d.Click(2); }, -1},
        {"the close box", [](platform::HeadlessDialog& d) { d.CloseBox(); }, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::u16string> items;
        // Neither a line number nor the -1 of an empty selection, so the check below also fails if
        // the handler did not run.
        int selected = -2;
        std::u16string title;
        // The handler must be queued before SelectDriver, which does not return until the dialog
        // has ended. It reads the title, the lines and the selection first, because the step at
        // its end changes or closes the dialog.
        platform_.PushDialogHandler([&](platform::HeadlessDialog& d) {
            title = d.title();
            for (int i = 0; i < d.ItemCount(IDC_DRIVER_LIST); ++i) items.push_back(d.ItemText(IDC_DRIVER_LIST, i));
            selected = d.Selection(IDC_DRIVER_LIST);
            c.step(d);
        });
        EXPECT_EQ(SelectDriver(3, drivers.data()), c.result);
        EXPECT_EQ(title, U("ドライバの選択"));
        EXPECT_EQ(items, (std::vector<std::u16string>{drivers[0].description, drivers[1].description,
                                                      drivers[2].description}));
        EXPECT_EQ(selected, 0) << "the first is selected at the start";
    }
}

}  // namespace
}  // namespace nesu
