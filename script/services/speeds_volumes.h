// The settings put into effect: the message and auto-mode speeds by level,
// and the volumes of the four stream channels.
//
// Volumes travel as 0..255 (sound/volume.h turns them into attenuations):
// voice = voiceVolume x 255 / 100; music and effects = (volume x 255 /
// 100) / 10, all divisions truncating, from the 0..100 settings.
#pragma once

#include "script/state/game_state.h"

namespace nesu {

// The message speed in percent of the window's base character wait, by
// level 0..3 (the settings value MessageWait).
inline constexpr int MessageSpeedTable[4] = {0, 50, 200, 400};
// The auto-mode delay in milliseconds, by level 0..4 (MessageSkip).
inline constexpr int AutoSpeedTable[5] = {0, 1, 100, 600, 1000};

// MessageSpeedPercent := the table's value for the level. A level outside
// the table counts as level 2, the level an unknown speed reads back as.
void SetMessageSpeedLevel(int level);
// The level of MessageSpeedPercent: 0, 50, 200, 400 give 0 to 3, any other
// value 2.
int GetMessageSpeedLevel();
// AutoDelay := the table's value for the level. A level outside the table
// counts as level 3, the level an unknown delay reads back as.
void SetAutoSpeedLevel(int level);
// The level of AutoDelay: 0, 1, 100, 600, 1000 give 0 to 4, any other 3.
int GetAutoSpeedLevel();

// The 0..255 volumes of the settings (whatever the switches say), and the
// master volume's.
int BgmVolumeOfSettings(const CONFIGDATA& settings = ConfigData);
int VoiceVolumeOfSettings(const CONFIGDATA& settings = ConfigData);
int SeVolumeOfSettings(const CONFIGDATA& settings = ConfigData);
int MasterVolumeOfSettings(const CONFIGDATA& settings = ConfigData);

// Set the stream playing on the channel (0 music; 3 voice; 1 and 2
// effects) to the settings' volume, or to silence when not enabled.
void ApplyBgmVolume(int enabled, const CONFIGDATA& settings = ConfigData);
void ApplyVoiceVolume(int enabled, const CONFIGDATA& settings = ConfigData);
void ApplySeVolume(int enabled, const CONFIGDATA& settings = ConfigData);
// The master volume of the settings.
void ApplyMasterVolume(const CONFIGDATA& settings = ConfigData);
// Sets the stream playing on the channel to a 0..255 volume.
void SetChannelVolume(int channel, int volume);

}  // namespace nesu
