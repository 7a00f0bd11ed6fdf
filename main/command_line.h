// The command line of the program and the state it sets.
//
// The command line is the program path followed by the arguments, with the
// settings file's Options value appended (settings_file.h). Tokens come
// from CmdLine (lib/cmdline.h): quoting, and response files named by an
// argument that starts with '@' (a missing one shows "File not found '%s'"
// in a box captioned "Error" and ends the process with exit code 1).
//
// A token that starts with '-' is an option, chosen by its second character
// in either case; the rest of the token is ignored except where said:
//
//   --SELDRIVER  (the text after the dashes equal to "SELDRIVER", case
//                ignored) the display set-up offers the driver choice
//   -a           ignore the loose script folders even when they exist
//   -d           DebugOption 1; -d2 sets 2, which acts like 1
//   -e -i -o...  accepted; they change nothing
//   -m           the blitters do without their MMX kernels
//   -s           sound off
//   -w           window mode (ConfigData.fullScreen = 0)
//
// Any other option is ignored. The first token that is not an option is
// the program path, its folder the program folder; later ones are ignored.
// A later option overrides an earlier one, so the Options of the settings
// file override both the command line and the rest of the file.
#pragma once

#include <string>
#include <string_view>

namespace nesu {

// The program path and its folder (ending with a separator; empty when the
// path has none). Paths have no length limit.
extern std::u16string AppPath;
extern std::u16string AppFolder;
// --SELDRIVER
extern int SelectDriverOption;
// -a
extern int IgnoreLooseFolders;
// -m
extern int NoMmxOption;
// 1 unless -s
extern int SoundSwitch;
// (-d and -d2 set DebugOption of script/state/game_state.h; -w clears
// ConfigData.fullScreen.)

// Puts the six values above back as the program starts: no program path,
// no option given.
void ResetCommandLine();

// Takes the first token that does not start with '-' as the program path
// and sets the program folder from it; options are left alone.
void ParseProgramPath(std::u16string_view command_line);
// Every option of the command line, and the program path as
// ParseProgramPath takes it.
void ParseCommandLine(std::u16string_view command_line);

// The command line with a blank and the Options value after it, or as it
// is when the value is empty.
std::u16string AppendOptions(std::u16string_view command_line, std::u16string_view options);

// The box shown for a response file that cannot be opened (the reader then
// ends the process).
void ShowMissingResponseFile(std::u16string_view text);

}  // namespace nesu
