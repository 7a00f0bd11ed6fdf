// The settings folder: where nesu.ini and save.dat live.
//
// It is "brindlecot/nesu_trial/" in the user's documents folder
// (platform/files.h), or the program folder when there is no documents
// folder. It is created at start-up; a folder that cannot be made (a part
// of its path is a file, or the system refuses) shows
//   "Error: 無効なディレクトリ名です。(%s)"
// with the path, captioned "エラー", and ends the process with exit code 1.
#pragma once

#include <string>
#include <string_view>

namespace nesu {

inline constexpr std::u16string_view kSettingsSubfolder = u"brindlecot/nesu_trial/";
inline constexpr std::u16string_view kSettingsFileName = u"nesu.ini";

// The settings folder (ending with '/', or empty for the current folder)
// and the settings file in it.
extern std::u16string SettingsFolder;
extern std::u16string SettingsFile;
// Both empty again, as the program starts.
void ResetSettingsFolder();

// Sets SettingsFolder and SettingsFile (the program folder must be known,
// command_line.h) and makes the folder with EnsureDirectory.
void FindSettingsFolder();

// Creates every missing folder of `path` up to its last '/'; the part
// after it is not created, so callers end the path with '/'. False when a
// part cannot be made or exists as something other than a folder.
bool CreateFolderPath(std::u16string_view path);
// CreateFolderPath, and on failure the box above and exit code 1.
void EnsureDirectory(std::u16string_view path);
// The box of a folder that cannot be made.
void ShowInvalidDirectory(std::u16string_view path);

}  // namespace nesu
