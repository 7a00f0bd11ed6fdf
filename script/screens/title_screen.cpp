#include "script/screens/title_screen.h"

#include <algorithm>
#include <climits>

#include "dxdraw/dxdraw/sprite.h"
#include "platform/window.h"
#include "script/config/system_config.h"
#include "script/dialogs/hero_name_dialog.h"
#include "script/dialogs/save_load_dialog.h"
#include "script/dialogs/sound_settings_dialog.h"
#include "script/dialogs/system_settings_dialog.h"
#include "script/frame/frame_loop.h"
#include "script/frame/script_exception.h"
#include "script/panels/panels.h"
#include "script/pictures/script_image.h"
#include "script/play/scene_graph.h"
#include "script/records/save_records.h"
#include "script/screens/cg_album.h"
#include "script/screens/manual.h"
#include "script/screens/menu_screen.h"
#include "script/screens/scene_replay.h"
#include "script/services/sound_naming.h"
#include "script/state/game_state.h"
#include "sound/sound_manager.h"

namespace nesu {
namespace {

constexpr std::u16string_view kTitleSheet = u"title/title";
constexpr std::u16string_view kPrologueQuestion = u"プロローグをスキップしますか？";
constexpr int kPrologueSeenFlag = kReadFlagCount - 1;

constexpr int kButtonWidth = 248;
constexpr int kButtonHeight = 40;
constexpr int kRowPitch = 48;
constexpr int kNormalTop = 608;
constexpr int kHoverTop = 896;

constexpr int kTitleColumn = 0;
constexpr int kSettingsColumn = 256;
constexpr int kExtrasColumn = 512;
constexpr int kBackRow = 5;

// Blit kernels of the title: 1 brightness (level 0 black, 256 the picture
// itself), 0 a plain copy.
constexpr uint32_t kKernelCopy = 0;
constexpr uint32_t kKernelBrightness = 1;
constexpr int kFadeStep = 17;

enum TitleButton : int { kManual, kNewGame, kLoad, kSettings, kExtras, kLeave };

// The settings menu's buttons open these dialogs; the fourth goes back.
void (*const kSettingsDialogs[])() = {&RunSystemSettingsDialog, &RunSoundSettingsDialog, &ShowHeroNameDialog};
constexpr int kSettingsBack = 3;

// config.xml's menu position kept far enough inside the int range that the
// slots and their hit rectangles cannot overflow (such a menu is simply off
// the screen).
int MenuCoordinate(int v) { return std::clamp(v, INT_MIN / 2, INT_MAX / 2); }

// The button of row `row` of a column, in slot `row` of the menu.
int AddMenuButton(MenuScreen& menu, DxDraw::DxSurface32* sheet, int column, int row) {
    const int x = MenuCoordinate(TitleMenuPosition.x);
    const int y = MenuCoordinate(TitleMenuPosition.y) + kRowPitch * row;
    return menu.AddButton(sheet, AreaFrame(column, kNormalTop + kRowPitch * row, kButtonWidth, kButtonHeight),
                          AreaFrame(column, kHoverTop + kRowPitch * row, kButtonWidth, kButtonHeight), x, y,
                          RECT{x, y, x + kButtonWidth, y + kButtonHeight});
}

void SetKernel(const MenuScreen& screen, uint32_t kernel, int level) {
    for (const SpriteHolder& s : screen.sprites()) {
        s->m_Blt.flags = kernel;
        s->m_Blt.level = static_cast<int16_t>(level);
        s->Invalidate(DxDraw::DIRTY_CHANGED);
    }
}

// Every sprite of the screen through the brightness kernel from one level
// to the other in steps of 17, one frame each.
void FadeBrightness(const MenuScreen& screen, int from, int to) {
    const int step = from < to ? kFadeStep : -kFadeStep;
    for (int level = from;; level += step) {
        SetKernel(screen, kKernelBrightness, level);
        WaitFrame();
        if (level == to) return;
    }
}

// The title's menu loop until its result.
int TitleMenu(MenuScreen& title, DxDraw::DxSurface32* sheet, DxDraw::DxSprite* background) {
    for (;;) {
        switch (title.Choose(MenuBack::kNone)) {
        case kManual:
            title.ShowEntries(false);
            ShowManual();
            title.ShowEntries(true);
            break;
        case kNewGame:
            PrologueSkip = ReadFlags::Test(kPrologueSeenFlag) && ShowYesNoBox(kPrologueQuestion) ? 1 : 0;
            return kTitleNewGame;
        case kLoad: {
            const int slot = RunSaveLoadDialog(kLoadMode);
            if (slot != -1) return slot + kTitleLoadBase;
            break;
        }
        case kSettings:
            title.ShowEntries(false);
            TitleConfigMenu(sheet);
            title.ShowEntries(true);
            break;
        case kExtras:
            title.ShowEntries(false);
            ExtrasMenu(sheet, background);
            title.ShowEntries(true);
            break;
        case kLeave:
            return kTitleLeave;
        default:
            break;
        }
    }
}

}  // namespace

int TitleScreen() {
    PlayBgmOrVoice(kMusicChannel, TitleMusicName, 0);
    const SurfaceRef sheet(LoadScriptImage(ScriptArchive, kTitleSheet, 0, 0));
    MenuScreen title;
    const TEXANIM whole = AreaFrame(0, 0, platform::kFrameWidth, platform::kFrameHeight);
    DxDraw::DxSprite* background = title.AddSprite(sheet.get(), &whole, kKernelBrightness, 0, 0);
    for (int row = kManual; row <= kLeave; ++row) AddMenuButton(title, sheet.get(), kTitleColumn, row);
    SetKernel(title, kKernelBrightness, 0);

    // The fades take no menu jump: one chosen meanwhile waits for the menu.
    FadeBrightness(title, 0, 255);
    SetKernel(title, kKernelCopy, 0);
    PrepareRunStartMemory();  // while the player chooses
    int result = kTitleAgain;
    {
        JumpHandlerScope jumps;
        try {
            result = TitleMenu(title, sheet.get(), background);
        } catch (const ScriptException& e) {
            result = e.code == SCRIPTEX_LOAD ? LoadSlotIndex + kTitleLoadBase : kTitleAgain;
        }
    }
    FadeBrightness(title, 255, 0);
    title.Clear();
    StopStreamChannel(kMusicChannel);
    return result;
}

void TitleConfigMenu(DxDraw::DxSurface32* sheet) {
    MenuScreen menu;
    for (int row : {0, 1, 2, kBackRow}) AddMenuButton(menu, sheet, kSettingsColumn, row);
    for (;;) {
        const int chosen = menu.Choose(MenuBack::kLeftFirst);
        if (chosen == MenuScreen::kBack || chosen == kSettingsBack) return;
        // The chosen button shows its normal frame under the dialog.
        menu.ShowFrame(chosen, false);
        WaitFrame();
        kSettingsDialogs[chosen]();
    }
}

int ExtrasMenu(DxDraw::DxSurface32* sheet, DxDraw::DxSprite* background) {
    enum ExtrasButton : int { kAlbum, kReplay, kBack };
    MenuScreen menu;
    for (int row : {0, 1, kBackRow}) AddMenuButton(menu, sheet, kExtrasColumn, row);
    for (;;) {
        const int chosen = menu.Choose(MenuBack::kLeftFirst);
        if (chosen == MenuScreen::kBack || chosen == kBack) return -1;
        menu.ShowEntries(false);
        background->Hide();
        if (chosen == kAlbum) {
            CgAlbumScreen();
            PlayBgmOrVoice(kMusicChannel, TitleMusicName, 0);
        } else {
            ScenePlayScreen();
        }
        background->Show();
        menu.ShowEntries(true);
    }
}

}  // namespace nesu
