/*
 * Splits the command line into tokens and turns them into the program path, its folder and the
 * option globals. ParseProgramPath is a first pass for the path alone, needed before the settings
 * are read; ParseCommandLine then goes over the complete line and applies the options as well.
 * Each option stores a fixed value and none restores one, so ResetCommandLine is the way back for
 * the six globals defined here. DebugOption and ConfigData.fullScreen live elsewhere and are not
 * reset by it.
 */
#include "main/command_line.h"

#include "lib/cmdline.h"
#include "lib/path.h"
#include "lib/text.h"
#include "main/shell_box.h"
#include "script/state/game_state.h"

namespace nesu {

namespace {

constexpr int kStartSoundSwitch = 1;  // sound on

}  // namespace

std::u16string AppPath;
std::u16string AppFolder;
int SelectDriverOption = 0;
int IgnoreLooseFolders = 0;
int NoMmxOption = 0;
int SoundSwitch = kStartSoundSwitch;

void ResetCommandLine() {
    AppPath.clear();
    AppFolder.clear();
    SelectDriverOption = 0;
    IgnoreLooseFolders = 0;
    NoMmxOption = 0;
    SoundSwitch = kStartSoundSwitch;
}

namespace {

void SetProgramPath(std::u16string_view path) {
    AppPath = path;
    PathParts parts = SplitPath(path);
    AppFolder = parts.drive + parts.dir;
}

// One option token (it starts with '-').
void ApplyOption(std::u16string_view token) {
    // A lone "-" has no second character; it gives 0 and ends in the default case.
    char16_t letter = token.size() > 1 ? ToLowerAscii(token[1]) : u'\0';
    switch (letter) {
        case u'-':
            if (EqualsNoCase(token.substr(2), u"SELDRIVER")) SelectDriverOption = 1;
            break;
        case u'a': IgnoreLooseFolders = 1; break;
        // Only the third character counts: "-d25" gives 2, "-d3" gives 1.
        case u'd': DebugOption = token.size() > 2 && token[2] == u'2' ? 2 : 1; break;
        case u'm': NoMmxOption = 1; break;
        case u's': SoundSwitch = 0; break;
        case u'w': ConfigData.fullScreen = 0; break;
        default: break;  // -e, -i, -o and everything unknown
    }
}

}  // namespace

void ParseProgramPath(std::u16string_view command_line) {
    CmdLine args(command_line, ShowMissingResponseFile);
    while (const char16_t* arg = args.NextArg()) {
        if (arg[0] != u'-') {
            SetProgramPath(arg);
            return;
        }
    }
}

void ParseCommandLine(std::u16string_view command_line) {
    CmdLine args(command_line, ShowMissingResponseFile);
    bool have_path = false;
    while (const char16_t* arg = args.NextArg()) {
        std::u16string_view token(arg);
        // front() needs a non-empty token. An empty one counts as a path, as in ParseProgramPath,
        // where arg[0] is then the terminator.
        if (!token.empty() && token.front() == u'-') {
            ApplyOption(token);
        } else if (!have_path) {
            SetProgramPath(token);
            have_path = true;
        }
    }
}

std::u16string AppendOptions(std::u16string_view command_line, std::u16string_view options) {
    std::u16string line(command_line);
    if (!options.empty()) {
        line += u' ';
        line += options;
    }
    return line;
}

void ShowMissingResponseFile(std::u16string_view text) { ShowExclamationBox(u"Error", text); }

}  // namespace nesu
