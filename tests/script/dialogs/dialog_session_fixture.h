// The game's dialogs over a running session on the headless backend,
// opened the way the shell opens them: a menu command reaches the window
// procedure inside a frame, which runs the dialog; the headless dialog
// steps and queued looks drive it as a player would. The sound data holds
// the test voice and effect beside the session's sounds, the mixed output
// is kept, and the font list is the test's.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "script/dialogs/debug_window.h"
#include "script/dialogs/hero_name_dialog.h"
#include "script/dialogs/sound_settings_dialog.h"
#include "script/dialogs/system_settings_dialog.h"
#include "sound/mixer.h"
#include "sound/volume.h"
#include "tests/script/play/session_fixture.h"

namespace nesu::test {

using platform::HeadlessDialog;
using platform::TrackMove;

// The menu commands that open the dialogs.
inline constexpr int kSoundSettingsCommand = 40027;
inline constexpr int kSystemSettingsCommand = 40028;
inline constexpr int kHeroNameCommand = 40029;
inline constexpr int kVariablesCommand = 40013;

class DialogSessionTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        // The test voice is a second long, the test effect a tenth.
        folder.Write("sound/voice/V_TEST.ogg", Tone());
        folder.Write("sound/se/INS02.ogg", EncodeOggSine(22050, 1, 2205));
        saved_fonts_ = FontList;
        FontList = {U("IPAGothic"), U("ＭＳ ゴシック"), U("ＭＳ 明朝"), U("ＭＳ Ｐ明朝")};
        DebugOption = 1;
        // The shell's window procedure: the menu commands open the dialogs.
        on_command = [this](int id) {
            switch (id) {
                case kSoundSettingsCommand: RunSoundSettingsDialog(); break;
                case kSystemSettingsCommand: RunSystemSettingsDialog(); break;
                case kHeroNameCommand: ShowHeroNameDialog(); break;
                case kVariablesCommand: ShowDebugWindow(); break;
                default: return;
            }
            ++dialogs_run;
            if (after_dialog) after_dialog(id);
        };
    }
    void TearDown() override {
        EXPECT_EQ(looks_run_, looks_queued_) << "a dialog ended before every look at it was taken";
        on_command = nullptr;
        FontList = saved_fonts_;
        DebugOption = 0;
        SessionTest::TearDown();
    }

    // Queues a look at the dialog that is then open (it may act, too).
    void Then(std::function<void(HeadlessDialog&)> look) {
        ++looks_queued_;
        platform_.PushDialogHandler([this, look = std::move(look)](HeadlessDialog& d) {
            ++looks_run_;
            look(d);
        });
    }
    // The player chooses the menu item now; the next frame opens it.
    void Choose(int command) { platform_.Command(command); }
    // ... as each message starts printing.
    void ChooseAtEachMessage(int command) {
        at_node = [this, command](const ScriptStateNode& node) {
            if (node.m_nKind == TextScript::MESSAGE) Choose(command);
        };
    }
    // The loudest sample of the first frames after each dialog ends.
    void MixAfterEachDialog(int* peak) {
        after_dialog = [this, peak](int) { *peak = MixFrames(3); };
    }

    // The boxes shown so far.
    const std::vector<platform::MessageBoxRecord>& Boxes() const { return platform_.messageBoxes(); }

    // Frames go on while a dialog is open (the sound thread keeps mixing);
    // returns the loudest sample mixed in those frames.
    int MixFrames(int frames) {
        platform_.keepMixed = true;
        platform_.mixed.clear();
        for (int i = 0; i < frames; ++i) platform_.Tick();
        platform_.keepMixed = false;
        int peak = 0;
        for (int16_t s : platform_.mixed) peak = std::max(peak, std::abs(static_cast<int>(s)));
        return peak;
    }
    // The loudest sample of the test tone (a sine at half of full scale) at
    // a stream volume 0..255 under a master volume 0..255.
    static double TonePeak(int volume, int master = 255) {
        return 0.5 * 32767 * GainFromAttenuation(VolumeToAttenuation(volume)) *
               GainFromAttenuation(VolumeToAttenuation(master));
    }

    // How many dialogs the menu commands ran, and a look after each.
    int dialogs_run = 0;
    std::function<void(int)> after_dialog;

private:
    std::vector<std::u16string> saved_fonts_;
    int looks_queued_ = 0;
    int looks_run_ = 0;
};

// A peak measured in the mix is the expected one within 2 percent (the
// tone is resampled to the output's rate) and a sample.
#define EXPECT_PEAK(measured, expected) EXPECT_NEAR((measured), (expected), (expected) * 0.02 + 1)

}  // namespace nesu::test
