// The gtk backend's entry point (everything of GTK, GDK, GLib and SDL
// stays inside this folder's sources), and the hooks of its tests.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/geometry.h"
#include "platform/platform.h"

namespace nesu::platform {

std::unique_ptr<Platform> CreateGtkPlatform();

// The colour (0xRRGGBB) that the display server shows at frame pixel x, y
// of the main window; nullopt when `p` is not the gtk backend or its window
// is not shown.
std::optional<uint32_t> ReadFramePixelFromScreen(Platform& p, int x, int y);
// Where the title of the menu bar's popup at `index` is on the screen.
std::optional<RECT> MenuTitleOnScreen(Platform& p, size_t index);

// What a dialog, a message box or an opened drop-down list shows, read
// from its widgets once the toolkit has laid it out and drawn it.
struct ShownControl {
    int id = -1;
    ControlKind kind = ControlKind::kStatic;
    RECT units{};  // the template's rectangle, in dialog units
    RECT area{};   // what it takes, in pixels of the window's client area
    // The face and size (points) its text is drawn in, as the font matcher
    // chose it; empty for controls without text.
    std::string fontFamily;
    double fontPoints = 0;
    // Static texts: the text, the lines it is drawn in, whether it is
    // shortened with an ellipsis, and its width and the height of its lines
    // laid out on one line without wrapping.
    std::u16string text;
    int lines = 0;
    bool shortened = false;
    int oneLineWidth = 0;
    int lineHeight = 0;
    // List boxes: the line at the top of the view (-1 when empty) and
    // whether all of it shows.
    int topLine = -1;
    bool topLineWhole = false;
};

struct ShownButton {
    std::u16string label;  // as drawn, mnemonic marks taken out
    RECT area{};           // pixels, in the window's client area
    bool isDefault = false;
    bool focused = false;  // the box's focus is on it
};

struct ShownWindow {
    enum class Kind { kDialog, kMessageBox, kDropDownList } kind = Kind::kDialog;
    std::u16string title;
    RECT screen{};  // the client area (a list: the list) on the screen
    // Dialogs: their font's dialog-unit scale in pixels, and the controls
    // in template order (removed ones left out); drop-down lists: their
    // lines, as static texts.
    double unitWidth = 0;
    double unitHeight = 0;
    std::vector<ShownControl> controls;
    // Message boxes: the themed icon's name (empty: none) and whether the
    // icon theme has it, the text and the buttons in order.
    std::string icon;
    bool iconInTheme = false;
    std::u16string text;
    std::vector<ShownButton> buttons;
    // Drop-down lists: the id of the combo box they belong to.
    int owner = -1;
};

// Called on the main thread once a window has been shown and drawn; it
// returns true to close it again: a dialog is given command 2 (as its
// close box), a message box its default answer, a list is closed.
using ShownHook = std::function<bool(const ShownWindow&)>;
void SetShownHook(Platform& p, ShownHook hook);
// The innermost open dialog as it shows once the changes made to it have
// been laid out and drawn; nullopt when none is open.
std::optional<ShownWindow> InspectOpenDialog(Platform& p);
// The colour (0xRRGGBB) shown at x, y of the innermost open dialog's client
// area.
std::optional<uint32_t> ReadDialogPixel(Platform& p, int x, int y);

}  // namespace nesu::platform
