/*
 * Builds and dismantles the view tree and screen surfaces that one script run draws into, all
 * reached through global pointers. The constructor runs Build and, when a step throws, TearDown,
 * which copes with a half-built scene because it tests each pointer first. Ownership is mixed:
 * groups, the screen sprite and the message window are destroyed, while the fade layers and the
 * surfaces are released by hand before the groups go.
 */
#include "script/play/scene_graph.h"

#include "dxdraw/dxdraw/screen_surface.h"
#include "dxdraw/dxdraw/sprite.h"
#include "dxdraw/image/pixel_buffer.h"
#include "dxdraw/text/text_context.h"
#include "lib/worker_threads.h"
#include "script/frame/frame_loop.h"
#include "script/panels/message_window.h"
#include "script/play/scene_helpers.h"
#include "script/state/game_state.h"
#include "sound/sound_manager.h"
#include "sound/stream_channel.h"

namespace nesu {
namespace {

constexpr int kWindowHeight = 200;
// The window covers rows 400 to 599, the bottom third of the 600-row frame.
constexpr int kWindowY = 400;
constexpr int kMarginLeft = 8, kMarginRight = 24, kMarginTop = 44, kMarginBottom = 16;
constexpr int kFontHeight = 32;
constexpr int kLineSpacing = 3;
constexpr int kBaseCharWaitMs = 10;

// An 800 x 600 surface filled opaque black: a new surface's pixels are all
// zero, which is opaque black, so no fill is needed (and its pages are
// touched only when something is drawn).
DxDraw::DxSurface32* NewBlackScreenSurface() {
    auto* s = static_cast<DxDraw::DxSurface32*>(DxDraw::CreateSurface(32));
    s->Create(platform::kFrameWidth, platform::kFrameHeight);
    return s;
}

DxDraw::DxSurfaceSprite32* NewFillLayer(uint32_t color) {
    DxDraw::DxSurfaceSprite32* layer = NewScreenFill(color);
    layer->Hide();
    return layer;
}

void AddToScreen(ssView* view) {
    // Without a screen surface the view stays unattached and the build carries on.
    if (FrameTargets.screen) FrameTargets.screen->AddChild(view);
}

// The scene's four screens and the pictures of a two-layer change with its
// composition.
constexpr size_t kScreenBytes = size_t{platform::kFrameWidth} * platform::kFrameHeight * 4;
// A block is 800 x 600 x 4 = 1,920,000 bytes, so the eight come to 15,360,000.
constexpr size_t kRunStartBlocks = 8;

}  // namespace

void PrepareRunStartMemory() {
    RunOnWorkerThread([] { DxDraw::PixelBuffer::PrepareKept(kScreenBytes, kRunStartBlocks); });
}

SceneGraph::SceneGraph() {
    // Set before Build, or the TearDown in the handler would return at its first test. The
    // destructor does not run for a constructor that throws.
    built_ = true;
    try {
        Build();
    } catch (...) {
        TearDown();
        throw;
    }
}

void SceneGraph::Build() {
    SceneRoot = new DxDraw::DxDrawGroup;
    AddToScreen(SceneRoot);
    for (DxDraw::DxDrawGroup*& layer : SceneLayers) {
        layer = new DxDraw::DxDrawGroup;
        SceneRoot->AddChild(layer);
    }
    SceneTopGroup = new DxDraw::DxDrawGroup;
    AddToScreen(SceneTopGroup);

    DxDraw::DxSurface32* shown = NewBlackScreenSurface();
    try {
        ScreenSprite = new DxDraw::DxSprite(shown, nullptr, 0);
    } catch (...) {
        // Until the sprite exists only this local refers to the surface, so TearDown could not
        // find it.
        shown->Release();
        throw;
    }
    SceneLayers[0]->AddChild(ScreenSprite);

    BackSurface = NewBlackScreenSurface();
    PendingScreen = PENDING_FILL;

    BlackLayer = NewFillLayer(kBlack);
    SceneTopGroup->AddChild(BlackLayer);
    WhiteLayer = NewFillLayer(kWhite);
    SceneTopGroup->AddChild(WhiteLayer);

    GameMessageWindow = new MessageWindow(platform::kFrameWidth, kWindowHeight, kMarginLeft, kMarginRight, kMarginTop,
                                          kMarginBottom);
    SceneLayers[kSceneLayerCount - 1]->AddChild(GameMessageWindow);
    GameMessageWindow->SetPos(0, kWindowY);
    TextScript::DxMessBase* view = GameMessageWindow->GetView();
    view->SetFont(kFontHeight, kLineSpacing, ConfigData.fontName);
    view->SetFlags(view->GetFlags() | DxDraw::TEXT_PROPORTIONAL);
    GameMessageWindow->Hide();
    GameMessageWindow->charWait = kBaseCharWaitMs;
}

void SceneGraph::TearDown() noexcept {
    if (!built_) return;
    built_ = false;
    // The window goes while its layer still stands; left in place, it would go with SceneRoot.
    if (GameMessageWindow) GameMessageWindow->Destroy();
    GameMessageWindow = nullptr;
    if (BlackLayer) BlackLayer->Release();
    if (WhiteLayer) WhiteLayer->Release();
    BlackLayer = WhiteLayer = nullptr;
    if (BackSurface) BackSurface->Release();
    BackSurface = nullptr;
    if (ScreenSprite) {
        // Taken from the sprite, so the surface released is the one it holds at the end.
        DxDraw::DxSurface* shown = ScreenSprite->GetSurface();
        ScreenSprite->SetSurface(nullptr);
        if (shown) shown->Release();
        ScreenSprite->Destroy();
        ScreenSprite = nullptr;
    }
    if (SceneTopGroup) SceneTopGroup->Destroy();
    SceneTopGroup = nullptr;
    if (SceneRoot) SceneRoot->Destroy();
    SceneRoot = nullptr;
    for (DxDraw::DxDrawGroup*& layer : SceneLayers) layer = nullptr;
    for (int channel = 0; channel < kStreamChannelCount; ++channel) StopStreamChannel(channel);
}

}  // namespace nesu
