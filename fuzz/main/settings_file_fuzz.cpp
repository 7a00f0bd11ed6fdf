// Arbitrary bytes as nesu.ini: every key read into its setting, the speed
// levels put into effect, then the write-back into the same file and a
// second read of what was written. No crash; every setting stays inside
// what its readers index with; the write-back reads back as the values it
// wrote, and keeps the Options line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "main/settings_file.h"
#include "platform/profile.h"
#include "script/frame/frame_loop.h"
#include "script/services/speeds_volumes.h"
#include "script/state/game_state.h"
#include "sound/sound_manager.h"
#include "sound/stream_channel.h"

namespace {

using namespace nesu;

struct Settings {
    CONFIGDATA config;
    int skipFrame, refreshRate, soundFreq, soundPriority, streamSize, messageWait, messageSkip;
    std::u16string options;
};

Settings Read(const platform::ProfileFile& file) {
    Settings s;
    s.options = ReadSettings(file);
    s.config = ConfigData;
    s.skipFrame = SkipFrame;
    s.refreshRate = RefreshRate;
    s.soundFreq = SoundFreq;
    s.soundPriority = SoundPriority;
    s.streamSize = g_StreamSize;
    s.messageWait = MessageWait;
    s.messageSkip = MessageSkip;
    return s;
}

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

// What the rest of the program relies on in every value read.
void CheckRanges(const Settings& s) {
    Check(s.config.fontName[kFontNameChars - 1] == 0);
    Check(s.skipFrame >= 0 && s.refreshRate >= 0 && s.soundFreq >= 0 && s.soundPriority >= 0 && s.streamSize >= 0);
    Check(s.messageWait >= 0 && s.messageWait < 4 && s.messageSkip >= 0 && s.messageSkip < 5);
    (void)ComputeStreamBlocks(44100, 4, s.streamSize);
    (void)MasterVolumeOfSettings(s.config);
    (void)BgmVolumeOfSettings(s.config);
    (void)VoiceVolumeOfSettings(s.config);
    (void)SeVolumeOfSettings(s.config);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::ProfileFile file =
        platform::ProfileFile::FromBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    const Settings first = Read(file);
    CheckRanges(first);

    // The levels as the game keeps them, and as the write-back reads them.
    SetMessageSpeedLevel(first.messageWait);
    SetAutoSpeedLevel(first.messageSkip);
    SettingsWriteBack state;
    state.fullScreen = first.config.fullScreen != 0;
    state.messageWait = GetMessageSpeedLevel();
    state.messageSkip = GetAutoSpeedLevel();
    Check(state.messageWait == first.messageWait && state.messageSkip == first.messageSkip);

    WriteSettings(file, state);
    const platform::ProfileFile written = platform::ProfileFile::FromBytes(file.ToBytes());
    const Settings second = Read(written);
    CheckRanges(second);

    // Flags are written as 0 or 1, everything else as it was read (the
    // font name is written as it stands and read trimmed).
    const CONFIGDATA& a = first.config;
    const CONFIGDATA& b = second.config;
    Check(a.fullScreen == b.fullScreen);
    Check((a.fastDraw != 0) == b.fastDraw && (a.stopSkipAtUnread != 0) == b.stopSkipAtUnread &&
          (a.cancelSkipAtChoice != 0) == b.cancelSkipAtChoice);
    Check(a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha);
    Check(a.enableVoice == b.enableVoice && a.enableBgm == b.enableBgm && a.enableSe == b.enableSe);
    Check(a.mainVolume == b.mainVolume && a.bgmVolume == b.bgmVolume && a.voiceVolume == b.voiceVolume &&
          a.seVolume == b.seVolume);
    Check(first.skipFrame == second.skipFrame && first.refreshRate == second.refreshRate &&
          first.soundFreq == second.soundFreq && first.soundPriority == second.soundPriority &&
          first.streamSize == second.streamSize && first.messageWait == second.messageWait &&
          first.messageSkip == second.messageSkip);
    Check(first.options == second.options);
    return 0;
}
