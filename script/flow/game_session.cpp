#include "script/flow/game_session.h"

#include <deque>
#include <exception>
#include <string>
#include <vector>

#include "lib/archive/archive.h"
#include "lib/debug.h"
#include "lib/exception.h"
#include "lib/report_sites.h"
#include "platform/platform.h"
#include "script/pictures/picture_jobs.h"
#include "script/play/rewind_point.h"
#include "script/play/script_state_app.h"
#include "script/records/save_database.h"
#include "script/records/save_records.h"
#include "script/saves/save_slots.h"
#include "script/screens/ending.h"
#include "script/screens/title_screen.h"
#include "script/services/hero_names.h"
#include "script/state/game_state.h"
#include "script/state/menu_commands.h"
#include "script/textscript/text_cell.h"
#include "script/textscript/variables.h"

namespace nesu {

namespace {

constexpr std::u16string_view kIvFileName = u"iv.txt";
constexpr std::u16string_view kPrologueLabel = u"PRSK";
constexpr std::u16string_view kPrologueSeenVariable = u"REPR";
constexpr int kPrologueSeenFlag = kReadFlagCount - 1;
constexpr std::u16string_view kGlobalsFailedText = u"セーブデータを書き込めませんでした。";
constexpr std::u16string_view kGlobalsFailedCaption = u"エラー";

// What a session owns besides its group: CurrentSession (and
// CurrentScenario), the backlog and the album names, the page state's
// kinds. Let go however the session ends.
class SessionScope {
public:
    explicit SessionScope(ScriptStateGroup_App& group) : group_(group) {
        CurrentSession = &group;
        CurrentScenario = &group;
    }
    ~SessionScope() { End(); }
    SessionScope(const SessionScope&) = delete;
    SessionScope& operator=(const SessionScope&) = delete;

    void OpenLists() {
        BacklogList = new std::deque<BacklogEntry>;
        AlbumList = new std::vector<std::u16string>;
    }
    void End() noexcept {
        DropDecodedAhead();
        group_.ClearSceneNames();
        ClearPageStateKinds();
        delete BacklogList;
        BacklogList = nullptr;
        delete AlbumList;
        AlbumList = nullptr;
        CurrentSession = nullptr;
        CurrentScenario = nullptr;
    }

private:
    ScriptStateGroup_App& group_;
};

// The page after which a new game that skips the prologue starts: the page
// break in front of the label PRSK; -1 (the first node) without that label.
// A label without a page break in front is a runtime error, reported as the
// run loop reports its own.
int PrologueStartPage(ScriptStateGroup_App& group) {
    try {
        const TextScript::ScriptStateNode* page = group.FindLabel(kPrologueLabel);
        return page ? page->m_nPage : -1;
    } catch (const TextScript::ScriptError2& e) {
        DebugPrintf(u"%s(%d): Runtime Error: %s\n", group.m_strFileName, e.line, e.message);
        throw MakeException(group.m_strFileName, e.line, kExceptionError, u"%s", e.message);
    }
}

// The box of a failed closing write: true for Retry. Without a platform
// to ask on, the write is given up.
bool AskToWriteGlobalsAgain(const ExceptionHandle& e) {
    platform::Platform* p = platform::CurrentPlatform();
    if (p == nullptr) return false;
    platform::MessageBoxParams box;
    box.text = SlotErrorText(kGlobalsFailedText, e.message_view());
    box.caption = std::u16string(kGlobalsFailedCaption);
    box.buttons = platform::MessageButtons::kRetryCancel;
    box.icon = platform::MessageIcon::kExclamation;
    return p->dialogs().MessageBox(platform::Owner::kMainWindow, box) == platform::Answer::kRetry;
}

// The title, the new game or the load, and the run.
int PlaySession(ScriptStateGroup_App& group, int code) {
    if (code < kSessionLoadBase) {
        const int title = GameSeams.titleScreen ? GameSeams.titleScreen() : 1;
        if (title == -1) return kSessionTitle;
        if (title == 0) return kSessionLeave;
        if (title == 1)
            code = 0;
        else if (title >= kSessionLoadBase)
            code = title;
    }
    ClearPageStateKinds();
    EnableMenuCommand(ID_TO_TITLE, true);
    EnableMenuCommand(ID_LOAD, true);
    if (code >= kSessionLoadBase) {
        // A load that cannot be made leaves the player at the title.
        if (!GameSeams.loadSlot || !GameSeams.loadSlot(code - 1)) return kSessionTitle;
    } else {
        StartPage = -1;
        if (PrologueSkip) {
            PrologueSkip = 0;
            StartPage = PrologueStartPage(group);
        }
    }
    // The variables as the run starts (a load's, or none) are the snapshot
    // that a save before the first page break writes and that the scenario
    // back returns to.
    TextScript::SnapshotVariables();
    KeepRewindPoint(StartPage);
    int result;
    for (;;) {
        TextScript::SceneReplayMode = 0;
        result = group.Run(StartPage);
        if (result != kSessionRewind) break;
        // The scenario back: the current page again, in the same session.
        GoBackToRewindPoint();
    }
    if (TextScript::GetArgValue(kPrologueSeenVariable, 0) != 0) ReadFlags::Set(kPrologueSeenFlag);
    return result;
}

// The closing write of the global rows. When it fails (another program
// holds the file, a read-only folder, a full disk), the player is asked:
// Retry writes the same rows again, Cancel gives up and the error is passed
// on (unless an earlier one is).
void WriteGlobalsAtEnd(ScriptStateGroup_App& group, std::exception_ptr& first) {
    for (;;) {
        try {
            SaveGlobals(group.sceneNames(), *AlbumList);
            return;
        } catch (const ExceptionHandle& e) {
            if (e.type != kExceptionQuit && AskToWriteGlobalsAgain(e)) continue;
            if (!first) first = std::current_exception();
            return;
        } catch (...) {
            if (!first) first = std::current_exception();
            return;
        }
    }
}

}  // namespace

void ResetSessionSeams() { GameSeams = SessionSeams{&TitleScreen, &LoadSlot, &RunEnding, nullptr}; }

int RunGame(std::u16string_view startFile, int code) {
    ScriptStateGroup_App group;
    SessionScope scope(group);
    TextScript::SetHeroNameProvider([](int which) { return std::u16string(HeroName(which)); });
    std::exception_ptr first;  // the error passed on after the clean-up
    int result = kSessionLeave;
    bool globals_read = false;
    ScriptText start_text;  // kept until the end
    try {
        {
            const ScriptText iv = LoadScriptFile(kIvFileName);
            group.LoadIVTables(iv.data(), iv.size(), kIvFileName);
        }
        start_text = LoadScriptFile(startFile);
        group.Compile(start_text.data(), start_text.size(), startFile);

        // Variables the compiler declared do not survive into the run.
        group.ClearSceneNames();
        TextScript::ClearScriptVariables();
        ClearPageStateKinds();
        scope.OpenLists();
        OpenSaveDatabase(group.sceneNames(), *AlbumList);
        globals_read = true;

        EnableMenuCommand(ID_TO_TITLE, true);
        PrologueSkip = 0;
        try {
            result = PlaySession(group, code);
        } catch (const ExceptionHandle& e) {
            result = kSessionLeave;
            if (e.type != kExceptionQuit) first = std::current_exception();
        }
    } catch (...) {
        first = std::current_exception();
    }
    if (globals_read) WriteGlobalsAtEnd(group, first);
    scope.End();
    if (first) std::rethrow_exception(first);
    return result;
}

ScriptText LoadScriptFile(std::u16string_view name) {
    uint32_t size = 0;
    void* text = ScriptArchive ? ReadArchiveText(ScriptArchive, name, nullptr, &size) : nullptr;
    if (!text)
        throw MakeException(sites::kScriptFileNotFound, kExceptionError, u"Script: file not found '%s'",
                            name);
    return ScriptText(text, size);
}

void ClearScriptVariables() { TextScript::ClearScriptVariables(); }
void ClearSavedVariables() { TextScript::ClearVariableSnapshot(); }

}  // namespace nesu
