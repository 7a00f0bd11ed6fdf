/*
 * Builds archive paths from sound names and starts them on stream channels at the volume the
 * settings give. PlayBgmOrVoice and PlaySe both end in PlayOggStream, which adds the extension.
 * Only PlayBgmOrVoice maintains ChannelState, and the name it records there lets a later call
 * recognise a sound that is already playing.
 */
#include "script/services/sound_naming.h"

#include <string>

#include "lib/text.h"
#include "script/frame/input_state.h"
#include "script/services/speeds_volumes.h"
#include "script/state/game_state.h"
#include "sound/sound_manager.h"
#include "sound/volume.h"

namespace nesu {
namespace {

std::u16string_view RecordedName(const CHANNELSTATE& row) { return {row.name, StrLen16(row.name)}; }

std::u16string Joined(std::u16string_view folder, std::u16string_view name) {
    std::u16string path(folder);
    path += name;
    return path;
}

}  // namespace

void PlayBgmOrVoice(int channel, std::u16string_view name, int force) {
    if (channel < 0 || channel >= kChannelCount) return;
    const int id = GetStreamId(channel);
    if (channel == kVoiceChannel && !ConfigData.enableVoice) {
        StopStream(id);
        return;
    }
    if (channel == kVoiceChannel && !force) {
        // Stopping before the skip test silences the previous voice even when no new one starts.
        StopStream(id);
        if (SkipMode != 0 || (InputState.held & INPUT_SKIP)) return;  // no voice while skipping
    }
    CHANNELSTATE& row = ChannelState[channel];
    if (GetStreamState(id) == 1 && EqualsNoCase(RecordedName(row), name)) return;  // the same music goes on
    StopStream(id);
    int volume = VoiceVolumeOfSettings();
    // Switched-off music still starts, at volume 0, so ApplyBgmVolume can make it audible later
    // without a restart.
    if (channel != kVoiceChannel) volume = ConfigData.enableBgm ? BgmVolumeOfSettings() : 0;
    const int attenuation = VolumeToAttenuation(volume);
    row.state = 0;
    row.volume = volume;
    // Emptied first because an overlong name is not copied; the previous name would otherwise
    // remain and could match a later request.
    row.name[0] = 0;
    if (name.size() <= kChannelNameMax) CopyString(row.name, kChannelNameChars, name);
    const std::u16string path = Joined(channel == kMusicChannel ? u"bgm/" : u"voice/", name);
    PlayOggStream(SoundArchive, path, channel, channel == kMusicChannel ? 1 : 0, kNormalRate, attenuation, 0);
}

void PlaySe(int channel, std::u16string_view name, int loop) {
    StopStream(GetStreamId(channel));
    const int volume = ConfigData.enableSe ? SeVolumeOfSettings() : 0;
    PlayOggStream(SoundArchive, Joined(u"se/", name), channel, loop, kNormalRate, VolumeToAttenuation(volume), 0);
}

int PlayOggStream(IArchive* archive, std::u16string_view path, int channel, int loop, int rateRatio, int attenuation,
                  int pan) {
    std::u16string member(path);
    member += u".ogg";
    return PlayOgg(archive, member, channel, loop, rateRatio, attenuation, pan);
}

}  // namespace nesu
