// The game's script group: its nodes, the scene around every run, the
// page-state restore and the scene-replay names.
#include "script/play/script_state_app.h"

#include "dxdraw/dxdraw/sprite.h"
#include "lib/text.h"
#include "script/frame/frame_loop.h"
#include "script/panels/message_window.h"
#include "script/pictures/picture_composer.h"
#include "script/pictures/picture_jobs.h"
#include "script/play/page_state.h"
#include "script/play/scene_graph.h"
#include "script/play/scene_helpers.h"
#include "script/play/session_seams.h"
#include "script/services/sound_naming.h"
#include "script/state/game_state.h"
#include "sound/sound_manager.h"

namespace nesu {
namespace {

constexpr size_t kSceneNameRoom = 256;
constexpr int kNotifyCloseScene = 0x5000;

enum BaseKind : uint8_t { BASE_BLACK = 0, BASE_WHITE = 1, BASE_GRP = 2, BASE_CHR = 3 };
enum SoundKind : uint8_t { SOUND_ONCE = 1, SOUND_LOOP = 2 };

}  // namespace

ScriptStateGroup_App::ScriptStateGroup_App() = default;
ScriptStateGroup_App::~ScriptStateGroup_App() = default;

TextScript::ScriptStateNode* ScriptStateGroup_App::CreateNode() { return new ScriptStateNode_App(m_nLine); }

int ScriptStateGroup_App::Run(int page) {
    SkipMode = 0;
    AutoMode = 0;
    MessageShown = 0;
    jumpFlag = 0;
    // What is decoded ahead goes with the run, however it ends.
    DecodedAheadDropper drop_ahead;
    SceneGraph scene;
    // The run's first background decodes while the run starts; after the
    // scene, whose surfaces take the picture memory kept from before first.
    DecodeNextGrpAhead(FindStartNode(page));
    ApplyMessageWindowColor(&ConfigData);
    RestorePageState();
    const int r = ScriptStateGroup::Run(page);
    scene.TearDown();
    WaitFrame();  // the emptied screen is shown
    switch (r) {
        case TextScript::RUN_ENDED: return kSessionLeave;
        case TextScript::RUN_TITLE: return kSessionTitle;
        case TextScript::RUN_LOAD: return LoadSlotIndex + kSessionLoadBase;
        case TextScript::RUN_REWIND: return TextScript::SceneReplayMode ? kSessionLeave : kSessionRewind;
        default: return kSessionLeave;
    }
}

// In this order: the music, the looping effects (an effect played once is
// not repeated), the base picture, the left character. The pictures are
// composed on BackSurface and appear with their fade at the first flush; a
// black or white base is put on the screen at once.
void ScriptStateGroup_App::RestorePageState() {
    if (PageState[PAGE_BGM].kind != 0) PlayBgmOrVoice(kMusicChannel, PageStateName(PAGE_BGM), 1);
    if (PageState[PAGE_SE1].kind == SOUND_LOOP) PlaySe(kFirstEffectChannel, PageStateName(PAGE_SE1), 1);
    if (PageState[PAGE_SE2].kind == SOUND_LOOP) PlaySe(kSecondEffectChannel, PageStateName(PAGE_SE2), 1);
    switch (PageState[PAGE_BASE].kind) {
        case BASE_BLACK:
        case BASE_WHITE:
            PendingScreen |= PENDING_FILL;
            ShowSolidScreen(PageState[PAGE_BASE].kind == BASE_WHITE ? kWhite : kBlack);
            break;
        case BASE_GRP:
            PendingScreen |= PENDING_PICTURE;
            DrawGrpLayers(PageStateName(PAGE_BASE));
            break;
        case BASE_CHR:
            PendingScreen |= PENDING_PICTURE;
            DrawCharacter(PageStateName(PAGE_BASE), kCharacterModeChr);
            break;
        default: break;
    }
    if (PageState[PAGE_CHL].kind != 0) {
        PendingScreen |= PENDING_PICTURE;
        DrawCharacter(PageStateName(PAGE_CHL), kCharacterModeChl);
    }
}

int ScriptStateGroup_App::Notify(int code, int /*a*/, int /*b*/) {
    if (code != kNotifyCloseScene) return 0;
    if (GameMessageWindow) GameMessageWindow->Hide();
    for (int channel = 0; channel < kChannelCount; ++channel) {
        StopStreamChannel(channel);
        ChannelState[channel].name[0] = 0;
    }
    return 1;
}

bool ScriptStateGroup_App::HasSceneName(std::u16string_view name) const {
    for (const std::u16string& s : scene_names_)
        if (EqualsNoCase(s, name)) return true;
    return false;
}

void ScriptStateGroup_App::AddSceneName(std::u16string_view name) {
    if (HasSceneName(name)) return;
    std::u16string upper(name);
    ToUpperAsciiInPlace(upper);
    scene_names_.push_back(std::move(upper));
}

void ScriptStateGroup_App::ClearSceneNames() {
    scene_names_.clear();
    scene_names_.reserve(kSceneNameRoom);
}

}  // namespace nesu
