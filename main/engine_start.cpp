// The engine's start-up and shutdown around the game loop.
#include "main/engine_start.h"

#include "dxdraw/display/direct_draw.h"
#include "dxdraw/dxdraw/screen_surface.h"
#include "dxdraw/dxsurface/library_init.h"
#include "dxdraw/error_box.h"
#include "dxdraw/input/input.h"
#include "dxdraw/view/draw_view.h"
#include "lib/act.h"
#include "lib/debug.h"
#include "main/command_line.h"
#include "main/driver_dialog.h"
#include "main/error_report.h"
#include "main/main_menu.h"
#include "main/win_app.h"
#include "platform/menu.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "script/frame/cursor_shape.h"
#include "script/frame/frame_loop.h"
#include "script/services/speeds_volumes.h"
#include "script/state/game_state.h"
#include "sound/sound_manager.h"

namespace nesu {

namespace {

int SampleRateOf(int sound_freq) {
    switch (sound_freq) {
        case 1: return 22050;
        case 2: return 11025;
        default: return 44100;
    }
}

// The menu item of a level: message speed levels 0..3, auto speed levels
// 0..4 (level 0 of the auto speed has no item).
int MessageSpeedItem(int level) {
    static constexpr int kItems[] = {ID_MSG_SPEED_FASTEST, ID_MSG_SPEED_FAST, ID_MSG_SPEED_NORMAL, ID_MSG_SPEED_SLOW};
    return level >= 0 && level < 4 ? kItems[level] : ID_MSG_SPEED_NORMAL;
}
int AutoSpeedItem(int level) {
    static constexpr int kItems[] = {ID_AUTO_SPEED_NONE, ID_AUTO_SPEED_FASTEST, ID_AUTO_SPEED_FAST,
                                     ID_AUTO_SPEED_NORMAL, ID_AUTO_SPEED_SLOW};
    return level >= 0 && level < 5 ? kItems[level] : ID_AUTO_SPEED_NORMAL;
}
// The drawing-speed item of a SkipFrame value; values without an item
// check "通常".
int DrawSpeedItem(int skip_frame) {
    switch (skip_frame) {
        case 0: return ID_DRAW_SPEED_AUTO;
        case 2: return ID_DRAW_SPEED_2;
        case 4: return ID_DRAW_SPEED_4;
        case 8: return ID_DRAW_SPEED_8;
        case 16: return ID_DRAW_SPEED_16;
        default: return ID_DRAW_SPEED_1;
    }
}

void CheckMenuRadio(int first, int last, int id) {
    if (MainMenu) MainMenu->CheckRadio(first, last, id);
}

void ShowStartupError(std::u16string_view text) {
    DxDraw::ShowErrorBoxText(platform::Owner::kMainWindow, u"エラー", text);
}

EngineStartCalls StartCalls;

int32_t InitEngineSound(platform::Owner window, const SOUNDINITPARAM* param) {
    return StartCalls.initSound ? StartCalls.initSound(window, param) : InitSound(window, param);
}
int InitEngineInput(const INPUTDESC* desc) {
    return StartCalls.initInput ? StartCalls.initInput(desc) : Input_Init(desc);
}

}  // namespace

EngineStartCalls SetEngineStartCalls(EngineStartCalls calls) {
    EngineStartCalls old = std::move(StartCalls);
    StartCalls = std::move(calls);
    return old;
}

int WinApp::Execute() {
    InitACT();
    DxDirectDraw* display = nullptr;
    DxDraw::DxScreenSurface32* screen = nullptr;
    bool sound_started = false;

    // Whatever has been made, in the shutdown order: screen surface, acts,
    // root group, display, sound, input. A failed start-up step takes this
    // road too, so that it leaves nothing behind.
    auto shut_down = [&] {
        FrameTargets = FRAMETARGETS{};
        m_pScreen = nullptr;
        if (screen) screen->Destroy();
        FreeAllACT();
        if (m_pRoot) m_pRoot->Destroy();
        m_pRoot = nullptr;
        if (display) fullScreenAtShutdown = display->m_bWindowed == 0;
        m_pDisplay = nullptr;
        DestroyDisplay(display);
        if (sound_started) ShutdownSound();
        // The input is never shut down on its own; it lets go of the
        // platform, which ends with the program.
        Input_Reset();
    };

    const uint32_t version = GetDirectXVersion();
    DebugPrintf(u"DirectX=%X\n", version);
    if (version < 0x700) {
        ShowStartupError(u"このゲームをプレイするには DirectX7か、それ以上のバーションをインストールする必要があります。");
        shut_down();
        return 1;
    }

    display = new DxDirectDraw;
    DriverSelector selector;
    if (SelectDriverOption) selector = SelectDriver;
    if (display->Init(m_hWnd, platform::kFrameWidth, platform::kFrameHeight, 24, ConfigData.fullScreen != 0, selector,
                      RefreshRate) != kDisplayOk) {
        // Its boxes said why; nothing of it is in use.
        delete display;
        display = nullptr;
        ShowStartupError(u"ディスプレイの初期化に失敗しました。");
        shut_down();
        return 1;
    }
    // In full screen the menu bar comes down only while the pointer is at
    // the top of the screen.
    if (!display->m_bWindowed) {
        if (platform::Platform* p = PlatformOf(m_hWnd)) p->window().AttachMenu(false);
    }
    display->ClearBackBuffer(0);
    DxDraw::InitBlitter();
    if (NoMmxOption) DxDraw::EnableMMX(0);

    m_pRoot = new DrawGroup;
    m_pRoot->SetPos(0, 0);

    SOUNDINITPARAM sound;
    sound.enable = static_cast<uint32_t>(SoundSwitch);
    sound.sampleRate = static_cast<uint32_t>(SampleRateOf(SoundFreq));
    sound.channels = 2;
    sound.bitsPerSample = 16;
    sound.cooperativeLevel = 2;  // DSSCL_PRIORITY
    sound.highPriority = SoundPriority > 0 ? 1 : 0;
    sound.useDirectMusic = 0;
    if (InitEngineSound(platform::Owner::kMainWindow, &sound) != 0) {
        // The sound manager has shown its box.
        shut_down();
        return 1;
    }
    sound_started = true;

    INPUTDESC input;
    input.window = m_hWnd;
    if (InitEngineInput(&input) != 1) {
        // The input set-up has shown its box.
        shut_down();
        return 1;
    }

    ApplyBgmVolume(ConfigData.enableBgm);
    ApplyVoiceVolume(ConfigData.enableVoice);
    ApplySeVolume(ConfigData.enableSe);

    CheckMenuRadio(ID_MSG_SPEED_SLOW, ID_MSG_SPEED_FASTEST, MessageSpeedItem(MessageWait));
    SetMessageSpeedLevel(MessageWait);
    CheckMenuRadio(ID_AUTO_SPEED_NONE, ID_AUTO_SPEED_FASTEST, AutoSpeedItem(MessageSkip));
    SetAutoSpeedLevel(MessageSkip);

    screen = new DxDraw::DxScreenSurface32(nullptr, nullptr);
    screen->CreateBackBuffer(platform::kFrameWidth, platform::kFrameHeight);
    SetCursorShape(0);

    try {
        CheckMenuRadio(ID_DRAW_SPEED_1, ID_DRAW_SPEED_AUTO, DrawSpeedItem(SkipFrame));
        const uint32_t skip = SkipFrame == 0 ? 1u : static_cast<uint32_t>(SkipFrame - 1);
        screen->m_nSkipReload = skip;
        screen->m_nSkipCounter = skip;
        m_pRoot->AddChild(screen);
        m_pDisplay = display;
        m_pScreen = screen;
        FrameTargets = {m_pRoot, screen, display};
        GameLoop();
    } catch (...) {
        ExceptionHandle e = CurrentExceptionAsError();
        if (e.type != kExceptionQuit) {
            // Missing data are the player's to fix, not an error of the
            // program: no report of the exception itself.
            if (e.type != kExceptionNoData) WriteExceptionReport(e);
            pendingError = e;
        }
    }

    shut_down();
    return 0;
}

}  // namespace nesu
