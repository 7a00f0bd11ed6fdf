#include "script/screens/scene_replay.h"

#include <deque>
#include <optional>
#include <string>

#include "lib/debug.h"
#include "lib/exception.h"
#include "lib/report_sites.h"
#include "platform/menu.h"
#include "script/frame/frame_loop.h"
#include "script/frame/script_exception.h"
#include "script/play/script_state_app.h"
#include "script/play/session_seams.h"
#include "script/screens/page_screen.h"
#include "script/state/game_state.h"
#include "script/state/menu_commands.h"
#include "script/textscript/script_error.h"
#include "script/textscript/variables.h"

namespace nesu {
namespace {

using TextScript::VariableMap;

constexpr std::u16string_view kLabelMissing = u"ラベルが見つかりません。[%s]";

bool SceneUnlocked(std::u16string_view flag) { return CurrentSession && CurrentSession->HasSceneName(flag); }

constexpr PageScreenKind kReplay = {kScenePlayElement, u"title/s_p%d", u"title/s_thumb1", &SceneUnlocked, true};

void CopyVariables(const VariableMap& from, VariableMap& to) {
    to.Clear();
    for (const auto& entry : from.entries()) to.Insert(entry.second->Clone());
}

// What a replay changes for its length, put back on every road out of it.
class ReplayScope {
public:
    ReplayScope() {
        EnableMenuCommand(ID_TO_TITLE, true);
        EnableMenuCommand(ID_LOAD, true);
        if (MainMenu) label_ = MainMenu->Label(ID_TO_TITLE);
        if (label_) MainMenu->SetLabel(ID_TO_TITLE, kReplayMenuLabel);
        CopyVariables(TextScript::ScriptVariables, variables_);
        CopyVariables(TextScript::SavedVariables, snapshot_);
        if (BacklogList) backlog_ = *BacklogList;
        TextScript::SceneReplayMode = 1;
        ClearPageStateKinds();
    }
    ~ReplayScope() {
        TextScript::SceneReplayMode = 0;
        if (label_ && MainMenu) MainMenu->SetLabel(ID_TO_TITLE, *label_);
        CopyVariables(variables_, TextScript::ScriptVariables);
        CopyVariables(snapshot_, TextScript::SavedVariables);
        if (BacklogList) *BacklogList = std::move(backlog_);
    }
    ReplayScope(const ReplayScope&) = delete;
    ReplayScope& operator=(const ReplayScope&) = delete;

private:
    std::optional<std::u16string> label_;
    VariableMap variables_;
    VariableMap snapshot_;
    std::deque<BacklogEntry> backlog_;
};

// The page after which the scene of that label starts. A label that is
// missing or has no page break in front is the scenario's runtime error,
// reported as the run loop reports its own (there is no command, so the
// line is 0).
int SceneStartPage(ScriptStateGroup_App& session, std::u16string_view label) {
    try {
        if (const TextScript::ScriptStateNode* page = session.FindLabel(label)) return page->m_nPage;
        throw TextScript::ScriptError2(0, kLabelMissing, label);
    } catch (const TextScript::ScriptError2& e) {
        DebugPrintf(u"%s(%d): Runtime Error: %s\n", session.m_strFileName, 0, e.message);
        throw MakeException(session.m_strFileName, 0, kExceptionError, u"%s", e.message);
    }
}

void ReplayScene(PageScreen& screen, const PageItemLayout& item) {
    ScriptStateGroup_App& session = *CurrentSession;  // an item is unlocked only in a session
    const int page = SceneStartPage(session, item.flag);
    screen.ShowPage(false);
    int result = 0;
    {
        ReplayScope replay;
        result = session.Run(page);
    }
    // The run takes a confirmed close as its end; here it ends the game.
    if (QuitRequest) throw MakeException(sites::kQuitConfirmed, kExceptionQuit, u"Quit");
    if (result >= kSessionLoadBase) throw ScriptException(SCRIPTEX_LOAD);
}

}  // namespace

void ScenePlayScreen() {
    PageScreen replay(kReplay);
    replay.Run(&ReplayScene);
}

}  // namespace nesu
