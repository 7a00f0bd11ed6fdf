// Save slots: the rows of the save database's entry table, addressed by
// number. 1 to 99 are the slots of the save dialog (index = number - 1);
// 91 to 99 are also the ring of quick saves, newest at 91. Number 100 holds
// a quick save for a moment, inside the quick save's own transaction.
//
// Every operation runs in a save-database session of its own, so each is one
// transaction. The operations a player starts (save, quick save, load,
// delete, comment rewrite, the quick-load search) catch the save database's
// error at their edge: the transaction has been rolled back, so every slot
// keeps what it held before, and they answer failure. QuickSave, LoadSlot
// and FindQuickSave show the error box themselves (owned by the main
// window; QuickSave not when its caller takes the error text); SaveSlot,
// DeleteSlot and UpdateSlotComment hand the error text to their caller,
// the save dialog, which shows it in a box of its own. The
// reads the dialog's list makes (SlotExists, ReadSlotSummary,
// ReadSlotThumbnail) throw the error.
#pragma once

#include <string>
#include <string_view>

#include "script/records/save_database.h"
#include "script/records/save_records.h"

namespace nesu {

inline constexpr int kSlotCount = 99;              // the save dialog's slots, 1..99
inline constexpr int kQuickSaveWorkNumber = 100;   // a quick save before it joins the ring

// Saves the game into slot `number`: the comment (converted to CP932 and cut
// at a character boundary within 35 bytes), the local time, CurrentPage, a
// thumbnail (see slot_thumbnail.h), the five page-state records and the
// variable snapshot SavedVariables (the variables as the page began). The
// slot's backlog column becomes NULL. False, with the error text in *error,
// when the save failed; the slot then keeps its earlier save.
bool SaveSlot(int number, std::u16string_view comment, std::u16string* error = nullptr);

// Whether a slot header (of the right length) can be resumed from: false
// for a page the running scenario does not have (CurrentScenario's;
// unchecked outside a session), a page-state record whose name has no
// terminator inside its field, or a record of a kind its record does not
// have. Such a header, like one of the wrong length, marks the slot
// damaged: the list shows it so, it can be deleted and not loaded.
bool SlotHeaderIsIntact(const SAVEDATA2& header);

// Loads slot `number`: StartPage := its page, the page-state records from
// the slot, the backlog emptied, ScriptVariables replaced by the slot's
// variables and snapshotted into SavedVariables. A slot that is missing or
// damaged changes nothing, shows the error box and answers false.
bool LoadSlot(int number);

// Saves into the quick-save ring: the save goes to number 100, 99 is
// dropped, 98..91 move up by one and the new save becomes 91, all in one
// transaction (a failed save renumbers nothing). An empty comment. False
// when it failed: with `error` given, the error text is put there and no
// box is shown (the caller reports the failure its own way); without it,
// after the error box. The error is written to the debug output either way.
bool QuickSave(std::u16string* error = nullptr);

// The index (number - 1) of the newest quick save, the lowest number of
// 91..99 that exists; -1 when there is none, or after the error box when
// the database cannot be read.
int FindQuickSave();

// The first 56 bytes of the slot's header (reserved field, comment, time).
// Throws when the slot is missing or its header is damaged.
void ReadSlotSummary(int number, SLOTSUMMARY* out);
// The slot's thumbnail (header and rows). Throws as ReadSlotSummary; true.
bool ReadSlotThumbnail(int number, SLOTTHUMBNAIL* out);
// Whether the slot has a row. Throws when the database cannot be read.
bool SlotExists(int number);
// Deletes the slot's rows. False, with the error text, when that failed.
bool DeleteSlot(int number, std::u16string* error = nullptr);
// Replaces the comment of a saved slot by `comment` (CP932 bytes; at most
// 35 are kept, cut at a character boundary); nothing for a missing slot.
// False, with the error text, when that failed.
bool UpdateSlotComment(int number, std::string_view comment, std::u16string* error = nullptr);

// The texts of the error boxes: what failed, then the database's own text.
inline constexpr std::u16string_view kSlotErrorCaption = u"エラー";
inline constexpr std::u16string_view kSaveFailedText = u"セーブできませんでした。";
inline constexpr std::u16string_view kLoadFailedText = u"ロードできませんでした。";
inline constexpr std::u16string_view kDeleteFailedText = u"削除できませんでした。";
inline constexpr std::u16string_view kCommentFailedText = u"コメントを修正できませんでした。";
inline constexpr std::u16string_view kListFailedText = u"セーブデータを読み込めませんでした。";
// "<what failed>\n<detail>" (a line feed ending the detail is dropped).
std::u16string SlotErrorText(std::u16string_view what, std::u16string_view detail);

}  // namespace nesu
