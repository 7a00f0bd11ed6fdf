/*
 * Keeps a dialog's controls purely as data, so that a program can play the user without any
 * window. The driving methods act as the user: they check that the dialog is open and the control
 * can be used, update its state, then call the controller. The controller answers through the
 * Dialog methods, which change the same control list but send no events back. Controller calls run
 * through Guard, so an exception closes the dialog with -1 instead of reaching the driver. Once
 * End has run, driving methods refuse further input, while queries still work.
 */
#include <algorithm>

#include "platform/headless/headless_platform.h"

namespace nesu::platform {

namespace {

bool TakesFocus(ControlKind k) {
    switch (k) {
        case ControlKind::kStatic:
        case ControlKind::kGroupBox:
        case ControlKind::kPicture: return false;
        default: return true;
    }
}

// Dialog units to pixels.
int Pixels(int units) { return units * 3 / 2; }

}  // namespace

// Copies each template entry into a Control whose text and state can then change on their own.
HeadlessDialog::HeadlessDialog(HeadlessPlatform& platform, const DialogTemplate& desc, DialogController& controller)
    : platform_(platform), template_(desc), controller_(controller), title_(desc.title) {
    int group = -1;
    bool in_group = false;
    for (const ControlTemplate& c : desc.controls) {
        Control k;
        k.def = c;
        k.text = c.text;
        if (c.kind == ControlKind::kRadio) {
            // A run of adjacent radio buttons shares a group, and a flag or an interruption starts
            // the next one. Radio, radio, button, radio gives groups 0, 0, none, 1; a further
            // radio with kNewGroup gets 2.
            if (!in_group || (c.flags & kNewGroup)) ++group;
            in_group = true;
            k.group = group;
        } else {
            in_group = false;
        }
        controls_.push_back(std::move(k));
    }
    // Initial focus goes to the first control in template order whose kind takes it.
    for (const Control& c : controls_) {
        if (TakesFocus(c.def.kind)) {
            focus_ = c.def.id;
            break;
        }
    }
}

HeadlessDialog::Control* HeadlessDialog::Find(int id) {
    for (Control& c : controls_) {
        // Controls with id -1 can't be addressed, and removed ones look absent to every caller.
        // The pointer refers into controls_, which is filled in the constructor and not resized
        // afterwards.
        if (c.def.id == id && id != -1 && !c.removed) return &c;
    }
    return nullptr;
}

const HeadlessDialog::Control* HeadlessDialog::Find(int id) const {
    return const_cast<HeadlessDialog*>(this)->Find(id);
}

// Gate for simulated input: null unless the dialog is open and the control is present, enabled and
// of a listed kind.
HeadlessDialog::Control* HeadlessDialog::Usable(int id, std::initializer_list<ControlKind> kinds) {
    if (!open_) return nullptr;
    Control* c = Find(id);
    if (!c || !c->enabled) return nullptr;
    if (std::find(kinds.begin(), kinds.end(), c->def.kind) == kinds.end()) return nullptr;
    return c;
}

template <class F>
void HeadlessDialog::Guard(F&& call) {
    try {
        call();
    } catch (...) {
        // Only the first exception is kept. End does nothing if the controller had already closed
        // the dialog, so an earlier result survives.
        if (!error_) error_ = std::current_exception();
        End(-1);
    }
}

void HeadlessDialog::RunInit() {
    Guard([&] { controller_.OnInit(*this); });
}

void HeadlessDialog::Command(int id) {
    Guard([&] { controller_.OnCommand(*this, id); });
}

// --- driving ---

bool HeadlessDialog::Click(int id) {
    Control* c = Usable(id, {ControlKind::kButton, ControlKind::kDefaultButton, ControlKind::kRadio,
                             ControlKind::kCheckBox});
    if (!c) return false;
    focus_ = id;
    // Check state changes before the command is sent, so the controller reads the new state in
    // OnCommand.
    if (c->def.kind == ControlKind::kRadio) SetChecked(id, true);
    if (c->def.kind == ControlKind::kCheckBox) c->checked = !c->checked;
    Command(id);
    return true;
}

bool HeadlessDialog::PressEnter() {
    if (!open_) return false;
    const Control* f = Find(focus_);
    if (f && f->enabled && f->def.kind == ControlKind::kEdit) {
        bool taken = false;
        int id = focus_;
        Guard([&] { taken = controller_.OnEditEnter(*this, id); });
        // If the handler closed the dialog, or threw and Guard closed it, the key counts as used
        // and no kOk command follows.
        if (taken || !open_) return true;
    } else if (f && f->enabled && f->def.kind == ControlKind::kButton) {
        Command(focus_);  // Enter presses the focused push button
        return true;
    }
    Command(static_cast<int>(Answer::kOk));
    return true;
}

bool HeadlessDialog::PressEscape() {
    if (!open_) return false;
    // Escape only sends the cancel command; the dialog stays open unless the controller calls End.
    Command(static_cast<int>(Answer::kCancel));
    return true;
}

bool HeadlessDialog::CloseBox() { return PressEscape(); }

bool HeadlessDialog::Type(int id, std::u16string_view text) {
    Control* c = Usable(id, {ControlKind::kEdit});
    if (!c) return false;
    focus_ = id;
    // Replaces the whole text rather than appending. Filtering precedes the cut, so dropped
    // characters don't use up the limit, which counts UTF-16 units; 0 means unlimited.
    std::u16string t = (c->def.flags & kNumbersOnly) ? DigitsOnly(text) : std::u16string(text);
    if (c->limit > 0 && t.size() > static_cast<size_t>(c->limit)) t.resize(static_cast<size_t>(c->limit));
    c->text = t;
    return true;
}

bool HeadlessDialog::SelectLine(int id, int index) {
    Control* c = Usable(id, {ControlKind::kComboBox, ControlKind::kListBox});
    if (!c || index < 0 || index >= static_cast<int>(c->items.size())) return false;
    focus_ = id;
    // Choosing the line already selected succeeds without an event.
    if (c->selection != index) {
        c->selection = index;
        Guard([&] { controller_.OnSelectionChanged(*this, id); });
    }
    return true;
}

bool HeadlessDialog::DoubleClickLine(int id, int index) {
    Control* c = Usable(id, {ControlKind::kListBox});
    if (!c || !SelectLine(id, index)) return false;
    // SelectLine may have fired OnSelectionChanged, and that handler may have closed the dialog;
    // the double click is then not reported.
    if (open_) Guard([&] { controller_.OnDoubleClick(*this, id); });
    return true;
}

bool HeadlessDialog::Track(int id, TrackMove move, int thumb) {
    Control* c = Usable(id, {ControlKind::kTrackbar});
    if (!c) return false;
    focus_ = id;
    // The new position is stored before the controller hears of the move, so TrackPosition agrees
    // with the value it is passed.
    c->position = ApplyTrackMove(move, c->position, thumb, c->minimum, c->maximum, c->page);
    int position = c->position;
    Guard([&] { controller_.OnTrackbar(*this, id, move, position); });
    return true;
}

bool HeadlessDialog::FocusControl(int id) {
    if (!open_) return false;
    Control* c = Find(id);
    if (!c || !c->enabled || !TakesFocus(c->def.kind)) return false;
    focus_ = id;
    return true;
}

// Plays one scripted step; false means it could not be carried out in the current state.
bool HeadlessDialog::Step(const DialogStep& s) {
    switch (s.kind) {
        case DialogStepKind::kClick: return Click(s.id);
        case DialogStepKind::kEnter: return PressEnter();
        case DialogStepKind::kEscape: return PressEscape();
        case DialogStepKind::kClose: return CloseBox();
        case DialogStepKind::kType: return Type(s.id, s.text);
        case DialogStepKind::kSelect: return SelectLine(s.id, s.value);
        case DialogStepKind::kDoubleClick: return DoubleClickLine(s.id, s.value);
        case DialogStepKind::kTrack: return Track(s.id, s.move, s.value);
        case DialogStepKind::kFocus: return FocusControl(s.id);
        case DialogStepKind::kShow: return open_ && Find(s.id) != nullptr;  // nothing changes
    }
    return false;
}

const Image24* HeadlessDialog::Picture(int id) const {
    const Control* c = Find(id);
    // Points at the control's own copy, which a later SetPicture overwrites in place.
    return c && c->hasPicture ? &c->picture : nullptr;
}

std::vector<std::string> HeadlessDialog::Describe(int id) const {
    std::vector<std::string> lines;
    const Control* c = Find(id);
    if (!c) return lines;
    const std::string control = "control " + std::to_string(id);
    // Builds lines such as: control 7: "Speed" disabled at 3. List items follow, one line each,
    // numbered from 0.
    std::string line = control + ": \"" + LogText(c->text) + "\"";
    if (c->checked) line += " checked";
    if (!c->enabled) line += " disabled";
    if (c->def.kind == ControlKind::kTrackbar) line += " at " + std::to_string(c->position);
    lines.push_back(line);
    for (size_t i = 0; i < c->items.size(); ++i) {
        line = control + " line " + std::to_string(i) + ": \"" + LogText(c->items[i]) + "\"";
        if (static_cast<int>(i) == c->selection) line += " selected";
        lines.push_back(line);
    }
    return lines;
}

int HeadlessDialog::TextLimit(int id) const {
    const Control* c = Find(id);
    return c ? c->limit : 0;
}

// --- Dialog ---

void HeadlessDialog::End(int result) {
    // The first result wins; later calls are ignored.
    if (!open_) return;
    open_ = false;
    result_ = result;
}

void HeadlessDialog::SetText(int id, std::u16string_view text) {
    // Programmatic text bypasses the digit filter and length limit that Type applies.
    if (Control* c = Find(id)) c->text = text;
}

std::u16string HeadlessDialog::GetText(int id) const {
    const Control* c = Find(id);
    return c ? c->text : std::u16string();
}

void HeadlessDialog::Enable(int id, bool enabled) {
    if (Control* c = Find(id)) c->enabled = enabled;
}

bool HeadlessDialog::IsEnabled(int id) const {
    const Control* c = Find(id);
    return c && c->enabled;
}

void HeadlessDialog::Remove(int id) {
    if (Control* c = Find(id)) {
        // Marked rather than erased, so pointers to other controls stay valid. Focus falls to -1,
        // which matches no control.
        c->removed = true;
        if (focus_ == id) focus_ = -1;
    }
}

bool HeadlessDialog::Exists(int id) const { return Find(id) != nullptr; }

void HeadlessDialog::Focus(int id) {
    if (Find(id)) focus_ = id;
}

void HeadlessDialog::SetChecked(int id, bool checked) {
    Control* c = Find(id);
    if (!c) return;
    // Clears the whole group, this button included, before the assignment below sets it again.
    // Unchecking a radio leaves its group alone.
    if (c->def.kind == ControlKind::kRadio && checked) {
        for (Control& o : controls_) {
            if (o.def.kind == ControlKind::kRadio && o.group == c->group) o.checked = false;
        }
    }
    c->checked = checked;
}

bool HeadlessDialog::IsChecked(int id) const {
    const Control* c = Find(id);
    return c && c->checked;
}

void HeadlessDialog::SetTrackRange(int id, int minimum, int maximum) {
    if (Control* c = Find(id)) {
        c->minimum = minimum;
        c->maximum = maximum;
        // std::clamp needs its upper bound not below the lower one. A reversed range such as 5 to
        // 2 therefore pins the position at 5.
        c->position = std::clamp(c->position, minimum, std::max(minimum, maximum));
    }
}

void HeadlessDialog::SetTrackPage(int id, int page) {
    if (Control* c = Find(id)) c->page = page;
}

void HeadlessDialog::SetTrackPosition(int id, int position) {
    if (Control* c = Find(id)) c->position = std::clamp(position, c->minimum, std::max(c->minimum, c->maximum));
}

int HeadlessDialog::TrackPosition(int id) const {
    const Control* c = Find(id);
    return c ? c->position : 0;
}

int HeadlessDialog::AddItem(int id, std::u16string_view text) {
    Control* c = Find(id);
    if (!c) return -1;
    size_t at = (c->def.flags & kSorted) ? SortedInsertPosition(c->items, text) : c->items.size();
    c->items.insert(c->items.begin() + static_cast<ptrdiff_t>(at), std::u16string(text));
    // Keeps the same line selected when one is inserted at or before it: with selection 2,
    // inserting at 1 makes it 3. No selection, -1, stays -1.
    if (c->selection >= static_cast<int>(at)) ++c->selection;
    return static_cast<int>(at);
}

void HeadlessDialog::ClearItems(int id) {
    if (Control* c = Find(id)) {
        c->items.clear();
        c->selection = -1;
    }
}

int HeadlessDialog::ItemCount(int id) const {
    const Control* c = Find(id);
    return c ? static_cast<int>(c->items.size()) : 0;
}

std::u16string HeadlessDialog::ItemText(int id, int index) const {
    const Control* c = Find(id);
    if (!c || index < 0 || index >= static_cast<int>(c->items.size())) return {};
    return c->items[static_cast<size_t>(index)];
}

void HeadlessDialog::Select(int id, int index) {
    // An index out of range clears the selection. Unlike SelectLine, this neither moves focus nor
    // notifies the controller.
    if (Control* c = Find(id)) c->selection = (index >= 0 && index < static_cast<int>(c->items.size())) ? index : -1;
}

int HeadlessDialog::Selection(int id) const {
    const Control* c = Find(id);
    return c ? c->selection : -1;
}

int HeadlessDialog::SelectByPrefix(int id, std::u16string_view prefix) {
    Control* c = Find(id);
    if (!c) return -1;
    int i = FindPrefix(c->items, prefix);
    // Without a match the previous selection stays.
    if (i >= 0) c->selection = i;
    return i;
}

void HeadlessDialog::SetTextLimit(int id, int characters) {
    // Negative limits become 0, meaning unlimited. Text already present is not shortened.
    if (Control* c = Find(id)) c->limit = std::max(0, characters);
}

SIZE HeadlessDialog::ControlSize(int id) const {
    const Control* c = Find(id);
    if (!c) return {};
    // Template bounds are in dialog units: 50 by 14 becomes 75 by 21 pixels, and odd sizes round
    // down, 15 to 22.
    return {Pixels(c->def.bounds.right - c->def.bounds.left), Pixels(c->def.bounds.bottom - c->def.bounds.top)};
}

void HeadlessDialog::SetPicture(int id, const Image24& image) {
    if (Control* c = Find(id)) {
        c->picture = image;
        c->hasPicture = true;
    }
}

Answer HeadlessDialog::MessageBox(const MessageBoxParams& box) { return platform_.ShowMessageBox(box, true); }

// Nested dialogs go through the platform, which receives the new template and its own controller;
// this dialog's state is untouched here.
int HeadlessDialog::RunDialog(const DialogTemplate& dialog, DialogController& controller) {
    return platform_.RunDialogModal(dialog, controller);
}

}  // namespace nesu::platform
