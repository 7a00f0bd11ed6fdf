#include "script/state/game_state.h"

#include <algorithm>

#include "lib/text.h"
#include "platform/menu.h"

namespace nesu {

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
    std::copy(kDefaultFontName.begin(), kDefaultFontName.end(), c.fontName);
    c.enableVoice = c.enableBgm = c.enableSe = 1;
    c.mainVolume = c.bgmVolume = c.voiceVolume = c.seVolume = 50;
    return c;
}

CONFIGDATA ConfigData = DefaultConfigData();
int RefreshRate = 0;
int SoundFreq = 0;
int SoundPriority = 0;
int MessageWait = 2;
int MessageSkip = 3;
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
int MessageSpeedPercent = 100;
int AutoDelay = 1;
CHANNELSTATE ChannelState[kChannelCount] = {};
PAGESTATE PageState[PAGE_RECORD_COUNT] = {};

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
int StartPage = -1;
int PrologueSkip = 0;
int LoadSlotIndex = 0;

void SetLoadSlot(int index) { LoadSlotIndex = index; }

}  // namespace nesu
