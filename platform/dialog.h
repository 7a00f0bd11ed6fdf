// Message boxes and modal dialogs.
//
// A message box shows a text with a caption, an icon and one of four
// button sets, and returns the button chosen. Its owner is the main window,
// a running dialog (Dialog::MessageBox) or nothing; it works before the
// main window exists, and prints to standard error (answering with its
// default button) when no display can be opened.
//
// A dialog is described in code by a DialogTemplate: a title, a size, a
// font and its controls in order, each with an id, a kind, a text and a
// rectangle in dialog units (a quarter of the dialog font's average
// character width across, an eighth of its height down; the backends may
// round and grow controls to fit their texts, but keep their order and
// grouping). A
// DialogController gets its notifications and works on the controls through
// the running Dialog. Running it is modal: nothing of the main window
// advances until it ends. Enter gives command 1 (the default button) and
// Escape or the close box give command 2, also in a dialog without such a
// button; the dialog ends only when its controller calls End. Dialogs nest
// (Dialog::RunDialog) and own their message boxes. An exception thrown by a
// controller ends the dialog and comes out of the RunDialog call that ran
// it, after the dialog has gone.
//
// Radio buttons that follow each other in the template form one group,
// unless one has kNewGroup; checking one clears the others of its group.
// Clicking a radio button or a check box also gives its id as a command.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lib/geometry.h"

namespace nesu::platform {

enum class MessageButtons : uint8_t { kOk, kYesNo, kAbortRetryIgnore, kRetryCancel };
enum class MessageIcon : uint8_t { kNone, kInformation, kQuestion, kExclamation, kStop };

// The button chosen; also the conventional command ids of dialogs (1 OK,
// 2 Cancel).
enum class Answer : int { kOk = 1, kCancel = 2, kAbort = 3, kRetry = 4, kIgnore = 5, kYes = 6, kNo = 7 };

struct MessageBoxParams {
    std::u16string text;  // "\r\n" and "\n" break lines
    std::u16string caption;
    MessageButtons buttons = MessageButtons::kOk;
    MessageIcon icon = MessageIcon::kNone;
    int defaultButton = 0;  // 0 first, 1 second, 2 third
};

// The buttons of a set, in order, and the default answer of a box.
std::vector<Answer> ButtonsOf(MessageButtons buttons);
Answer DefaultAnswer(const MessageBoxParams& box);
// The text of an answer in scripts and logs ("ok", "yes", ...), and back.
std::string_view AnswerName(Answer a);
bool ParseAnswer(std::string_view name, Answer& out);

enum class ControlKind : uint8_t {
    kStatic,         // a text (or nothing, for one set later)
    kGroupBox,       // a frame with a title around other controls
    kButton,         // a push button
    kDefaultButton,  // the push button that Enter stands for
    kRadio,
    kCheckBox,
    kTrackbar,       // a slider; horizontal unless kVertical
    kComboBox,       // a drop-down list to choose one item from: one line
                     // tall whatever its template height (which stands for
                     // the opened list's), its list opening below it
    kListBox,        // a list of lines
    kEdit,           // one line of text
    kPicture,        // shows an image given later
};

enum ControlFlag : uint32_t {
    kNewGroup = 1,       // kRadio: starts a new group
    kVertical = 2,       // kTrackbar: top to bottom, minimum at the top
    kSorted = 4,         // kListBox: keeps its lines sorted (ASCII case ignored)
    kFixedPitch = 8,     // kListBox: a fixed-pitch font in which a full-width
                         // character takes exactly two half-width cells
    kNumbersOnly = 16,   // kEdit: typing accepts digits only
};

struct ControlTemplate {
    ControlKind kind = ControlKind::kStatic;
    int id = -1;  // -1 for controls nobody addresses
    std::u16string text;  // '&' marks a mnemonic in buttons
    RECT bounds;          // left, top, right, bottom in dialog units
    uint32_t flags = 0;
};

// The font a dialog is laid out and drawn in: a face as the game names
// faces (fonts/face_names.h maps the Windows names to installed faces) and
// its size in points. Without a face the desktop's own font serves.
struct DialogFont {
    std::u16string face;
    int points = 0;
};

struct DialogTemplate {
    std::u16string title;
    int width = 0;  // dialog units
    int height = 0;
    std::vector<ControlTemplate> controls;
    DialogFont font{};

    // Appends a control; `x`, `y`, `w`, `h` in dialog units.
    DialogTemplate& Add(ControlKind kind, int id, std::u16string_view text, int x, int y, int w, int h,
                        uint32_t flags = 0);
};

// How a trackbar was moved. "Back" is towards the minimum (left, or up).
enum class TrackMove : uint8_t { kLineBack, kLineForward, kPageBack, kPageForward, kThumb, kStart, kEnd };

// 24-bit pixels, rows top-down, bytes blue, green, red.
struct Image24 {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // width x height x 3, rows packed
};

class DialogController;

// A running dialog, as its controller sees it. Control ids that do not
// exist are ignored (queries answer empty, 0 or -1).
class Dialog {
public:
    virtual ~Dialog() = default;

    // Ends the dialog; RunDialog returns `result`. Controls stay readable
    // until the controller's notification returns.
    virtual void End(int result) = 0;
    virtual void SetTitle(std::u16string_view title) = 0;

    // The text of a static text, group box, button, check box, radio button
    // or edit.
    virtual void SetText(int id, std::u16string_view text) = 0;
    virtual std::u16string GetText(int id) const = 0;
    virtual void Enable(int id, bool enabled) = 0;
    virtual bool IsEnabled(int id) const = 0;
    // Takes the control out of the dialog for good.
    virtual void Remove(int id) = 0;
    virtual bool Exists(int id) const = 0;
    virtual void Focus(int id) = 0;
    // The control with the keyboard focus, or -1.
    virtual int FocusedControl() const = 0;

    // Radio buttons and check boxes.
    virtual void SetChecked(int id, bool checked) = 0;
    virtual bool IsChecked(int id) const = 0;

    // Trackbars: range (inclusive), page step, position.
    virtual void SetTrackRange(int id, int minimum, int maximum) = 0;
    virtual void SetTrackPage(int id, int page) = 0;
    virtual void SetTrackPosition(int id, int position) = 0;
    virtual int TrackPosition(int id) const = 0;

    // Combo boxes and list boxes. AddItem returns the line's index (its
    // sorted place in a kSorted list box). Select(-1) clears the selection;
    // Selection is -1 when nothing is selected. SelectByPrefix selects the
    // first item that begins with `prefix` (ASCII case ignored) and returns
    // its index, or returns -1 and changes nothing. Programs changing the
    // selection get no notification.
    virtual int AddItem(int id, std::u16string_view text) = 0;
    virtual void ClearItems(int id) = 0;
    virtual int ItemCount(int id) const = 0;
    virtual std::u16string ItemText(int id, int index) const = 0;
    virtual void Select(int id, int index) = 0;
    virtual int Selection(int id) const = 0;
    virtual int SelectByPrefix(int id, std::u16string_view prefix) = 0;

    // Edits: the most characters typing may enter (0: no limit).
    virtual void SetTextLimit(int id, int characters) = 0;

    // Pictures: the control's size in pixels, and its image (drawn at the
    // top left, cut at the control's size).
    virtual SIZE ControlSize(int id) const = 0;
    virtual void SetPicture(int id, const Image24& image) = 0;

    // A message box owned by this dialog.
    virtual Answer MessageBox(const MessageBoxParams& box) = 0;
    // A dialog owned by this one.
    virtual int RunDialog(const DialogTemplate& dialog, DialogController& controller) = 0;
};

class DialogController {
public:
    virtual ~DialogController() = default;
    // The dialog is built and about to be shown.
    virtual void OnInit(Dialog&) {}
    // A push button, radio button or check box was clicked, or Enter (1),
    // Escape or the close box (2) were pressed.
    virtual void OnCommand(Dialog&, int /*id*/) {}
    // The user changed the selection of a combo box or list box.
    virtual void OnSelectionChanged(Dialog&, int /*id*/) {}
    // A line of a list box was double-clicked (after its selection).
    virtual void OnDoubleClick(Dialog&, int /*id*/) {}
    // Enter in an edit; return false to have it taken as command 1.
    virtual bool OnEditEnter(Dialog&, int /*id*/) { return false; }
    // A trackbar was moved by the user; `position` is where it now stands.
    virtual void OnTrackbar(Dialog&, int /*id*/, TrackMove /*move*/, int /*position*/) {}
};

enum class Owner : uint8_t { kNone, kMainWindow };

class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual Answer MessageBox(Owner owner, const MessageBoxParams& box) = 0;
    // Runs the dialog modally and returns the result given to End.
    virtual int RunDialog(Owner owner, const DialogTemplate& dialog, DialogController& controller) = 0;
};

// --- helpers shared by the backends ---

// Where a line goes in a sorted list: after every line that does not
// compare greater (ASCII case ignored).
size_t SortedInsertPosition(const std::vector<std::u16string>& lines, std::u16string_view text);
// The first line that begins with `prefix` (ASCII case ignored), or -1.
int FindPrefix(const std::vector<std::u16string>& lines, std::u16string_view prefix);
// Keeps the digits of a typed text (edits with kNumbersOnly).
std::u16string DigitsOnly(std::u16string_view text);
// A trackbar's new position after a move from `position`.
int ApplyTrackMove(TrackMove move, int position, int thumb, int minimum, int maximum, int page);

}  // namespace nesu::platform
