// The sound settings dialog (dialog 115): voice, music and effects on or
// off, the master, music, voice and effect volumes, and a test of the voice
// and of an effect. It edits a copy of ConfigData; a volume slider is heard
// at once while it moves, the switches take effect on OK, and the close box
// puts every volume back as it was.
//
// Whatever the dialog sets, a stream of a kind that is switched off stays
// silent: while the dialog is open the switch that counts is its radio
// button, afterwards the settings' switch. Only the test sounds are heard
// with their kind switched off: the test voice at the voice slider's
// volume, the test effect at the effect slider's.
//
// The shell's menu command 40027 and the title's settings menu open it
// through RunSoundSettingsDialog.
#pragma once

#include <string_view>

#include "platform/dialog.h"
#include "script/state/game_state.h"

namespace nesu {

// The controls of dialog 115 (1 is OK).
enum SoundSettingsControl : int {
    IDC_VOICE_ON = 1046,  // "あり"
    IDC_VOICE_OFF = 1047, // "なし"
    IDC_BGM_ON = 1048,
    IDC_BGM_OFF = 1049,
    IDC_SE_ON = 1050,
    IDC_SE_OFF = 1051,
    IDC_MAIN_VOLUME = 1052,   // horizontal trackbars 0..100
    IDC_BGM_VOLUME = 1053,
    IDC_VOICE_VOLUME = 1054,
    IDC_SE_VOLUME = 1055,
    IDC_VOICE_TEST = 1056,    // "ボイス"
    IDC_SE_TEST = 1057,       // "効果音"
};

// What the test buttons play: the voice "voice/V_TEST" and the effect
// "se/INS02" of the sound archive.
inline constexpr std::u16string_view kTestVoiceName = u"V_TEST";
inline constexpr std::u16string_view kTestEffectName = u"INS02";

platform::DialogTemplate SoundSettingsDialogTemplate();

// The procedure of dialog 115, over the copy of the settings it edits.
class SoundSettingsDlgProc : public platform::DialogController {
public:
    explicit SoundSettingsDlgProc(CONFIGDATA& copy) : copy_(copy) {}

    void OnInit(platform::Dialog& d) override;
    void OnCommand(platform::Dialog& d, int id) override;
    void OnTrackbar(platform::Dialog& d, int id, platform::TrackMove move, int position) override;

private:
    uint8_t* VolumeOf(int trackbar);
    // Puts the volume of one slider into effect.
    void ApplySlider(const platform::Dialog& d, int trackbar);
    void TestVoice();
    void TestEffect();
    bool TestVoicePlays() const;
    bool TestEffectPlaysOn(int channel) const;

    CONFIGDATA& copy_;
    int test_voice_ = -1;  // the stream id of the last voice test
    int test_effect_ = -1;  // the stream id of the last effect test, and its channel
    int test_effect_channel_ = 0;
};

// Runs dialog 115 over the main window. OK stores the switches and volumes
// in ConfigData and puts the changed ones into effect; the close box
// restores the master volume and the four channels from ConfigData.
void RunSoundSettingsDialog();

}  // namespace nesu
