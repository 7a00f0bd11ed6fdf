// The save/load dialog (dialog 110): the 99 slots with their time and
// comment, the thumbnail of the selected slot, a comment edit, delete, and
// in load mode the comment rewrite. In save mode the dialog makes the save
// itself; in load mode it only answers the chosen slot, which the caller
// then loads. The menu opens it in either mode, the title screen in load
// mode.
//
// Save-database failures inside the dialog never end the game: a failed
// save, delete or comment rewrite shows an error box and the dialog stays
// open; a slot whose header is damaged is listed as damaged (it can be
// deleted or saved over, not loaded); a database that cannot be read at all
// ends the dialog with an error box, as if it had been cancelled.
#pragma once

#include <string>

#include "platform/dialog.h"
#include "script/records/save_records.h"

namespace nesu {

inline constexpr int kSaveMode = 0;
inline constexpr int kLoadMode = 1;

// The controls of dialog 110 (1 is the OK button, 2 Cancel).
enum SaveLoadControl : int {
    IDC_SLOT_LIST = 1021,
    IDC_SLOT_COMMENT = 1023,
    IDC_SLOT_REWRITE = 1024,  // "修正", load mode only
    IDC_SLOT_DELETE = 1025,
    IDC_SLOT_PREVIEW = 1058,
};

inline constexpr int kSlotCommentChars = 32;  // what the edit takes, and the bytes a comment keeps
inline constexpr uint32_t kPreviewGrey = 0x808080;

// What the dialog is opened with.
struct SaveLoadDialogRecord {
    int mode = kSaveMode;     // kSaveMode or kLoadMode
    int slotCount = 99;       // lines of the list, slot numbers 1..slotCount
    int selectAtStart = -1;   // line index selected at start and marked ">"; -1 none
};

// Dialog 110 as it stands before the mode is applied.
platform::DialogTemplate SaveLoadDialogTemplate();

// The list line of slot `number`: with a summary,
// "%c%02d %04d/%02d/%02d %02d:%02d:%02d %-30hs " (the comment padded to 30
// columns by its CP932 bytes, so a full-width character takes two; date and
// time fields out of range are clamped to their widths); without one, the
// empty line "%c%02d ----/--/-- --:--:-- --------------------------------".
// The lead character is '>' for the last-saved slot, else a blank.
std::u16string FormatSlotLine(int number, bool last_saved, const SLOTSUMMARY* summary);
// The line of a slot whose header cannot be read.
std::u16string FormatDamagedSlotLine(int number, bool last_saved);

// Adds one line per slot to the dialog's list. Throws the save database's
// error when the database cannot be read.
void FillSaveSlotList(platform::Dialog& dialog, const SaveLoadDialogRecord& record);

// The dialog's procedure: the controller of dialog 110.
class SaveLoadDlgProc : public platform::DialogController {
public:
    explicit SaveLoadDlgProc(const SaveLoadDialogRecord& record) : record_(record) {}

    void OnInit(platform::Dialog& d) override;
    void OnCommand(platform::Dialog& d, int id) override;
    void OnSelectionChanged(platform::Dialog& d, int id) override;
    void OnDoubleClick(platform::Dialog& d, int id) override;
    bool OnEditEnter(platform::Dialog& d, int id) override;

private:
    bool SaveMode() const { return record_.mode == kSaveMode; }
    void SelectionChanged(platform::Dialog& d);
    void ShowPreview(platform::Dialog& d, int number, bool saved);
    void Save(platform::Dialog& d);
    void Load(platform::Dialog& d);
    void RewriteComment(platform::Dialog& d);
    void Delete(platform::Dialog& d);
    void Refill(platform::Dialog& d);

    SaveLoadDialogRecord record_;
    platform::Image24 preview_;
};

// Runs the dialog over the main window: the chosen line index (slot number
// - 1), or -1 when it was cancelled. In save mode the save has been made
// when an index comes back, and the index becomes the last-saved slot of
// CommonData.
int RunSaveLoadDialog(int mode);

}  // namespace nesu
