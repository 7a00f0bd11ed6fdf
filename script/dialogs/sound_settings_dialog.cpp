/*
 * Edits a copy of the sound settings while the volume changes are heard at once. The controller
 * works on the CONFIGDATA that RunSoundSettingsDialog owns: sliders write into it and are applied
 * to the sound immediately, while the on/off radio buttons are read into it only on OK. After OK
 * the copy is merged into ConfigData; after any other result the volumes are applied again from
 * ConfigData, undoing what the sliders did.
 */
#include "script/dialogs/sound_settings_dialog.h"

#include <string>

#include "lib/text.h"
#include "platform/platform.h"
#include "script/dialogs/slider_steps.h"
#include "script/services/sound_naming.h"
#include "script/services/speeds_volumes.h"
#include "sound/sound_manager.h"
#include "sound/volume.h"

namespace nesu {

namespace {

using platform::ControlKind;
using platform::Dialog;
using platform::TrackMove;

constexpr int kVolumeMax = 100;
constexpr int kVolumePage = 10;

constexpr int kVolumeBars[4] = {IDC_MAIN_VOLUME, IDC_BGM_VOLUME, IDC_VOICE_VOLUME, IDC_SE_VOLUME};

}  // namespace

platform::DialogTemplate SoundSettingsDialogTemplate() {
    platform::DialogTemplate t{u"サウンド設定", 257, 145, {}, {u"ＭＳ Ｐゴシック", 9}};
    t.Add(ControlKind::kGroupBox, -1, u"ボイス", 7, 7, 70, 36)
        .Add(ControlKind::kRadio, IDC_VOICE_ON, u"あり", 15, 18, 50, 10)
        .Add(ControlKind::kRadio, IDC_VOICE_OFF, u"なし", 15, 29, 50, 10)
        .Add(ControlKind::kGroupBox, -1, u"ＢＧＭ", 7, 47, 70, 36)
        .Add(ControlKind::kRadio, IDC_BGM_ON, u"あり", 15, 58, 50, 10, platform::kNewGroup)
        .Add(ControlKind::kRadio, IDC_BGM_OFF, u"なし", 15, 69, 50, 10)
        .Add(ControlKind::kGroupBox, -1, u"効果音", 7, 87, 70, 36)
        .Add(ControlKind::kRadio, IDC_SE_ON, u"あり", 15, 98, 50, 10, platform::kNewGroup)
        .Add(ControlKind::kRadio, IDC_SE_OFF, u"なし", 15, 109, 50, 10)
        .Add(ControlKind::kGroupBox, -1, u"ボリューム", 84, 7, 166, 116)
        .Add(ControlKind::kStatic, -1, u"-", 131, 18, 8, 8)
        .Add(ControlKind::kStatic, -1, u"+", 236, 18, 8, 8)
        .Add(ControlKind::kStatic, -1, u"全体音量", 91, 31, 36, 8)
        .Add(ControlKind::kTrackbar, IDC_MAIN_VOLUME, u"", 128, 28, 115, 15)
        .Add(ControlKind::kStatic, -1, u"BGM", 91, 53, 36, 8)
        .Add(ControlKind::kTrackbar, IDC_BGM_VOLUME, u"", 128, 50, 115, 15)
        .Add(ControlKind::kButton, IDC_VOICE_TEST, u"ボイス", 90, 72, 36, 14)
        .Add(ControlKind::kTrackbar, IDC_VOICE_VOLUME, u"", 128, 72, 115, 15)
        .Add(ControlKind::kButton, IDC_SE_TEST, u"効果音", 90, 94, 36, 14)
        .Add(ControlKind::kTrackbar, IDC_SE_VOLUME, u"", 128, 94, 115, 15)
        .Add(ControlKind::kDefaultButton, 1, u"OK", 200, 127, 50, 14);
    return t;
}

// Gives the byte of the copy that a trackbar edits, or null for an id that is no volume bar.
// OnInit may dereference the result untested because kVolumeBars holds only the four ids handled
// here.
uint8_t* SoundSettingsDlgProc::VolumeOf(int trackbar) {
    switch (trackbar) {
        case IDC_MAIN_VOLUME: return &copy_.mainVolume;
        case IDC_BGM_VOLUME: return &copy_.bgmVolume;
        case IDC_VOICE_VOLUME: return &copy_.voiceVolume;
        case IDC_SE_VOLUME: return &copy_.seVolume;
        default: return nullptr;
    }
}

void SoundSettingsDlgProc::OnInit(Dialog& d) {
    d.SetChecked(copy_.enableVoice ? IDC_VOICE_ON : IDC_VOICE_OFF, true);
    d.SetChecked(copy_.enableBgm ? IDC_BGM_ON : IDC_BGM_OFF, true);
    d.SetChecked(copy_.enableSe ? IDC_SE_ON : IDC_SE_OFF, true);
    for (int bar : kVolumeBars) {
        // The range is set before the position, so that the position is placed on a bar that
        // already runs from 0 to 100.
        d.SetTrackRange(bar, 0, kVolumeMax);
        d.SetTrackPage(bar, kVolumePage);
        d.SetTrackPosition(bar, *VolumeOf(bar));
    }
}

bool SoundSettingsDlgProc::TestVoicePlays() const {
    // Remembering the id is not enough, as the test may have been replaced on its channel since.
    // It counts as playing only while the channel still reports the same stream; -1 means there is
    // no test to look for.
    return test_voice_ != -1 && GetStreamId(kVoiceChannel) == test_voice_;
}

bool SoundSettingsDlgProc::TestEffectPlaysOn(int channel) const {
    // The channel is compared too, because the test may run on either effect channel and the other
    // one must keep obeying the effect switch.
    return test_effect_ != -1 && channel == test_effect_channel_ && GetStreamId(channel) == test_effect_;
}

// The switches are read from the radio buttons, since the enable fields of copy_ keep their
// opening values until OK. Background music that is switched off stays silent while its bar moves,
// but a running test remains audible.
void SoundSettingsDlgProc::ApplySlider(const Dialog& d, int trackbar) {
    switch (trackbar) {
        case IDC_MAIN_VOLUME: ApplyMasterVolume(copy_); break;
        case IDC_BGM_VOLUME: ApplyBgmVolume(d.IsChecked(IDC_BGM_ON), copy_); break;
        case IDC_VOICE_VOLUME: ApplyVoiceVolume(d.IsChecked(IDC_VOICE_ON) || TestVoicePlays(), copy_); break;
        case IDC_SE_VOLUME:
            // Each channel is decided separately: with effects off and the test on the first
            // channel, the first gets the slider's volume and the second gets 0.
            for (int channel : {kFirstEffectChannel, kSecondEffectChannel})
                SetChannelVolume(channel,
                                 d.IsChecked(IDC_SE_ON) || TestEffectPlaysOn(channel) ? SeVolumeOfSettings(copy_) : 0);
            break;
        default: break;
    }
}

void SoundSettingsDlgProc::OnTrackbar(Dialog& d, int id, TrackMove move, int position) {
    // The new value always fits the byte: a page step forward from 95 gives 105, which is clamped
    // to 100.
    uint8_t* value = VolumeOf(id);
    if (value == nullptr) return;
    *value = static_cast<uint8_t>(SliderValueAfterMove(move, *value, position, kVolumeMax, kVolumePage, true));
    // The value has to be stored first, because ApplySlider takes the volumes from copy_.
    ApplySlider(d, id);
}

// The test voice from its start on the voice channel, heard at the voice
// slider's volume even with the voice switched off.
void SoundSettingsDlgProc::TestVoice() {
    // Whatever was on the voice channel is stopped before its row is overwritten for the test.
    StopStream(GetStreamId(kVoiceChannel));
    CHANNELSTATE& row = ChannelState[kVoiceChannel];
    row.state = 0;
    row.volume = VoiceVolumeOfSettings();
    CopyString(row.name, kChannelNameChars, kTestVoiceName);
    std::u16string path(u"voice/");
    path += kTestVoiceName;
    test_voice_ = PlayOggStream(SoundArchive, path, kVoiceChannel, 0, kNormalRate, VolumeToAttenuation(row.volume), 0);
    // The 1 stands in for the voice switch, and copy_ brings in the slider's present value, which
    // the row's starting volume above was not given.
    ApplyVoiceVolume(1, copy_);
}

// The test effect once on channel 1, or on channel 2 while the page keeps
// a looping effect on channel 1, heard at the effect slider's volume even
// with the effects switched off.
void SoundSettingsDlgProc::TestEffect() {
    const int channel = PageState[PAGE_SE1].kind == 2 ? kSecondEffectChannel : kFirstEffectChannel;
    PlaySe(channel, kTestEffectName, 0);
    // The id can be read only after PlaySe has started the effect; TestEffectPlaysOn later
    // compares against it. Setting the volume comes last so that it replaces the one PlaySe
    // started with.
    test_effect_ = GetStreamId(channel);
    test_effect_channel_ = channel;
    SetChannelVolume(channel, SeVolumeOfSettings(copy_));
}

void SoundSettingsDlgProc::OnCommand(Dialog& d, int id) {
    switch (id) {
        case IDC_VOICE_TEST: TestVoice(); break;
        case IDC_SE_TEST: TestEffect(); break;
        case 1:
            // This is the one place where the radio buttons reach the copy, so a cancelled dialog
            // leaves its enable fields as they were.
            copy_.enableVoice = d.IsChecked(IDC_VOICE_ON) ? 1 : 0;
            copy_.enableBgm = d.IsChecked(IDC_BGM_ON) ? 1 : 0;
            copy_.enableSe = d.IsChecked(IDC_SE_ON) ? 1 : 0;
            d.End(1);
            break;
        case 2: d.End(-1); break;
        default: break;
    }
}

void RunSoundSettingsDialog() {
    platform::Platform* p = platform::CurrentPlatform();
    if (p == nullptr) return;
    CONFIGDATA copy = ConfigData;
    SoundSettingsDlgProc proc(copy);
    // ConfigData has not been written so far, so applying it again restores the volumes heard
    // before the dialog opened.
    if (p->dialogs().RunDialog(platform::Owner::kMainWindow, SoundSettingsDialogTemplate(), proc) != 1) {
        ApplyMasterVolume(ConfigData);
        ApplyBgmVolume(ConfigData.enableBgm);
        ApplyVoiceVolume(ConfigData.enableVoice);
        ApplySeVolume(ConfigData.enableSe);
        return;
    }
    CONFIGDATA& c = ConfigData;
    // Switches are handled before volumes. If both change for one kind, the later call with the
    // copy's volume is the one that stands.
    if (copy.enableVoice != c.enableVoice) {
        c.enableVoice = copy.enableVoice;
        ApplyVoiceVolume(c.enableVoice);
    }
    if (copy.enableBgm != c.enableBgm) {
        c.enableBgm = copy.enableBgm;
        ApplyBgmVolume(c.enableBgm);
    }
    if (copy.enableSe != c.enableSe) {
        c.enableSe = copy.enableSe;
        ApplySeVolume(c.enableSe);
    }
    // The changed volumes, each silent while its kind is switched off.
    if (copy.mainVolume != c.mainVolume) ApplyMasterVolume(copy);
    if (copy.bgmVolume != c.bgmVolume) ApplyBgmVolume(copy.enableBgm, copy);
    if (copy.voiceVolume != c.voiceVolume) ApplyVoiceVolume(copy.enableVoice, copy);
    if (copy.seVolume != c.seVolume) ApplySeVolume(copy.enableSe, copy);
    c = copy;
}

}  // namespace nesu
