// The dispatch of the game's command kinds and every game command except
// the message (message_command.cpp), the page break (page_break.cpp) and
// the choices (choices.cpp).
#include <string>

#include "dxdraw/dxdraw/screen_surface.h"
#include "dxdraw/dxdraw/sprite.h"
#include "lib/text.h"
#include "script/frame/frame_loop.h"
#include "script/frame/input_wait.h"
#include "script/frame/script_exception.h"
#include "script/panels/message_window.h"
#include "script/panels/panel_sprites.h"
#include "script/panels/screen_effects.h"
#include "script/pictures/picture_composer.h"
#include "script/pictures/picture_jobs.h"
#include "script/play/page_state.h"
#include "script/play/scene_helpers.h"
#include "script/play/script_state_app.h"
#include "script/play/session_seams.h"
#include "script/services/sound_naming.h"
#include "script/state/game_state.h"
#include "script/textscript/variables.h"
#include "sound/sound_manager.h"

namespace nesu {

using TextScript::ScriptStateNode;
using namespace TextScript;  // the command kinds

namespace {

constexpr uint32_t kFlashPhaseMs = 100;
constexpr int kEndingFadeStep = 5;
constexpr uint32_t kEndingHoldMs = 3000;
constexpr size_t kAlbumNameChars = 3;

bool IsKind(const ScriptStateNode* node, int kind) { return node && node->m_nKind == kind; }

}  // namespace

ScriptStateGroup_App* ScriptStateNode_App::Session() const { return dynamic_cast<ScriptStateGroup_App*>(GetOwner()); }

// What was decoded ahead lies on the road that runs node after node: a
// command that goes elsewhere (a jump, a choice) leaves it behind.
ScriptStateNode* ScriptStateNode_App::Execute() {
    ScriptStateNode* next = ExecuteCommand();
    if (next != GetNext()) DropDecodedAhead();
    return next;
}

ScriptStateNode* ScriptStateNode_App::ExecuteCommand() {
    if (GameSeams.nodeStarted) GameSeams.nodeStarted(*this);
    try {
        switch (m_nKind) {
            case MESSAGE: return Message();
            case GRP: Grp(); break;
            case CHR:
            case CHL: Character(); break;
            case WAV:
            case VOI: MusicOrVoice(); break;
            case SFS: SceneFlag(); break;
            case TOF: WindowOff(); break;
            case FLS: Flash(); break;
            case END:
            case END1:
            case END2: Ending(); break;
            case S1A:
            case S1B:
            case S1M:
            case S2A:
            case S2B:
            case S2M: SoundEffect(); break;
            case PAGE: return PageBreak();
            case SED:
                // Outside a scene replay SED does nothing.
                if (SceneReplayMode) return PageBreak();
                break;
            case SEL: return Choice();
            case SSL: return SelectScreen();
            default: return ScriptStateNode::Execute();
        }
    } catch (ScriptError2& e) {
        e.line = m_nLine;
        throw;
    } catch (const NeighbourError& e) {
        throw e.error;
    }
    return NextNode();
}

// "BLACK" and "WHITE" (in any case) fade the screen to a solid colour, or
// put it up at once with fast draw or while skipping; any other text is a
// GRP picture code, composed on BackSurface for the next flush.
void ScriptStateNode_App::Grp() {
    const std::u16string_view code = ArgView(0);
    const bool black = EqualsNoCase(code, u"BLACK");
    if (black || EqualsNoCase(code, u"WHITE")) {
        if (!ConfigData.fastDraw && SkipMode == 0) {
            if (black)
                FadeScreenOut();
            else
                GrpTransition();
        } else {
            ShowSolidScreen(black ? kBlack : kWhite);
            WaitFrame();
            PendingScreen |= PENDING_FILL;
        }
        SetPageStateKind(PAGE_BASE, black ? 0 : 1);
        SetPageStateKind(PAGE_CHL, 0);
        return;
    }
    SetPageState(PAGE_BASE, 2, code, m_nLine);
    SetPageStateKind(PAGE_CHL, 0);
    const std::u16string prefix(code.substr(0, kAlbumNameChars));
    if (AlbumList && !HasAlbumName(prefix)) AlbumList->push_back(prefix);
    // The pictures decoded ahead for this code are taken on the way; what
    // is left of them (or of another code) goes.
    DecodedAheadDropper drop;
    DrawGrpLayers(code);
    PendingScreen |= PENDING_PICTURE;
}

void DecodeNextGrpAhead(const ScriptStateNode* node) {
    if (!DecodedAheadCode().empty()) return;
    // A long road without a background is not walked to its end at every
    // page break.
    constexpr int kMaxNodesLookedAt = 1024;
    for (int looked = 0; node && looked < kMaxNodesLookedAt; node = node->GetNext(), ++looked) {
        switch (node->m_nKind) {
            case GRP: {
                const std::u16string_view code = node->ArgView(0);
                if (!EqualsNoCase(code, u"BLACK") && !EqualsNoCase(code, u"WHITE")) DecodeGrpAhead(code);
                return;
            }
            case PAGE:
            case MESSAGE:
            case CHR:
            case CHL:
            case LAB:
            case WAV:
            case VOI:
            case PST:
            case RMS:
            case CLM:
            case LGR:
            case DGR:
            case SFS:
            case DON:
            case DOF:
            case TOF:
            case FLS:
            case RSP:
            case RST:
            case RSX:
            case S1A:
            case S1B:
            case S1M:
            case S2A:
            case S2B:
            case S2M: break;
            case SED:
                // The end of a replayed scene; else nothing.
                if (SceneReplayMode) return;
                break;
            default: return;  // a jump, a choice, an ending, the end
        }
    }
}

// CHR draws a character over the base (and is the page's base); CHL adds
// the left character.
void ScriptStateNode_App::Character() {
    const std::u16string_view code = ArgView(0);
    if (m_nKind == CHR) {
        SetPageState(PAGE_BASE, 3, code, m_nLine);
        SetPageStateKind(PAGE_CHL, 0);
    } else {
        SetPageState(PAGE_CHL, 1, code, m_nLine);
    }
    DrawCharacter(code, m_nKind);
    PendingScreen |= PENDING_PICTURE;
}

// WAV plays music on channel 0, VOI a voice on channel 3; "00" stops it.
// A voice next to a message is the message's to speak.
void ScriptStateNode_App::MusicOrVoice() {
    const bool voice = m_nKind == VOI;
    if (voice && (IsKind(GetNext(), MESSAGE) || IsKind(GetPrev(), MESSAGE))) return;
    const int channel = voice ? kVoiceChannel : kMusicChannel;
    const std::u16string_view name = ArgView(0);
    if (EqualsNoCase(name, u"00")) {
        StopStream(GetStreamId(channel));
        if (!voice) SetPageStateKind(PAGE_BGM, 0);
        return;
    }
    RequireNameFits(name, kChannelNameMax, m_nLine);
    if (!voice) SetPageState(PAGE_BGM, 1, name, m_nLine);
    PlayBgmOrVoice(channel, name, 0);
}

// S1x on channel 1, S2x on channel 2: A once, B looping, M stop.
void ScriptStateNode_App::SoundEffect() {
    const bool first = m_nKind <= S1M;
    const int channel = first ? kFirstEffectChannel : kSecondEffectChannel;
    const int record = first ? PAGE_SE1 : PAGE_SE2;
    const int action = m_nKind - (first ? S1A : S2A);  // 0 A, 1 B, 2 M
    if (action == 2) {
        StopStream(GetStreamId(channel));
        SetPageStateKind(record, 0);
        return;
    }
    const std::u16string_view name = ArgView(0);
    const int loop = action == 1 ? 1 : 0;
    SetPageState(record, loop ? 2 : 1, name, m_nLine);
    PlaySe(channel, name, loop);
}

// Unlocks a scene for the scene replay.
void ScriptStateNode_App::SceneFlag() {
    const std::u16string_view name = ArgView(0);
    RequireCp932NameFits(name, kSceneNameMaxBytes, m_nLine);
    if (ScriptStateGroup_App* session = Session()) session->AddSceneName(name);
}

void ScriptStateNode_App::WindowOff() {
    if (GameMessageWindow && GameMessageWindow->IsShown()) GameMessageWindow->CloseAndWait();
    MessageShown = 0;
}

// n white flashes of 100 ms with gaps of 100 ms over the whole scene; the
// screen is white afterwards (n of 0 or less: no flash, the same white).
void ScriptStateNode_App::Flash() {
    const int n = GetArgValue(ArgView(0), 0);
    DxDraw::DxSurfaceSprite32* white = NewScreenFill(kWhite);
    SpriteHolder flash = HoldSprite(white);
    white->Hide();
    if (FrameTargets.screen) FrameTargets.screen->AddChild(white);
    for (int i = 0; i < n; ++i) {
        white->Show();
        WaitInputTimeout(kFlashPhaseMs, 0);
        if (i == n - 1) break;
        white->Hide();
        WaitInputTimeout(kFlashPhaseMs, 0);
    }
    PendingScreen |= PENDING_FILL;
    ShowSolidScreen(kWhite);
    flash.Release();  // it leaves the view tree
    WaitFrame();
}

// The scene fades to black (52 frames), the window goes, three seconds
// pass, END and END2 show the ending, and the run returns to the title. The
// black sprite stays in the scene until the session removes the scene.
void ScriptStateNode_App::Ending() {
    DxDraw::DxSurfaceSprite32* black = NewScreenFill(kBlack);
    SpriteHolder unattached;  // without a scene the sprite is this command's own
    if (DxDraw::DxDrawGroup* top = SceneLayers[kSceneLayerCount - 1])
        top->AddChild(black);
    else
        unattached = HoldSprite(black);
    FadeOpacity(black, 0, 255, kEndingFadeStep);  // 0, 5, ... 255: 52 frames
    if (GameMessageWindow) GameMessageWindow->Hide();
    MessageShown = 0;
    WaitFrame();
    WaitInputTimeout(kEndingHoldMs, 0);
    if (m_nKind != END1 && GameSeams.runEnding) GameSeams.runEnding();
    throw ScriptException(SCRIPTEX_TITLE);
}

}  // namespace nesu
