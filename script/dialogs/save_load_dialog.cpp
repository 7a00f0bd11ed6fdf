/*
 * Shows numbered save slots in a list and saves to, picks, deletes or re-comments the selected
 * one. RunSaveLoadDialog builds the record and the controller; OnInit fills the list, and each
 * selection change reads the slot again, so no summary is kept between events. The list counts
 * from 0 and slots from 1, hence the sel + 1 wherever a slot is addressed. Exceptions of the quit
 * type pass through the handlers here; others end as a damaged line, a grey preview or an error
 * box.
 */
#include "script/dialogs/save_load_dialog.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

#include "dxdraw/dxsurface/surface.h"
#include "dxdraw/error_box.h"
#include "lib/combase/com_ptr.h"
#include "lib/exception.h"
#include "lib/format.h"
#include "lib/text.h"
#include "platform/platform.h"
#include "script/dialogs/dialog_boxes.h"
#include "script/saves/save_slots.h"

namespace nesu {

namespace {

using platform::Answer;
using platform::ControlKind;
using platform::Dialog;
using platform::MessageButtons;
using platform::MessageIcon;

constexpr size_t kCommentColumns = 30;

// What a slot's line shows.
struct SlotLine {
    // The summary may be used only with kSaved; a failed read gives no promise about its contents.
    enum State { kEmpty, kSaved, kDamaged } state = kEmpty;
    SLOTSUMMARY summary{};
};

// Reads one slot for its line. A header that cannot be read marks the slot
// damaged; a database that cannot be read at all throws.
SlotLine ReadSlotLine(int number) {
    SlotLine line;
    // This call stays outside the try block on purpose: an exception from it leaves the function
    // and ends the dialog, where a catch here would turn the slot into a damaged one.
    if (!SlotExists(number)) return line;
    try {
        ReadSlotSummary(number, &line.summary);
        line.state = SlotLine::kSaved;
    } catch (const ExceptionHandle& e) {
        if (e.type == kExceptionQuit) throw;
        line.state = SlotLine::kDamaged;
    }
    return line;
}

// The stored comment: its bytes up to the NUL, at most the whole field.
std::string_view CommentOf(const SLOTSUMMARY& s) { return {s.comment, strnlen(s.comment, sizeof s.comment)}; }

char16_t Lead(bool last_saved) { return last_saved ? u'>' : u' '; }

void ShowError(Dialog& d, std::u16string_view what, std::u16string_view detail) {
    d.MessageBox(Box(SlotErrorText(what, detail), kSlotErrorCaption, MessageButtons::kOk, MessageIcon::kExclamation));
}

bool Confirm(Dialog& d, std::u16string text, std::u16string_view caption) {
    return d.MessageBox(Box(text, caption, MessageButtons::kYesNo, MessageIcon::kQuestion)) == Answer::kYes;
}

// The comment edit's text as the slot stores it: CP932, at most 32 bytes,
// cut at a character boundary.
std::string EditComment(const Dialog& d) {
    // The edit's limit and the slot's limit share the number 32 but count different things.
    // Sixteen full-width characters already fill the 32 bytes; "a" followed by sixteen of them
    // makes 33 bytes and is cut to 31, because the last character must not be split.
    std::string text = Utf16ToCp932(d.GetText(IDC_SLOT_COMMENT));
    text.resize(Cp932FittingLength(text, kSlotCommentChars));
    return text;
}

}  // namespace

platform::DialogTemplate SaveLoadDialogTemplate() {
    platform::DialogTemplate t{u"セーブ", 407, 242, {}, {u"ＭＳ Ｐゴシック", 9}};
    t.Add(ControlKind::kListBox, IDC_SLOT_LIST, u"", 7, 18, 274, 192, platform::kFixedPitch)
        .Add(ControlKind::kEdit, IDC_SLOT_COMMENT, u"", 287, 169, 107, 12)
        .Add(ControlKind::kButton, IDC_SLOT_REWRITE, u"修正", 352, 187, 30, 14)
        .Add(ControlKind::kDefaultButton, 1, u"&OK", 289, 221, 50, 14)
        .Add(ControlKind::kButton, 2, u"ｷｬﾝｾﾙ", 350, 221, 50, 14)
        .Add(ControlKind::kStatic, -1, u"コメント入力", 288, 159, 36, 8)
        .Add(ControlKind::kButton, IDC_SLOT_DELETE, u"削除(&D)", 287, 138, 50, 14)
        .Add(ControlKind::kPicture, IDC_SLOT_PREVIEW, u"", 302, 28, 83, 72)
        .Add(ControlKind::kStatic, -1, u"スロット", 7, 7, 23, 8)
        .Add(ControlKind::kStatic, -1, u"更新日時", 52, 7, 28, 8)
        .Add(ControlKind::kStatic, -1, u"コメント", 122, 7, 22, 8);
    return t;
}

std::u16string FormatSlotLine(int number, bool last_saved, const SLOTSUMMARY* summary) {
    // A null summary stands for an empty slot. The dashes have the widths of the date and time
    // fields, which keeps the columns aligned.
    if (summary == nullptr)
        return Format(u"%c%02d ----/--/-- --:--:-- --------------------------------", Lead(last_saved), number);
    const SYSTEMTIME& t = summary->time;
    // The widths in the format are minimums, so a month of 500 from a bad record would print three
    // digits and push the later columns aside. Clamped, it prints as 99.
    const auto two = [](uint16_t v) { return std::min<int>(v, 99); };
    std::u16string line = Format(u"%c%02d %04d/%02d/%02d %02d:%02d:%02d ", Lead(last_saved), number,
                                 std::min<int>(t.wYear, 9999), two(t.wMonth), two(t.wDay), two(t.wHour),
                                 two(t.wMinute), two(t.wSecond));
    // The comment's columns are its CP932 bytes: a double-byte character
    // takes two cells of the fixed-pitch list.
    const std::string_view comment = CommentOf(*summary);
    AppendCp932ToUtf16(line, comment);
    // Four full-width characters are 8 bytes and get 22 blanks. The test also guards the unsigned
    // subtraction: a comment of 32 bytes would otherwise wrap to a huge padding count.
    if (comment.size() < kCommentColumns) line.append(kCommentColumns - comment.size(), u' ');
    line += u' ';
    return line;
}

std::u16string FormatDamagedSlotLine(int number, bool last_saved) {
    return Format(u"%c%02d ****/**/** **:**:** %s", Lead(last_saved), number, kDamagedSlotText);
}

void FillSaveSlotList(Dialog& dialog, const SaveLoadDialogRecord& record) {
    for (int n = 1; n <= record.slotCount; ++n) {
        // selectAtStart is a line index: 4 marks slot 5, and -1 matches no line.
        const bool last = n - 1 == record.selectAtStart;
        const SlotLine line = ReadSlotLine(n);
        switch (line.state) {
            case SlotLine::kEmpty: dialog.AddItem(IDC_SLOT_LIST, FormatSlotLine(n, last, nullptr)); break;
            case SlotLine::kSaved: dialog.AddItem(IDC_SLOT_LIST, FormatSlotLine(n, last, &line.summary)); break;
            case SlotLine::kDamaged: dialog.AddItem(IDC_SLOT_LIST, FormatDamagedSlotLine(n, last)); break;
        }
    }
}

void SaveLoadDlgProc::OnInit(Dialog& d) {
    d.SetTitle(SaveMode() ? u"セーブ" : u"ロード");
    FillSaveSlotList(d, record_);
    d.SetTextLimit(IDC_SLOT_COMMENT, kSlotCommentChars);
    if (SaveMode()) {
        // The button is gone for the rest of a save-mode dialog, so later code must check the mode
        // before it touches this control, as SelectionChanged does.
        d.Remove(IDC_SLOT_REWRITE);
        d.SetText(1, u"セーブ");
    }
    const SIZE size = d.ControlSize(IDC_SLOT_PREVIEW);
    preview_.width = std::max(0, size.cx);
    preview_.height = std::max(0, size.cy);
    // Grey is drawn first because SelectionChanged leaves the preview alone when no line is
    // selected. The size must already be in preview_ by now.
    ShowPreview(d, 0, false);
    // An index outside the list, such as -1 or 99 with 99 slots, selects nothing.
    const bool listed = record_.selectAtStart >= 0 && record_.selectAtStart < record_.slotCount;
    d.Select(IDC_SLOT_LIST, listed ? record_.selectAtStart : -1);
    SelectionChanged(d);
    d.Focus(IDC_SLOT_LIST);
}

void SaveLoadDlgProc::SelectionChanged(Dialog& d) {
    const int sel = d.Selection(IDC_SLOT_LIST);
    if (sel < 0) return;
    const int n = sel + 1;
    const SlotLine line = ReadSlotLine(n);
    const bool saved = line.state == SlotLine::kSaved;
    // Loading and rewriting need a readable header, while deleting needs only an occupied slot, so
    // a damaged one can still be removed. Save mode leaves the buttons enabled, and Delete itself
    // turns away an empty slot.
    if (!SaveMode()) {
        d.Enable(1, saved);
        d.Enable(IDC_SLOT_REWRITE, saved);
        d.Enable(IDC_SLOT_DELETE, line.state != SlotLine::kEmpty);
    }
    d.SetText(IDC_SLOT_COMMENT, saved ? Cp932ToUtf16(CommentOf(line.summary)) : std::u16string());
    ShowPreview(d, n, saved);
}

// The preview: the slot's thumbnail copied 1:1 to the top left of the
// control's picture, or plain grey when the slot has none.
void SaveLoadDlgProc::ShowPreview(Dialog& d, int number, bool saved) {
    if (preview_.width <= 0 || preview_.height <= 0) return;
    // The whole picture is filled before any copying, so whatever the thumbnail does not cover, or
    // fails to supply, stays grey. One fill byte is enough because the three colour bytes of
    // kPreviewGrey are all 0x80.
    preview_.pixels.assign(static_cast<size_t>(preview_.width) * static_cast<size_t>(preview_.height) * 3,
                           static_cast<uint8_t>(kPreviewGrey & 0xFF));
    if (saved) {
        auto thumb = std::make_unique<SLOTTHUMBNAIL>();
        bool read = false;
        try {
            read = ReadSlotThumbnail(number, thumb.get());
        } catch (const ExceptionHandle& e) {
            // A thumbnail that cannot be read is not reported; the slot remains usable and only
            // its preview stays grey.
            if (e.type == kExceptionQuit) throw;
        }
        ComPtr<DxDraw::DxSurface> surface;
        if (read && thumb->header.biSize != 0) surface.reset(DxDraw::CreateSurface(32));
        if (surface && surface->CreateFromDib(thumb.get(), sizeof(SLOTTHUMBNAIL))) {
            // Taking the smallest of the three sizes keeps the loops inside both the surface and
            // the preview buffer.
            const int w = std::min({preview_.width, surface->GetWidth(), SAVEDATA2::kThumbnailWidth});
            const int h = std::min({preview_.height, surface->GetRowCount(), SAVEDATA2::kThumbnailHeight});
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    const uint8_t* from = surface->GetPixelAddress(x, y);
                    // Preview rows are packed without padding: in a picture 100 wide, the pixel at
                    // x 2, y 3 starts at byte (3 * 100 + 2) * 3 = 906.
                    uint8_t* to = &preview_.pixels[(static_cast<size_t>(y) * preview_.width + x) * 3];
                    to[0] = from[0];
                    to[1] = from[1];
                    to[2] = from[2];
                }
            }
        }
    }
    d.SetPicture(IDC_SLOT_PREVIEW, preview_);
}

void SaveLoadDlgProc::OnCommand(Dialog& d, int id) {
    switch (id) {
        case 1:
            if (SaveMode())
                Save(d);
            else
                Load(d);
            break;
        case 2: d.End(-1); break;
        case IDC_SLOT_REWRITE:
            if (!SaveMode()) RewriteComment(d);
            break;
        case IDC_SLOT_DELETE: Delete(d); break;
        default: break;
    }
}

void SaveLoadDlgProc::OnSelectionChanged(Dialog& d, int id) {
    if (id == IDC_SLOT_LIST) SelectionChanged(d);
}

void SaveLoadDlgProc::OnDoubleClick(Dialog& d, int id) {
    // In save mode a double click writes nothing.
    if (id == IDC_SLOT_LIST && !SaveMode()) Load(d);
}

bool SaveLoadDlgProc::OnEditEnter(Dialog& d, int id) {
    if (id != IDC_SLOT_COMMENT || SaveMode()) return false;  // Enter saves in save mode
    RewriteComment(d);
    d.Focus(IDC_SLOT_LIST);
    return true;
}

void SaveLoadDlgProc::Save(Dialog& d) {
    const int sel = d.Selection(IDC_SLOT_LIST);
    if (sel < 0) return;
    const int n = sel + 1;
    // Only an occupied slot, damaged ones included, asks first; an empty slot is saved at once.
    // Answering no keeps the dialog open.
    if (SlotExists(n) && !Confirm(d, Format(u"%d番のデータに上書きしてもよろしいですか？", n), u"上書き")) return;
    std::u16string error;
    // The comment goes to CP932 and back so that SaveSlot receives text already cut to the stored
    // length.
    if (!SaveSlot(n, Cp932ToUtf16(EditComment(d)), &error)) {
        ShowError(d, kSaveFailedText, error);
        return;
    }
    // Ending with the index is allowed only after a successful save, since RunSaveLoadDialog then
    // records it as the last slot.
    d.End(sel);
}

void SaveLoadDlgProc::Load(Dialog& d) {
    const int sel = d.Selection(IDC_SLOT_LIST);
    if (sel < 0) return;
    // The slot is read again because a double click arrives here without regard to the OK button's
    // enabled state. An empty or damaged slot leaves the dialog open.
    if (ReadSlotLine(sel + 1).state == SlotLine::kSaved) d.End(sel);
}

void SaveLoadDlgProc::RewriteComment(Dialog& d) {
    const int sel = d.Selection(IDC_SLOT_LIST);
    if (sel < 0) return;
    const int n = sel + 1;
    if (ReadSlotLine(n).state == SlotLine::kDamaged) return;  // its header is not rewritten
    std::u16string error;
    if (!UpdateSlotComment(n, EditComment(d), &error)) {
        ShowError(d, kCommentFailedText, error);
        return;
    }
    // Refilling loses the selection, so it is restored before SelectionChanged asks for it.
    Refill(d);
    d.Select(IDC_SLOT_LIST, sel);
    SelectionChanged(d);
}

void SaveLoadDlgProc::Delete(Dialog& d) {
    const int sel = d.Selection(IDC_SLOT_LIST);
    if (sel < 0) return;
    const int n = sel + 1;
    if (!SlotExists(n)) return;
    if (!Confirm(d, Format(u"%d番のデータを削除してもよろしいですか？", n), u"削除")) return;
    std::u16string error;
    if (!DeleteSlot(n, &error)) {
        ShowError(d, kDeleteFailedText, error);
        return;
    }
    Refill(d);
    SelectionChanged(d);  // the refilled list has no selection
}

void SaveLoadDlgProc::Refill(Dialog& d) {
    // FillSaveSlotList only appends, so without the clearing a list of 99 lines would grow to 198.
    // The ">" mark stays on the line recorded when the dialog opened.
    d.ClearItems(IDC_SLOT_LIST);
    FillSaveSlotList(d, record_);
}

int RunSaveLoadDialog(int mode) {
    platform::Platform* p = platform::CurrentPlatform();
    if (p == nullptr) return -1;
    const SaveLoadDialogRecord record{mode, kSlotCount, CommonData.lastSlot};
    SaveLoadDlgProc proc(record);
    int result = -1;
    try {
        // Database errors raised while the dialog fills its list or reads a slot surface here.
        // After the error box the caller gets -1, the same answer as for a cancel.
        result = p->dialogs().RunDialog(platform::Owner::kMainWindow, SaveLoadDialogTemplate(), proc);
    } catch (const ExceptionHandle& e) {
        if (e.type == kExceptionQuit) throw;
        WriteExceptionReport(e);
        DxDraw::ShowErrorBoxText(platform::Owner::kMainWindow, kSlotErrorCaption,
                                 SlotErrorText(kListFailedText, e.message_view()));
        return -1;
    }
    // A line index is stored, so saving to slot 7 records 6. Load mode leaves lastSlot unchanged
    // here.
    if (mode == kSaveMode && result != -1) CommonData.lastSlot = result;
    return result;
}

}  // namespace nesu
