// The game's sounds by name: music from "bgm/" on channel 0, voices from
// "voice/" on channel 3 and effects from "se/" on channels 1 and 2, each
// name + ".ogg" in the sound archive.
#pragma once

#include <string_view>

namespace nesu {

class IArchive;

// The stream channels of the game's sounds.
inline constexpr int kMusicChannel = 0;
inline constexpr int kFirstEffectChannel = 1;
inline constexpr int kSecondEffectChannel = 2;
inline constexpr int kVoiceChannel = 3;

// The rate ratio (in 1/4096) of a sound played at its own speed.
inline constexpr int kNormalRate = 4096;

// The longest name a channel's record (ChannelState) keeps.
inline constexpr size_t kChannelNameMax = 19;

// Channel 0 plays the music `name`, looping; channel 3 the voice `name`,
// once. A voice always stops the voice before it; with the voice switch
// off, or (force 0) while skipping or a skip key is held, none starts.
// The music that already plays under the same name (ignoring case) goes on
// without a restart. The channel's record gets state 0, the volume and the
// name; a name longer than the record keeps (19 characters) leaves the
// record's name empty, so that it never passes for another name.
void PlayBgmOrVoice(int channel, std::u16string_view name, int force);

// Stops channel 1 or 2 and plays the effect `name` there, once or looping,
// at the effect volume (silent with the effect switch off).
void PlaySe(int channel, std::u16string_view name, int loop);

// PlayOgg of path + ".ogg": the stream id, or -1.
int PlayOggStream(IArchive* archive, std::u16string_view path, int channel, int loop, int rateRatio,
                  int attenuation, int pan);

}  // namespace nesu
