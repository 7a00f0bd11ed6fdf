// The MESSAGE command: the window opened, the voice written next to the
// message spoken, the text with the hero names printed character by
// character (at once while skipping) and recorded in the backlog.
#include <memory>
#include <optional>
#include <string>

#include "dxdraw/text/text_context.h"
#include "lib/text.h"
#include "script/frame/frame_loop.h"
#include "script/frame/script_exception.h"
#include "script/panels/font_change.h"
#include "script/panels/message_window.h"
#include "script/panels/screen_effects.h"
#include "script/play/message_text.h"
#include "script/play/script_state_app.h"
#include "script/services/hero_names.h"
#include "script/state/game_state.h"
#include "script/textscript/text_cell.h"

namespace nesu {

using TextScript::DxMessBase;
using TextScript::ScriptStateNode;

namespace {

// Each character waits the window's base wait scaled by the message speed,
// and looks for a font change before its wait.
void SetCharacterWait(DxMessBase* view) {
    view->charDelay = GameMessageWindow->charWait * MessageSpeedPercent / 100;
    view->callback = ThrowIfFontChanged;
    view->callbackParam = 0;
    view->charDelayOn = 1;
}

// The voice named next to the message (the previous node first), or none
// when that node names "00".
std::u16string VoiceNamedBeside(const ScriptStateNode& message) {
    const ScriptStateNode* voice = message.GetPrev();
    if (!voice || voice->m_nKind != TextScript::VOI) voice = message.GetNext();
    if (!voice || voice->m_nKind != TextScript::VOI || voice->ArgView(0) == u"00") return {};
    std::u16string name(voice->ArgView(0));
    ToUpperAsciiInPlace(name);
    return name;
}

void RecordInBacklog(std::u16string text, std::u16string voice) {
    if (!BacklogList) return;
    BacklogList->push_back({std::move(text), std::move(voice)});
    while (BacklogList->size() > kBacklogCapacity) BacklogList->pop_front();
}

// While a neighbour's voice command runs for the message, the message does
// not count as a message, so the voice plays.
class KindAside {
public:
    explicit KindAside(ScriptStateNode& node) : node_(node), kind_(node.m_nKind) {
        node_.m_nKind = TextScript::KIND_TRANSIENT;
    }
    ~KindAside() { node_.m_nKind = kind_; }
    KindAside(const KindAside&) = delete;
    KindAside& operator=(const KindAside&) = delete;

private:
    ScriptStateNode& node_;
    uint8_t kind_;
};

}  // namespace

ScriptStateNode* ScriptStateNode_App::Message() {
    FlushPendingScreen();
    MessageWindow* window = GameMessageWindow;
    if (!window) return NextNode();  // no scene to print in
    if (!window->IsShown()) TextScript::RunWindowAct(window->Open());
    for (ScriptStateNode* neighbour : {GetPrev(), GetNext()}) {
        if (!neighbour || neighbour->m_nKind != TextScript::VOI) continue;
        KindAside aside(*this);
        try {
            neighbour->Execute();
        } catch (const TextScript::ScriptError2& e) {
            throw NeighbourError{e};
        }
    }

    DxMessBase* view = window->GetView();
    view->Clear(0);
    WaitFrame();
    view->SetTextPos(0, 0);
    view->autoDelay = AutoDelay;
    const DxDraw::COLORREF colour = view->GetTextColor();
    const uint32_t rgb = RgbOf(colour);
    const std::u16string text = WithHeroNames(ArgView(0));
    RecordInBacklog(text, VoiceNamedBeside(*this));
    if (SettingsChanged & SETTINGS_FONT) TakeNewFont(view);
    view->SetFlags(view->GetFlags() | DxDraw::TEXT_ANTIALIAS);

    std::optional<int32_t> caught;
    if (SkipMode != 0) {
        PrintMessageAtOnce(view, text);
    } else {
        for (;;) {
            auto cells = std::make_unique<TextScript::TextCell[]>(TextScript::kTextCellCapacity);
            TextScript::ExpandText(0, cells.get(), TextScript::kTextCellCapacity, text.c_str());
            view->SetTextColor(colour);
            SetCharacterWait(view);
            if (!OpensWithSpeaker(text)) {
                // The text starts on the second line; the newline's print
                // resets the waits.
                view->PrintText(0, rgb, 0, u"\n", nullptr, 0);
                SetCharacterWait(view);
            }
            try {
                view->PutCells(0, cells.get());
                break;
            } catch (const ScriptException& e) {
                if (e.code != SCRIPTEX_INTERRUPT) {
                    caught = e.code;
                    break;
                }
                // The font changed while printing: the message again from its
                // start in the new font.
                view->Clear(0);
                view->SetTextPos(0, 0);
                TakeNewFont(view);
            }
        }
    }
    MessageShown = 1;
    if (caught) throw ScriptException(*caught);
    return NextNode();
}

}  // namespace nesu
