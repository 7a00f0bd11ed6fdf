/*
 * Saves, loads, inspects and deletes save slots by moving data between the live script state and
 * the slot's database row. Operations open a session, make their database calls and commit as the
 * last step, so an exception on the way abandons the transaction. Those that report success as a
 * bool with an error text run inside AtEdge; the plain queries for a summary, a thumbnail or a
 * row's existence let the exception reach their caller. Header contents are checked before they
 * are used.
 */
#include "script/saves/save_slots.h"

#include <cstring>
#include <memory>

#include "dxdraw/error_box.h"
#include "lib/exception.h"
#include "lib/text.h"
#include "platform/platform.h"
#include "platform/system_clock.h"
#include "script/records/save_database.h"
#include "script/records/save_records.h"
#include "script/saves/slot_thumbnail.h"
#include "script/state/game_state.h"
#include "script/textscript/script_state.h"
#include "script/textscript/variables.h"

namespace nesu {

namespace {

SYSTEMTIME LocalTimeNow() {
    platform::Platform* p = platform::CurrentPlatform();
    platform::LocalDateTime t;
    if (p != nullptr) {
        t = p->clock().LocalTime();
    } else {
        platform::SystemClock clock;
        t = clock.LocalTime();
    }
    // The values fill SYSTEMTIME by position, and there the day of the week stands before the day
    // of the month.
    return {t.year, t.month, t.dayOfWeek, t.day, t.hour, t.minute, t.second, t.milliseconds};
}

// Copies a page-state record as a NUL-terminated string (the kind byte,
// then the name): only the bytes up to the first NUL count. A record
// without one keeps its last byte as the terminator.
void CopyPageState(PAGESTATE& to, const PAGESTATE& from) {
    const auto* src = reinterpret_cast<const char*>(&from);
    auto* dst = reinterpret_cast<char*>(&to);
    // For a record of kind 0 the length is 0 and a single zero byte is written: the kind is
    // cleared while the target's old name bytes stay.
    const size_t n = strnlen(src, sizeof(PAGESTATE) - 1);
    std::memcpy(dst, src, n);
    dst[n] = 0;
}

// Reads the slot's header and checks it; a damaged one throws as a header
// of the wrong length does.
void ReadIntactHeader(int number, SAVEDATA2* out) {
    TheSaveDatabase.ReadHeader(number, out);
    if (!SlotHeaderIsIntact(*out))
        throw MakeException(kSaveDatabaseSource, __LINE__, kExceptionError, u"%s", kDamagedSlotText);
}

// The save itself; throws the save database's (or the picture loader's)
// error, leaving its session to roll back.
void WriteSlot(int number, std::u16string_view comment) {
    // Under QuickSave this is an inner session: its Commit only lowers the open count, and the
    // outer session decides whether the rows are kept.
    SaveDatabaseSession session;
    auto header = std::make_unique<SAVEDATA2>();  // zero-filled
    const std::string text = Utf16ToCp932(comment);
    // At most 35 bytes go into the zero-filled field, so byte 36 stays 0 as the terminator.
    std::memcpy(header->comment, text.data(), Cp932FittingLength(text, SAVEDATA2::kCommentBytes - 1));
    header->time = LocalTimeNow();
    header->page = TextScript::CurrentPage;
    MakeSlotThumbnail(*header);
    for (int r = 0; r < PAGE_RECORD_COUNT; ++r) CopyPageState(header->pageState[r], PageState[r]);
    TheSaveDatabase.WriteHeader(number, header.get());
    TheSaveDatabase.ClearBacklog(number);
    // The snapshot is stored, not the live ScriptVariables.
    TheSaveDatabase.WriteValueData(number, TextScript::SavedVariables);
    session.Commit();
}

// Runs a slot operation at the player's edge: its error is written to the
// debug output and its text kept in *error; answers whether it succeeded.
// The quiet quit is no failure of the operation and passes on.
template <class F>
bool AtEdge(std::u16string* error, F&& operation) {
    try {
        // A session opened inside operation is already destroyed, and so abandoned, when the
        // handler below runs.
        operation();
        return true;
    } catch (const ExceptionHandle& e) {
        if (e.type == kExceptionQuit) throw;
        WriteExceptionReport(e);
        if (error) *error = std::u16string(e.message_view());
        return false;
    }
}

void ShowSlotError(std::u16string_view what, std::u16string_view detail) {
    DxDraw::ShowErrorBoxText(platform::Owner::kMainWindow, kSlotErrorCaption, SlotErrorText(what, detail));
}

}  // namespace

bool SlotHeaderIsIntact(const SAVEDATA2& header) {
    // Without a current scenario the page cannot be checked, and the header is judged by its page
    // states alone.
    if (CurrentScenario != nullptr && !CurrentScenario->HasStartPage(header.page)) return false;
    for (int r = 0; r < PAGE_RECORD_COUNT; ++r) {
        const PAGESTATE& p = header.pageState[r];
        if (p.kind > kPageStateKindMax[r]) return false;
        // A name needs its terminator only when the kind is not 0, because CopyPageState drops the
        // name of a kind 0 record.
        if (p.kind != 0 && std::memchr(p.name, 0, sizeof p.name) == nullptr) return false;
    }
    return true;
}

std::u16string SlotErrorText(std::u16string_view what, std::u16string_view detail) {
    // Some database messages end in a line break, such as the one for a file that cannot be
    // opened; one is dropped so the text does not end in an empty line.
    if (!detail.empty() && detail.back() == u'\n') detail.remove_suffix(1);
    std::u16string text(what);
    text += u'\n';
    text += detail;
    return text;
}

bool SaveSlot(int number, std::u16string_view comment, std::u16string* error) {
    return AtEdge(error, [&] { WriteSlot(number, comment); });
}

bool LoadSlot(int number) {
    auto header = std::make_unique<SAVEDATA2>();
    TextScript::VariableMap loaded;
    std::u16string error;
    const bool read = AtEdge(&error, [&] {
        SaveDatabaseSession session;
        ReadIntactHeader(number, header.get());
        TheSaveDatabase.ReadValueData(number, loaded);
        session.Commit();
    });
    if (!read) {
        ShowSlotError(kLoadFailedText, error);
        return false;
    }
    // Everything was read: only now does the game change.
    StartPage = header->page;
    for (int r = 0; r < PAGE_RECORD_COUNT; ++r) CopyPageState(PageState[r], header->pageState[r]);
    if (BacklogList) BacklogList->clear();
    // Cleared first, so that variables the save does not contain do not survive the load.
    TextScript::ScriptVariables.Clear();
    for (const auto& [key, variable] : loaded.entries()) TextScript::ScriptVariables.Set(variable->name, variable->value);
    // WriteSlot stores the snapshot, so it is renewed here; otherwise a save made right after
    // loading would still hold the earlier values.
    TextScript::SnapshotVariables();
    return true;
}

bool QuickSave(std::u16string* error) {
    std::u16string text;
    const bool saved = AtEdge(&text, [] {
        SaveDatabaseSession session;
        // WriteSlot is called rather than SaveSlot, so that its exception leaves this lambda and
        // abandons the whole shift instead of turning into false halfway.
        WriteSlot(kQuickSaveWorkNumber, u"");
        TheSaveDatabase.DeleteEntry(kLastQuickSaveNumber);
        // Runs downward so that each target number is already free: 99 was deleted, 98 moves to
        // 99, then 97 to 98, down to 91 to 92. That frees 91 for the new save, which makes the
        // lowest number the latest.
        for (int n = kLastQuickSaveNumber - 1; n >= kFirstQuickSaveNumber; --n) TheSaveDatabase.RenumberEntry(n, n + 1);
        TheSaveDatabase.RenumberEntry(kQuickSaveWorkNumber, kFirstQuickSaveNumber);
        session.Commit();
    });
    if (!saved) {
        if (error)
            *error = std::move(text);
        else
            ShowSlotError(kSaveFailedText, text);
    }
    return saved;
}

int FindQuickSave() {
    int index = -1;
    std::u16string error;
    const bool found = AtEdge(&error, [&] {
        SaveDatabaseSession session;
        index = TheSaveDatabase.FindFirstQuickSave();
        session.Commit();
    });
    if (!found) {
        ShowSlotError(kLoadFailedText, error);
        return -1;
    }
    // The result is a slot index, so number 91 gives 90; -1 means no quick save, or a failure that
    // has already been shown.
    return index;
}

void ReadSlotSummary(int number, SLOTSUMMARY* out) {
    auto header = std::make_unique<SAVEDATA2>();
    SaveDatabaseSession session;
    ReadIntactHeader(number, header.get());
    session.Commit();
    // Copied after the commit, so *out is untouched when reading or committing throws.
    std::memcpy(out, header.get(), sizeof(SLOTSUMMARY));
}

bool ReadSlotThumbnail(int number, SLOTTHUMBNAIL* out) {
    auto header = std::make_unique<SAVEDATA2>();
    SaveDatabaseSession session;
    ReadIntactHeader(number, header.get());
    session.Commit();
    out->header = header->thumbnailHeader;
    std::memcpy(out->pixels, header->thumbnailPixels, sizeof out->pixels);
    return true;
}

bool SlotExists(int number) {
    SaveDatabaseSession session;
    const bool exists = TheSaveDatabase.EntryExists(number);
    session.Commit();
    // False means that the row is absent; a database failure throws instead.
    return exists;
}

bool DeleteSlot(int number, std::u16string* error) {
    return AtEdge(error, [&] {
        SaveDatabaseSession session;
        TheSaveDatabase.DeleteEntry(number);
        session.Commit();
    });
}

bool UpdateSlotComment(int number, std::string_view comment, std::u16string* error) {
    // The cut respects characters: after 34 single bytes a two-byte character would need 36, so 34
    // are kept.
    const std::string text(comment.substr(0, Cp932FittingLength(comment, SAVEDATA2::kCommentBytes - 1)));
    return AtEdge(error, [&] {
        SaveDatabaseSession session;
        TheSaveDatabase.UpdateComment(number, text.c_str());
        session.Commit();
    });
}

}  // namespace nesu
