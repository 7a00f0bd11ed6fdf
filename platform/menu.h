// The menu bar and the accelerator table.
//
// A Menu is built from a table of popups, each holding items (a command id
// and a label whose '&' marks the mnemonic, "&&" being a plain '&'),
// separators, radio items and nested popups. The program changes it by
// command id: radio checks within an id range, greying, labels; and removes
// whole popups by position. The window shows the menu it is given and
// follows every change; choosing an item queues a kCommand event.
//
// Accelerators are a table of their own: a key (scan code, see input.h)
// with the exact set of Shift, Ctrl and Alt held gives a command, whether or
// not a menu item with that id exists or is greyed. Return and keypad Enter
// count as one key.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nesu::platform {

enum class MenuEntryKind : uint8_t { kItem, kSeparator, kPopup };

struct MenuEntry {
    MenuEntryKind kind = MenuEntryKind::kItem;
    int id = 0;
    std::u16string label;
    bool radio = false;  // drawn with a radio mark when checked
    bool checked = false;
    bool enabled = true;
    std::vector<MenuEntry> children;  // a popup's entries

    static MenuEntry Item(int id, std::u16string_view label);
    static MenuEntry Radio(int id, std::u16string_view label);
    static MenuEntry Separator();
    static MenuEntry Popup(std::u16string_view label, std::vector<MenuEntry> children);
};

class Menu {
public:
    // Told about every change; `id` is the item that changed, or 0 when
    // the structure did (a popup was removed).
    class Observer {
    public:
        virtual ~Observer() = default;
        virtual void OnMenuChanged(int id) = 0;
    };

    // The bar's popups, left to right.
    explicit Menu(std::vector<MenuEntry> popups);

    // Checks `id` and clears every other item with an id in first..last.
    // An id without an item clears the whole range; returns whether it has
    // an item.
    bool CheckRadio(int first, int last, int id);
    // Greys or enables the item; an id without an item is left alone
    // (false).
    bool Enable(int id, bool enabled);
    std::optional<std::u16string> Label(int id) const;
    bool SetLabel(int id, std::u16string_view label);
    // Removes the popup at `position` of the bar; false when there is none.
    bool DeletePopup(size_t position);

    bool IsChecked(int id) const;
    bool IsEnabled(int id) const;
    // The first item with this id, or null (separators and popups have
    // none).
    const MenuEntry* Find(int id) const;
    const std::vector<MenuEntry>& popups() const { return popups_; }

    void SetObserver(Observer* observer) { observer_ = observer; }

private:
    MenuEntry* FindMutable(int id);
    void Changed(int id);

    std::vector<MenuEntry> popups_;
    Observer* observer_ = nullptr;
};

// The label without its mnemonic marks ("終了(&X)" -> "終了(X)").
std::u16string StripMnemonic(std::u16string_view label);

enum Modifier : uint8_t { kModShift = 1, kModCtrl = 2, kModAlt = 4 };

struct Accelerator {
    uint8_t scanCode = 0;
    uint8_t modifiers = 0;  // Modifier bits
    int command = 0;
};

// The command for a key pressed with `modifiers` held, or 0.
int FindAccelerator(const std::vector<Accelerator>& table, uint8_t scan_code, uint8_t modifiers);

}  // namespace nesu::platform
