/*
 * Opens the game data, loads what the whole session shares and runs the start script until it asks
 * for no further run. GameLoop drives the rest: data first, since the system sounds and the system
 * image are read from SystemArchive, then settings, splash and the script loop. Success and
 * failure both leave through the same clean-up, after which a caught exception travels on to the
 * caller. The archives, SystemImage and FontList are globals that other code can see, so they are
 * emptied there.
 */
#include "main/game_loop.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <filesystem>

#include "lib/archive/archive.h"
#include "lib/exception.h"
#include "lib/file.h"
#include "lib/report_sites.h"
#include "lib/text.h"
#include "main/command_line.h"
#include "main/main_menu.h"
#include "main/win_app.h"
#include "platform/fonts/font_source.h"
#include "platform/fonts/glyph_cache.h"
#include "script/config/system_config.h"
#include "script/flow/game_session.h"
#include "script/frame/script_thread.h"
#include "script/panels/brand_splash.h"
#include "script/pictures/script_image.h"
#include "script/records/save_records.h"
#include "script/state/game_state.h"
#include "sound/sound_manager.h"
#include "sound/stream_channel.h"
#include "sound/volume.h"
#include "sound/wave_slots.h"

namespace nesu {

namespace {

constexpr char16_t kSystemArchiveName[] = u"system.saf";

// A path of the data as the player can find it: from the program folder,
// without "..".
std::u16string FullPath(std::u16string_view relative) {
    // With the program folder "/games/app/", "../data/sound.saf" becomes "/games/data/sound.saf".
    // lexically_normal works on the text alone, so the file need not exist, which is the usual
    // case for a path reported as missing.
    std::filesystem::path base =
        AppFolder.empty() ? std::filesystem::current_path() : std::filesystem::path(NativePath(AppFolder));
    std::filesystem::path full = (base / NativePath(relative)).lexically_normal();
    return Utf8ToUtf16(full.string());
}

IArchive* OpenOrNote(IArchive* (*open)(std::u16string_view), const std::u16string& path,
                     std::vector<std::u16string>& missing) {
    IArchive* archive = open(path);
    if (!archive) missing.push_back(FullPath(path));
    return archive;
}

void Release(IArchive*& archive) {
    if (archive) archive->Release();
    // Nulling the pointer makes a second release do nothing.
    archive = nullptr;
}

}  // namespace

std::u16string FindDataFolder() {
    return FileExists(std::u16string(u"./") + kSystemArchiveName) ? u"./" : u"../data/";
}

// A failure does not stop the later opens, so `missing` names everything at once. Archives that
// did open stay open even when the result is false; CloseGameData releases them.
bool OpenGameData(std::vector<std::u16string>& missing) {
    const std::u16string data = FindDataFolder();
    SystemArchive = OpenSafArchive(data + kSystemArchiveName);
    if (!SystemArchive) {
        // Neither place holds a system archive that opens.
        if (data == u"./") missing.push_back(FullPath(data + kSystemArchiveName));
        else {
            // The data folder is "../data/" only because "./" has no system archive, so both
            // places were tried and both are named.
            missing.push_back(FullPath(std::u16string(u"./") + kSystemArchiveName));
            missing.push_back(FullPath(data + kSystemArchiveName));
        }
    }
    const bool development = FileExists(data + u"script/data/_start.txt") && !IgnoreLooseFolders;
    if (development) {
        ScriptArchive = OpenOrNote(OpenDirArchive, data + u"script/data", missing);
        SoundArchive = OpenOrNote(OpenDirArchive, data + u"script/sound", missing);
    } else {
        ScriptArchive = OpenOrNote(OpenSafArchive, data + u"script.saf", missing);
        SoundArchive = OpenOrNote(OpenSafArchive, data + u"sound.saf", missing);
    }
    return SystemArchive && ScriptArchive && SoundArchive;
}

void CloseGameData() {
    Release(SystemArchive);
    Release(ScriptArchive);
    Release(SoundArchive);
}

void LoadSystemSounds() {
    if (!IsSoundEnabled()) return;
    const char16_t* const names[] = {u"SUBMIT.WAV", u"CANCEL.WAV"};
    for (int slot = 0; slot < 2; ++slot) {
        uint32_t size = 0;
        void* riff = ReadArchiveMember(SystemArchive, names[slot], nullptr, &size);
        // A sound that cannot be read leaves its slot unfilled; the other one is still loaded.
        if (!riff) continue;
        LoadWave(slot, riff, size);
        std::free(riff);
    }
}

void StopSystemSounds() {
    for (int channel = 0; channel < kStreamChannelCount; ++channel) StopStreamChannel(channel);
}

std::vector<std::u16string> MakeFontList() {
    std::vector<std::u16string> faces = platform::ListFixedPitchJapaneseFaces();
    const std::u16string own(ConfigData.fontName, StrLen16(ConfigData.fontName));
    if (!own.empty() && std::find(faces.begin(), faces.end(), own) == faces.end()) {
        platform::FontRequest request;
        request.face = own;
        request.height = 32;
        std::u16string error;
        // The configured face is listed only if it can really be opened; a failure just leaves it
        // out, and the error text is dropped.
        if (platform::CurrentGlyphCache().Open(request, &error)) faces.push_back(own);
    }
    return faces;
}

void GreyScenarioCommands() {
    for (int id : {ID_TO_TITLE, ID_SAVE, ID_LOAD, ID_VARIABLES, ID_REWIND}) EnableMenuCommand(id, false);
}

void EnableSettingsCommands(bool enabled) {
    for (int id : {ID_SOUND_SETTINGS, ID_SYSTEM_SETTINGS, ID_HERO_NAME}) EnableMenuCommand(id, enabled);
}

void WinApp::GameLoop() {
    // Holds the exception while the clean-up runs, because that code has to run on the normal way
    // out too.
    std::exception_ptr caught;
    try {
        if (!OpenGameData(missingData))
            throw MakeException(sites::kNoGameData, kExceptionNoData, u"データがありません。");
        LoadSystemSounds();
        SystemImage = LoadScriptImage(SystemArchive, u"SYSTEM", 0, 0);
        FontList = MakeFontList();
        // The percentage is scaled to 0..255 before the conversion: 50 gives 50 * 255 / 100 = 127.
        SetMasterVolume(VolumeToAttenuation(ConfigData.mainVolume * 255 / 100));
        ClearCommonData();
        LoadSystemConfig();

        GreyScenarioCommands();
        // The settings commands stay grey while the splash is showing.
        EnableSettingsCommands(false);
        ShowBrandSplash();
        EnableSettingsCommands(true);

        ResetSessionSeams();
        int code = 0;
        // The code a run returns is passed to the next run of the same script; 0 ends the loop.
        // Threads and scenario commands are put back before each run, so nothing of the previous
        // one carries over there.
        do {
            ResetScriptThreads();
            GreyScenarioCommands();
            code = RunGame(u"_start.txt", code);
            StopSystemSounds();
        } while (code != 0);
    } catch (...) {
        caught = std::current_exception();
    }
    FontList.clear();
    if (SystemImage) SystemImage->Release();
    SystemImage = nullptr;
    ClearScriptVariables();
    ClearSavedVariables();
    StopSystemSounds();
    CloseGameData();
    // Rethrown last, once the globals are cleared; WinApp::Execute sorts it by type.
    if (caught) std::rethrow_exception(caught);
}

}  // namespace nesu
