// The settings file nesu.ini, section "nesu".
//
// Keys, in the order they are read and written back, with the text a
// missing key stands for, how its text is read, the value an empty text
// gives, and how it is written back:
//
//   FullScreen    "2"    1 when the text is exactly "1", else 0   0     "1" when the display was in
//                                                                       full screen at shutdown, else "0"
//   DisplaySpeed  "0"    decimal, low 8 bits                      0     "1" if non-zero, else "0"
//   TextSkip1     "1"    decimal, low 8 bits                      1     "1" / "0"
//   TextSkip2     "1"    decimal, low 8 bits                      1     "1" / "0"
//   BaseColor     "64,64,240,160"  four decimals separated by commas, low 8 bits of each; the
//                        ones not given keep 64, 64, 240, 160      "%d,%d,%d,%d"
//   FontName      "ＭＳ 明朝"  copied, cut to 31 characters     "ＭＳ 明朝"   "%s"
//   EnableVoice, EnableBgm, EnableSe
//                 "1"    decimal, negative gives 0, low 8 bits    1     "%d"
//   MainVolume, BgmVolume, VoiceVolume, SeVolume
//                 "50"   as EnableVoice (no upper limit)          50    "%d"
//   SkipFrame     "1"    decimal; negative or above 16 gives 1    1     "%d"
//   RefreshRate, SoundFreq, SoundPriority
//                 "0"    decimal, negative gives 0                0     "%d"
//   StreamSize    "4"    decimal, negative gives 4                4     "%d"
//   MessageWait   "2"    decimal; negative or above 3 gives 2     2     "%d" of the current level
//   MessageSkip   "3"    decimal; negative or above 4 gives 3     3     "%d" of the current level
//   Options       ""     text appended to the command line        -     not written
//
// "Decimal" reads as the runtime's wtoi does: blanks, a sign, the digits up
// to the first other character (none gives 0), beyond the int range the
// nearest int. The targets are ConfigData and the settings values of
// script/state/game_state.h, SkipFrame (script/frame/frame_loop.h) and
// g_StreamSize (sound/sound_manager.h). Keys and lines the program does not
// know are kept when the file is written back.
#pragma once

#include <string>
#include <string_view>

namespace nesu {

namespace platform {
class ProfileFile;
}

inline constexpr std::u16string_view kSettingsSection = u"nesu";

// Reads every key into its target; returns the Options value.
std::u16string ReadSettings(const platform::ProfileFile& file);
// The same from a file (a missing or unreadable one reads as empty).
std::u16string ReadSettings(std::u16string_view path);

// What the write-back takes from its caller: whether the display was in
// full screen when the engine shut down (false when no display was made),
// and the message and auto-mode speed levels that the current speeds
// read back as.
struct SettingsWriteBack {
    bool fullScreen = false;
    int messageWait = 2;
    int messageSkip = 3;
};

// Writes every key but Options into the file, in one rewrite; keeps its
// other lines. A file that is there but cannot be read is left alone.
// False when nothing could be written (the file is then as it was), with
// the system's word for why in `reason`.
bool WriteSettings(std::u16string_view path, const SettingsWriteBack& state, std::u16string* reason = nullptr);
// The same changes made to a file in memory.
void WriteSettings(platform::ProfileFile& file, const SettingsWriteBack& state);

// The start of the program up to its window: the program path of the
// command line, the settings folder (settings_folder.h; the process ends
// when it cannot be made), the settings file, and the options of the
// command line with the file's Options after them (command_line.h).
// Returns that whole command line.
std::u16string ReadStartupSettings(std::u16string_view command_line);

}  // namespace nesu
