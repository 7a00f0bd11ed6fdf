// The state that the game layer's parts share: the settings block and the
// settings values, the game data the shell opens, the scene graph of a
// running script, the page state the commands keep and a slot saves, the
// sound channels' records, the backlog, and the session's globals.
//
// Everything here is a plain global of the main thread. Pointers are null
// outside the lifetime of what they point at; every reader copes with null.
// Who sets what:
//   the shell (main/)           ConfigData and the settings values from
//                                nesu.ini, DebugOption, the archives, the
//                                system sheet, the menu and the font list
//   the play's SceneGraph       the scene graph, while a script run is in
//   (script/play/scene_graph.h)  progress
//   the game session            CurrentSession with CurrentScenario,
//   (script/flow/game_session.h) StartPage, BacklogList, AlbumList
//   the commands                SkipMode, AutoMode, MessageShown,
//                                PendingScreen, ChannelState, PageState
//   the settings dialogs        SettingsChanged, MessageSpeedPercent,
//                                AutoDelay
// ResetGameState (at the end) puts all of it back as the program starts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace nesu {

class IArchive;
namespace platform {
class Menu;
}
namespace DxDraw {
class DxDrawGroup;
class DxSprite;
class DxSurface32;
class DxSurfaceSprite32;
}  // namespace DxDraw

// ---------------------------------------------------------------------
// Settings

inline constexpr size_t kFontNameChars = 32;  // 31 characters and the terminator

// The settings block: read from nesu.ini at start-up, edited on copies by
// the settings dialogs, written back at the end. Volumes are 0..100 in the
// dialogs (a hand-edited file may hold more; see the shell).
struct CONFIGDATA {
    uint8_t fullScreen;          // 1 full screen, 0 window
    uint8_t fastDraw;            // 1: pictures change without their transitions
    uint8_t stopSkipAtUnread;    // 1: skipping stops at a page not read before
    uint8_t cancelSkipAtChoice;  // 1: skip and auto modes end at a choice
    uint8_t red, green, blue, alpha;  // message-window tint and its opacity 0..255
    char16_t fontName[kFontNameChars];  // face of the message font
    uint8_t enableVoice, enableBgm, enableSe;  // sound kinds on (1) or off (0)
    uint8_t mainVolume, bgmVolume, voiceVolume, seVolume;
};
static_assert(sizeof(CONFIGDATA) == 80);
static_assert(offsetof(CONFIGDATA, fontName) == 8);
static_assert(offsetof(CONFIGDATA, enableVoice) == 72);

inline constexpr std::u16string_view kDefaultFontName = u"ＭＳ 明朝";

// The code defaults: window, transitions on, both skip rules on, tint
// 64, 64, 240 at 160, "ＭＳ 明朝", every sound on at 50.
CONFIGDATA DefaultConfigData();

extern CONFIGDATA ConfigData;

// The other settings values (SkipFrame lives with the frame step,
// g_StreamSize with the sound manager).
extern int RefreshRate;    // requested display refresh rate in Hz, 0 default
extern int SoundFreq;      // 0 44100 Hz, 1 22050, 2 11025, others 44100
extern int SoundPriority;  // > 0: high priority for the sound thread
extern int MessageWait;    // message speed level 0..3
extern int MessageSkip;    // auto-mode speed level 0..4

// The debug option of the command line: 0 off, 1 -d, 2 -d2 (acts like 1).
extern int DebugOption;

// Bits of SettingsChanged, raised by the system settings dialog.
enum SettingsChangedBit : uint32_t {
    SETTINGS_STOPSKIP = 4,  // stop-skip-at-unread changed (read by the page break)
    SETTINGS_FONT = 16,     // the message font changed (read by the printing code)
};
extern uint32_t SettingsChanged;

// ---------------------------------------------------------------------
// Game data opened by the shell

extern IArchive* SystemArchive;  // "system.saf"
extern IArchive* ScriptArchive;  // "script.saf" or the folder "script/data"
extern IArchive* SoundArchive;   // "sound.saf" or the folder "script/sound"
// The system image sheet "SYSTEM": the message background, the buttons,
// the panels, the page cursor and the backlog's scroll bar are cut from it.
extern DxDraw::DxSurface32* SystemImage;
// The window's menu bar (menu 110); null without one.
extern platform::Menu* MainMenu;
// The installed faces the system settings dialog offers, in list order.
extern std::vector<std::u16string> FontList;

// Greys (false) or enables (true) a menu command; nothing without a menu.
void EnableMenuCommand(int id, bool enabled);

// ---------------------------------------------------------------------
// The scene graph of a script run (built and torn down by SceneGraph around
// every run, script/play/scene_graph.h)

class MessageWindow;

inline constexpr int kSceneLayerCount = 24;  // layer 0 lowest, 23 topmost

extern DxDraw::DxDrawGroup* SceneRoot;
extern DxDraw::DxDrawGroup* SceneLayers[kSceneLayerCount];
extern DxDraw::DxDrawGroup* SceneTopGroup;   // above every layer
extern DxDraw::DxSprite* ScreenSprite;       // shows the picture on screen (in layer 0)
extern DxDraw::DxSurface32* BackSurface;     // 800 x 600 composition target
extern DxDraw::DxSurfaceSprite32* BlackLayer;
extern DxDraw::DxSurfaceSprite32* WhiteLayer;
extern MessageWindow* GameMessageWindow;

// Bits of PendingScreen.
enum PendingScreenBit : uint32_t {
    PENDING_FILL = 1,     // ScreenSprite shows a solid black or white fill
    PENDING_PICTURE = 2,  // a picture composed on BackSurface waits to be shown
};
extern uint32_t PendingScreen;

// ---------------------------------------------------------------------
// What the commands keep

// 0 off; 1 skip (the skip button); 2 skip while a Shift key is held.
extern int SkipMode;
// 0 off; 1 auto mode (the auto button).
extern int AutoMode;
// 1 once a message has been printed since the last page break.
extern int MessageShown;
// Message speed in percent of the window's base character wait.
extern int MessageSpeedPercent;  // 100 until the settings are applied
// Auto-mode delay in milliseconds.
extern int AutoDelay;  // 1 until the settings are applied

// The record of a sound channel: 0 music, 1 effect 1, 2 effect 2, 3 voice.
inline constexpr size_t kChannelNameChars = 20;  // 19 characters and the terminator
struct CHANNELSTATE {
    int32_t state;
    int32_t volume;  // 0..255
    char16_t name[kChannelNameChars];
};
inline constexpr int kChannelCount = 4;
extern CHANNELSTATE ChannelState[kChannelCount];

// What the page shows and plays, saved with a slot: the kind, then the
// name in CP932, NUL-terminated (at most 30 bytes). Kind 0 is stored as a
// record whose first byte is 0.
struct PAGESTATE {
    uint8_t kind;
    char name[31];
};
static_assert(sizeof(PAGESTATE) == 32);
inline constexpr size_t kPageStateNameBytes = 30;

enum PageStateRecord : int {
    PAGE_BASE = 0,  // 0 black, 1 white, 2 GRP picture, 3 CHR character
    PAGE_CHL = 1,   // 0 none, 1 shown
    PAGE_BGM = 2,   // 0 none, 1 playing
    PAGE_SE1 = 3,   // 0 none, 1 played once, 2 looping
    PAGE_SE2 = 4,
    PAGE_RECORD_COUNT = 5,
};
// The highest kind of each record; a stored record of a higher kind is
// damaged.
inline constexpr uint8_t kPageStateKindMax[PAGE_RECORD_COUNT] = {3, 1, 1, 2, 2};
extern PAGESTATE PageState[PAGE_RECORD_COUNT];
// Sets every record's kind to 0.
void ClearPageStateKinds();

// One message of the backlog: its text with the hero names put in, and
// the upper-cased voice name spoken with it (empty: none).
struct BacklogEntry {
    std::u16string text;
    std::u16string voice;
};
inline constexpr size_t kBacklogCapacity = 60;
// The session's message history, oldest first (null outside a session).
extern std::deque<BacklogEntry>* BacklogList;

// The session's album names seen (null outside a session).
extern std::vector<std::u16string>* AlbumList;
// Whether AlbumList holds the name (ignoring case); false without a list.
bool HasAlbumName(std::u16string_view name);

// ---------------------------------------------------------------------
// The game session

class ScriptStateGroup_App;
namespace TextScript {
class ScriptStateGroup;
}
// The running session's group; null outside RunGame.
extern ScriptStateGroup_App* CurrentSession;
// The same group as the script engine's ScriptStateGroup, for the parts
// below the game's script classes (the save slots check a slot's page
// against it); set and cleared together with CurrentSession.
extern TextScript::ScriptStateGroup* CurrentScenario;
// The page after which the next run starts; -1 from the first node.
extern int StartPage;
// Set by the title when the player chose to skip the prologue.
extern int PrologueSkip;
// The slot index (number - 1) of the load the player chose.
extern int LoadSlotIndex;
// Sets LoadSlotIndex.
void SetLoadSlot(int index);

// ---------------------------------------------------------------------

// Puts every value above back as the program starts: the settings block's
// defaults and the other settings values, no archive, sheet, menu, scene,
// backlog, album list or session, the commands' states off, the channel and
// page records empty, MessageSpeedPercent and AutoDelay as before the
// settings are applied. What the pointers held is not released: their
// owners let go of it first.
void ResetGameState();

}  // namespace nesu
