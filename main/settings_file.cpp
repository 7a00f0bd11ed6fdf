/*
 * Moves the settings between the profile file and the globals: ConfigData and the separate speed,
 * sound and refresh values. Reading gives every value a default and brings several into range, so
 * that a damaged entry does not stop the start. Writing loads the existing file first and replaces
 * single keys in it. ReadStartupSettings ties this to the command line: path, settings folder,
 * settings, then options, which therefore have the last word.
 */
#include "main/settings_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

#include "lib/file.h"
#include "lib/format.h"
#include "lib/text.h"
#include "main/command_line.h"
#include "main/settings_folder.h"
#include "platform/profile.h"
#include "script/config/value_formats.h"
#include "script/frame/frame_loop.h"
#include "script/services/speeds_volumes.h"
#include "script/state/game_state.h"
#include "sound/sound_manager.h"

namespace nesu {

namespace {

constexpr int kDefaultRed = 64, kDefaultGreen = 64, kDefaultBlue = 240, kDefaultAlpha = 160;
// Taken from the tables themselves, so the range checks in ReadSettings follow a change of their
// size.
constexpr int kMessageWaitLevels = static_cast<int>(std::size(MessageSpeedTable));  // 0..3
constexpr int kMessageSkipLevels = static_cast<int>(std::size(AutoSpeedTable));     // 0..4
constexpr int kMaxSkipFrame = 16;

// Keeps the low eight bits: 256 becomes 0 and -1 becomes 255.
uint8_t Low8(int v) { return static_cast<uint8_t>(v); }

// The reading of the text, or the code default for an empty one.
int DecimalOr(std::u16string_view text, int code_default) { return text.empty() ? code_default : ReadDecimal(text); }
// An empty text and a negative number can have different results: for EnableBgm an empty entry
// gives 1, "-1" gives 0.
int NotNegativeOr(std::u16string_view text, int negative, int code_default) {
    int v = DecimalOr(text, code_default);
    return v < 0 ? negative : v;
}

void ReadBaseColor(std::u16string_view text, CONFIGDATA& c) {
    // The numbers not given keep the code defaults.
    int values[4] = {kDefaultRed, kDefaultGreen, kDefaultBlue, kDefaultAlpha};
    // "10,20" changes red and green only and gives 10, 20, 240, 160.
    ScanIntList(text, values, 4);
    c.red = Low8(values[0]);
    c.green = Low8(values[1]);
    c.blue = Low8(values[2]);
    c.alpha = Low8(values[3]);
}

void ReadFontName(std::u16string_view text, CONFIGDATA& c) {
    if (text.empty()) text = kDefaultFontName;
    // One element is kept back for the terminator.
    size_t n = std::min(text.size(), kFontNameChars - 1);
    // A pair cut in two would leave half a character.
    if (n < text.size() && n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
    std::u16string_view kept = text.substr(0, n);
    // Clearing the whole array removes the tail of a longer earlier name and terminates the new
    // one.
    std::fill(std::begin(c.fontName), std::end(c.fontName), u'\0');
    std::copy(kept.begin(), kept.end(), c.fontName);
}

// Any non-zero value is written as 1, so a DisplaySpeed read as 5 comes back as 1.
std::u16string FlagText(uint8_t v) { return v ? u"1" : u"0"; }
std::u16string Number(int v) { return Format(u"%d", v); }

}  // namespace

std::u16string ReadSettings(const platform::ProfileFile& file) {
    // There are two defaults: this one is for a key the file lacks, the one given to DecimalOr or
    // NotNegativeOr for a key whose text is empty.
    auto text = [&](std::u16string_view key, std::u16string_view file_default) {
        return file.Get(kSettingsSection, key, file_default);
    };
    CONFIGDATA& c = ConfigData;
    // Only the exact text "1" means full screen; the file default "2" and everything else give
    // window mode.
    c.fullScreen = text(u"FullScreen", u"2") == u"1" ? 1 : 0;
    c.fastDraw = Low8(DecimalOr(text(u"DisplaySpeed", u"0"), 0));
    c.stopSkipAtUnread = Low8(DecimalOr(text(u"TextSkip1", u"1"), 1));
    c.cancelSkipAtChoice = Low8(DecimalOr(text(u"TextSkip2", u"1"), 1));
    ReadBaseColor(text(u"BaseColor", u"64,64,240,160"), c);
    ReadFontName(text(u"FontName", kDefaultFontName), c);
    c.enableVoice = Low8(NotNegativeOr(text(u"EnableVoice", u"1"), 0, 1));
    c.enableBgm = Low8(NotNegativeOr(text(u"EnableBgm", u"1"), 0, 1));
    c.enableSe = Low8(NotNegativeOr(text(u"EnableSe", u"1"), 0, 1));
    c.mainVolume = Low8(NotNegativeOr(text(u"MainVolume", u"50"), 0, 50));
    c.bgmVolume = Low8(NotNegativeOr(text(u"BgmVolume", u"50"), 0, 50));
    c.voiceVolume = Low8(NotNegativeOr(text(u"VoiceVolume", u"50"), 0, 50));
    c.seVolume = Low8(NotNegativeOr(text(u"SeVolume", u"50"), 0, 50));
    // Beyond the menu's largest step (16) the screen would hardly ever be
    // drawn; such a value takes the default.
    SkipFrame = NotNegativeOr(text(u"SkipFrame", u"1"), 1, 1);
    if (SkipFrame > kMaxSkipFrame) SkipFrame = 1;
    RefreshRate = NotNegativeOr(text(u"RefreshRate", u"0"), 0, 0);
    SoundFreq = NotNegativeOr(text(u"SoundFreq", u"0"), 0, 0);
    SoundPriority = NotNegativeOr(text(u"SoundPriority", u"0"), 0, 0);
    g_StreamSize = NotNegativeOr(text(u"StreamSize", u"4"), 4, 4);
    // The speed tables have 4 and 5 levels; a level outside them takes the
    // default.
    MessageWait = NotNegativeOr(text(u"MessageWait", u"2"), 2, 2);
    if (MessageWait >= kMessageWaitLevels) MessageWait = 2;
    MessageSkip = NotNegativeOr(text(u"MessageSkip", u"3"), 3, 3);
    if (MessageSkip >= kMessageSkipLevels) MessageSkip = 3;
    // The Options text is returned unparsed; ReadStartupSettings appends it to the command line.
    return text(u"Options", u"");
}

std::u16string ReadSettings(std::u16string_view path) { return ReadSettings(platform::ProfileFile::Load(path)); }

// Screen mode and the two message levels come from `state`, not from the globals that ReadSettings
// fills. Options is not put, so this function leaves that entry of the file alone.
void WriteSettings(platform::ProfileFile& file, const SettingsWriteBack& state) {
    auto put = [&](std::u16string_view key, std::u16string_view value) { file.Set(kSettingsSection, key, value); };
    const CONFIGDATA& c = ConfigData;
    put(u"FullScreen", state.fullScreen ? u"1" : u"0");
    put(u"DisplaySpeed", FlagText(c.fastDraw));
    put(u"TextSkip1", FlagText(c.stopSkipAtUnread));
    put(u"TextSkip2", FlagText(c.cancelSkipAtChoice));
    put(u"BaseColor", Format(u"%d,%d,%d,%d", int{c.red}, int{c.green}, int{c.blue}, int{c.alpha}));
    // The field ends at its terminator, or at its end without one.
    const char16_t* font_end = std::find(std::begin(c.fontName), std::end(c.fontName), u'\0');
    put(u"FontName", std::u16string_view(c.fontName, static_cast<size_t>(font_end - c.fontName)));
    put(u"EnableVoice", Number(c.enableVoice));
    put(u"EnableBgm", Number(c.enableBgm));
    put(u"EnableSe", Number(c.enableSe));
    put(u"MainVolume", Number(c.mainVolume));
    put(u"BgmVolume", Number(c.bgmVolume));
    put(u"VoiceVolume", Number(c.voiceVolume));
    put(u"SeVolume", Number(c.seVolume));
    put(u"SkipFrame", Number(SkipFrame));
    put(u"RefreshRate", Number(RefreshRate));
    put(u"SoundFreq", Number(SoundFreq));
    put(u"SoundPriority", Number(SoundPriority));
    put(u"StreamSize", Number(g_StreamSize));
    put(u"MessageWait", Number(state.messageWait));
    put(u"MessageSkip", Number(state.messageSkip));
}

bool WriteSettings(std::u16string_view path, const SettingsWriteBack& state, std::u16string* reason) {
    auto fail = [&](int error) {
        if (reason) *reason = Utf8ToUtf16(std::strerror(error));
        return false;
    };
    platform::ProfileFile file;
    // Cleared so that an error left by an earlier call is not taken for one of this read.
    errno = 0;
    if (auto bytes = ReadWholeFile(path)) {
        // Starting from the present contents lets entries that are not put below survive the
        // rewrite.
        file = platform::ProfileFile::FromBytes(
            std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    } else {
        // Copied at once, because the stat call below can change errno.
        const int error = errno;
        // There but unreadable (a folder, a file without read permission):
        // rewriting it would lose it.
        struct stat st {};
        // If stat finds nothing, `file` stays empty and a new one is written. If it finds
        // something, the reason is EISDIR for a folder, else the read's own error, or EACCES when
        // the read left none.
        if (::stat(NativePath(path).c_str(), &st) == 0)
            return fail(S_ISDIR(st.st_mode) ? EISDIR : error != 0 ? error : EACCES);
    }
    WriteSettings(file, state);
    // errno is read directly after the failed save, before another call can replace it.
    if (!file.Save(path)) return fail(errno);
    return true;
}

// The order matters. The program path is set before the settings folder is looked for, and the
// options are applied after ReadSettings has filled ConfigData: with FullScreen=1 in the file, -w
// still ends in window mode. In the other order the file would overwrite the option.
std::u16string ReadStartupSettings(std::u16string_view command_line) {
    ParseProgramPath(command_line);
    FindSettingsFolder();
    std::u16string line = AppendOptions(command_line, ReadSettings(SettingsFile));
    // Parses the whole line again, the appended Options included; the first pass took nothing but
    // the path.
    ParseCommandLine(line);
    return line;
}

}  // namespace nesu
