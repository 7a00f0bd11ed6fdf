// The game loop's parts: the game data, the system sounds, the font list
// and the greying of the menu's scenario commands.
#pragma once

#include <string>
#include <vector>

namespace nesu {

// Where the game data lie, relative to the program folder (the current
// folder): "./" when "system.saf" is there, else "../data/".
std::u16string FindDataFolder();

// Opens SystemArchive, ScriptArchive and SoundArchive from the data folder:
// the archives "system.saf", "script.saf" and "sound.saf", or in
// development mode (the file "script/data/_start.txt" is there and -a is
// not given) the folders "script/data" and "script/sound" in place of the
// last two. What cannot be opened is added to `missing` (full paths) and
// its archive stays null; true when all three are open.
bool OpenGameData(std::vector<std::u16string>& missing);
// Releases the archives that are open.
void CloseGameData();

// The system sounds "SUBMIT.WAV" and "CANCEL.WAV" of the system archive
// into wave slots 0 and 1, when sound is on.
void LoadSystemSounds();
// Stops stream channels 0 to 3.
void StopSystemSounds();

// The faces the system settings offer: the installed Japanese faces of
// fixed or dual pitch as fontconfig names them, and after them the face
// the settings name when it resolves to a face and is not among them (so
// "ＭＳ 明朝" stays selectable).
std::vector<std::u16string> MakeFontList();

// Greys the commands the game enables only where they apply: back to the
// title, save, load, the variables, and Ctrl+Z's.
void GreyScenarioCommands();
// Greys or enables the settings dialogs' and the name's commands.
void EnableSettingsCommands(bool enabled);

}  // namespace nesu
