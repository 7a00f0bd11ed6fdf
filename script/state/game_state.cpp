/*
 * Defines the globals that the game layer shares, together with their start values. The
 * definitions and ResetGameState draw on the same constants and on DefaultConfigData, so a global
 * added here also needs a line in the reset to keep the two in step. The pointers refer to objects
 * owned elsewhere, and the helpers that use one test it for null first.
 */
#include "script/state/game_state.h"

#include <algorithm>

#include "lib/text.h"
#include "platform/menu.h"

namespace nesu {

namespace {

// The start values that are not zero, null or empty.
constexpr int kStartMessageWait = 2;
constexpr int kStartMessageSkip = 3;
// This and the next value are not derived from the levels above: level 2 stands for 200 percent
// and level 3 for 600 ms. Level and live value therefore disagree until SetMessageSpeedLevel and
// SetAutoSpeedLevel run.
constexpr int kStartMessageSpeedPercent = 100;
constexpr int kStartAutoDelay = 1;
constexpr int kStartPage = -1;

}  // namespace

CONFIGDATA DefaultConfigData() {
    CONFIGDATA c{};
    c.fullScreen = 0;
    c.fastDraw = 0;
    c.stopSkipAtUnread = 1;
    c.cancelSkipAtChoice = 1;
    c.red = 64;
    c.green = 64;
    c.blue = 240;
    c.alpha = 160;
    // The view is copied without a terminator; the zeros from the initialiser end the name, so a
    // default face must stay below kFontNameChars characters.
    std::copy(kDefaultFontName.begin(), kDefaultFontName.end(), c.fontName);
    c.enableVoice = c.enableBgm = c.enableSe = 1;
    c.mainVolume = c.bgmVolume = c.voiceVolume = c.seVolume = 50;
    return c;
}

// Static initialisers in other source files must not rely on this value, since the order of
// initialisation between files is not fixed.
CONFIGDATA ConfigData = DefaultConfigData();
int RefreshRate = 0;
int SoundFreq = 0;
int SoundPriority = 0;
int MessageWait = kStartMessageWait;
int MessageSkip = kStartMessageSkip;
int DebugOption = 0;
uint32_t SettingsChanged = 0;

IArchive* SystemArchive = nullptr;
IArchive* ScriptArchive = nullptr;
IArchive* SoundArchive = nullptr;
DxDraw::DxSurface32* SystemImage = nullptr;
platform::Menu* MainMenu = nullptr;
std::vector<std::u16string> FontList;

void EnableMenuCommand(int id, bool enabled) {
    if (MainMenu) MainMenu->Enable(id, enabled);
}

DxDraw::DxDrawGroup* SceneRoot = nullptr;
DxDraw::DxDrawGroup* SceneLayers[kSceneLayerCount] = {};
DxDraw::DxDrawGroup* SceneTopGroup = nullptr;
DxDraw::DxSprite* ScreenSprite = nullptr;
DxDraw::DxSurface32* BackSurface = nullptr;
DxDraw::DxSurfaceSprite32* BlackLayer = nullptr;
DxDraw::DxSurfaceSprite32* WhiteLayer = nullptr;
MessageWindow* GameMessageWindow = nullptr;
uint32_t PendingScreen = 0;

int SkipMode = 0;
int AutoMode = 0;
int MessageShown = 0;
int MessageSpeedPercent = kStartMessageSpeedPercent;
int AutoDelay = kStartAutoDelay;
CHANNELSTATE ChannelState[kChannelCount] = {};
PAGESTATE PageState[PAGE_RECORD_COUNT] = {};

// The names keep their old bytes, whereas ResetGameState clears whole records.
void ClearPageStateKinds() {
    for (PAGESTATE& p : PageState) p.kind = 0;
}

std::deque<BacklogEntry>* BacklogList = nullptr;
std::vector<std::u16string>* AlbumList = nullptr;

bool HasAlbumName(std::u16string_view name) {
    if (!AlbumList) return false;
    for (const std::u16string& entry : *AlbumList)
        if (EqualsNoCase(entry, name)) return true;
    return false;
}

ScriptStateGroup_App* CurrentSession = nullptr;
TextScript::ScriptStateGroup* CurrentScenario = nullptr;
int StartPage = kStartPage;
int PrologueSkip = 0;
int LoadSlotIndex = 0;

void SetLoadSlot(int index) { LoadSlotIndex = index; }

void ResetGameState() {
    ConfigData = DefaultConfigData();
    RefreshRate = 0;
    SoundFreq = 0;
    SoundPriority = 0;
    MessageWait = kStartMessageWait;
    MessageSkip = kStartMessageSkip;
    DebugOption = 0;
    SettingsChanged = 0;

    SystemArchive = ScriptArchive = SoundArchive = nullptr;
    SystemImage = nullptr;
    MainMenu = nullptr;
    // FontList is a container held here, so it is emptied; BacklogList and AlbumList are only
    // pointers and become null.
    FontList.clear();

    SceneRoot = SceneTopGroup = nullptr;
    // The loop variable is a reference to the pointer; a plain copy would leave the array
    // unchanged.
    for (DxDraw::DxDrawGroup*& layer : SceneLayers) layer = nullptr;
    ScreenSprite = nullptr;
    BackSurface = nullptr;
    BlackLayer = WhiteLayer = nullptr;
    GameMessageWindow = nullptr;
    PendingScreen = 0;

    SkipMode = 0;
    AutoMode = 0;
    MessageShown = 0;
    MessageSpeedPercent = kStartMessageSpeedPercent;
    AutoDelay = kStartAutoDelay;
    for (CHANNELSTATE& c : ChannelState) c = CHANNELSTATE{};
    for (PAGESTATE& p : PageState) p = PAGESTATE{};
    BacklogList = nullptr;
    AlbumList = nullptr;

    CurrentSession = nullptr;
    CurrentScenario = nullptr;
    StartPage = kStartPage;
    PrologueSkip = 0;
    LoadSlotIndex = 0;
}

}  // namespace nesu
