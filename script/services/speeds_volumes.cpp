/*
 * Converts settings levels and percentages into the values the running game uses. The speed
 * setters index a table and the getters search the same table backwards, sharing one default level
 * per speed. The Apply functions scale a setting to 0..255 and pass it on as an attenuation; they
 * leave ChannelState untouched.
 */
#include "script/services/speeds_volumes.h"

#include "script/services/sound_naming.h"
#include "script/state/game_state.h"
#include "sound/sound_manager.h"
#include "sound/volume.h"

namespace nesu {
namespace {

constexpr int kDefaultMessageSpeedLevel = 2;
constexpr int kDefaultAutoSpeedLevel = 3;

// The fallback is a level, not a value, and it must be a valid index because it is used unchecked.
template <size_t N>
int ValueAt(const int (&table)[N], int level, int fallback) {
    return level >= 0 && level < static_cast<int>(N) ? table[level] : table[fallback];
}

template <size_t N>
int LevelOf(const int (&table)[N], int value, int fallback) {
    for (size_t i = 0; i < N; ++i)
        if (table[i] == value) return static_cast<int>(i);
    return fallback;
}

}  // namespace

void SetMessageSpeedLevel(int level) {
    MessageSpeedPercent = ValueAt(MessageSpeedTable, level, kDefaultMessageSpeedLevel);
}
// The start value 100 is not in the table, so it reads back as level 2, whose own entry is 200.
int GetMessageSpeedLevel() { return LevelOf(MessageSpeedTable, MessageSpeedPercent, kDefaultMessageSpeedLevel); }

void SetAutoSpeedLevel(int level) { AutoDelay = ValueAt(AutoSpeedTable, level, kDefaultAutoSpeedLevel); }
int GetAutoSpeedLevel() { return LevelOf(AutoSpeedTable, AutoDelay, kDefaultAutoSpeedLevel); }

// A setting of 50 gives 12750 / 100 = 127, then 12; settings of 3 or less truncate to 0.
int BgmVolumeOfSettings(const CONFIGDATA& settings) { return settings.bgmVolume * 255 / 100 / 10; }
int VoiceVolumeOfSettings(const CONFIGDATA& settings) { return settings.voiceVolume * 255 / 100; }
int SeVolumeOfSettings(const CONFIGDATA& settings) { return settings.seVolume * 255 / 100 / 10; }
int MasterVolumeOfSettings(const CONFIGDATA& settings) { return settings.mainVolume * 255 / 100; }

void SetChannelVolume(int channel, int volume) { SetStreamVolume(GetStreamId(channel), VolumeToAttenuation(volume)); }

// Only the argument decides silence; settings.enableBgm is not read here.
void ApplyBgmVolume(int enabled, const CONFIGDATA& settings) {
    SetChannelVolume(kMusicChannel, enabled ? BgmVolumeOfSettings(settings) : 0);
}
void ApplyVoiceVolume(int enabled, const CONFIGDATA& settings) {
    SetChannelVolume(kVoiceChannel, enabled ? VoiceVolumeOfSettings(settings) : 0);
}
void ApplySeVolume(int enabled, const CONFIGDATA& settings) {
    const int volume = enabled ? SeVolumeOfSettings(settings) : 0;
    SetChannelVolume(kFirstEffectChannel, volume);
    SetChannelVolume(kSecondEffectChannel, volume);
}
void ApplyMasterVolume(const CONFIGDATA& settings) {
    SetMasterVolume(VolumeToAttenuation(MasterVolumeOfSettings(settings)));
}

}  // namespace nesu
