/*
 * Builds menu entries, then looks them up and changes them by command id through a depth-first
 * walk of the nested popups. Only entries of kind kItem are matched, so separators and popups,
 * whose id stays 0, are passed over. Each change is stored first and then reported through
 * Changed, which does nothing while no observer is set.
 */
#include "platform/menu.h"

namespace nesu::platform {

MenuEntry MenuEntry::Item(int id, std::u16string_view label) {
    MenuEntry e;
    e.id = id;
    e.label = label;
    return e;
}

MenuEntry MenuEntry::Radio(int id, std::u16string_view label) {
    MenuEntry e = Item(id, label);
    e.radio = true;
    return e;
}

MenuEntry MenuEntry::Separator() {
    MenuEntry e;
    e.kind = MenuEntryKind::kSeparator;
    return e;
}

MenuEntry MenuEntry::Popup(std::u16string_view label, std::vector<MenuEntry> children) {
    MenuEntry e;
    e.kind = MenuEntryKind::kPopup;
    e.label = label;
    e.children = std::move(children);
    return e;
}

Menu::Menu(std::vector<MenuEntry> popups) : popups_(std::move(popups)) {}

namespace {

template <class Entry, class Fn>
void ForEachItem(std::vector<Entry>& entries, Fn&& fn) {
    for (auto& e : entries) {
        if (e.kind == MenuEntryKind::kItem) fn(e);
        if (e.kind == MenuEntryKind::kPopup) ForEachItem(e.children, fn);
    }
}

const MenuEntry* FindIn(const std::vector<MenuEntry>& entries, int id) {
    for (const MenuEntry& e : entries) {
        if (e.kind == MenuEntryKind::kItem && e.id == id) return &e;
        if (e.kind == MenuEntryKind::kPopup) {
            if (const MenuEntry* found = FindIn(e.children, id)) return found;
        }
    }
    return nullptr;
}

}  // namespace

const MenuEntry* Menu::Find(int id) const { return FindIn(popups_, id); }

MenuEntry* Menu::FindMutable(int id) { return const_cast<MenuEntry*>(FindIn(popups_, id)); }

void Menu::Changed(int id) {
    if (observer_) observer_->OnMenuChanged(id);
}

bool Menu::CheckRadio(int first, int last, int id) {
    MenuEntry* target = FindMutable(id);
    std::vector<int> changed;
    // The target is compared by address, so of several items sharing the id only the first is
    // checked. With 10 checked, CheckRadio(10, 12, 11) clears 10, checks 11 and does not report
    // 12. A target outside the range keeps its state, though the range is still cleared.
    ForEachItem(popups_, [&](MenuEntry& e) {
        if (e.id < first || e.id > last) return;
        bool want = &e == target;
        if (e.checked != want) {
            e.checked = want;
            changed.push_back(e.id);
        }
    });
    // Sent only once the whole group is settled, so the observer does not see two checked items,
    // or none, halfway through.
    for (int c : changed) Changed(c);
    return target != nullptr;
}

bool Menu::Enable(int id, bool enabled) {
    MenuEntry* e = FindMutable(id);
    if (!e) return false;
    if (e->enabled != enabled) {
        e->enabled = enabled;
        Changed(id);
    }
    return true;
}

std::optional<std::u16string> Menu::Label(int id) const {
    if (const MenuEntry* e = Find(id)) return e->label;
    return std::nullopt;
}

bool Menu::SetLabel(int id, std::u16string_view label) {
    MenuEntry* e = FindMutable(id);
    if (!e) return false;
    e->label = label;
    // Reported even when the label is the same, unlike in Enable.
    Changed(id);
    return true;
}

bool Menu::DeletePopup(size_t position) {
    if (position >= popups_.size()) return false;
    // Later popups move down one position, and pointers from Find into the removed or moved popups
    // become invalid.
    popups_.erase(popups_.begin() + static_cast<ptrdiff_t>(position));
    Changed(0);
    return true;
}

bool Menu::IsChecked(int id) const {
    const MenuEntry* e = Find(id);
    return e && e->checked;
}

bool Menu::IsEnabled(int id) const {
    const MenuEntry* e = Find(id);
    return e && e->enabled;
}

std::u16string StripMnemonic(std::u16string_view label) {
    std::u16string out;
    for (size_t i = 0; i < label.size(); ++i) {
        if (label[i] == u'&') {
            // "&Save && Quit" gives "Save & Quit"; a single mark at the very end is dropped too.
            if (i + 1 < label.size() && label[i + 1] == u'&') {
                out += u'&';
                ++i;
            }
            continue;
        }
        out += label[i];
    }
    return out;
}

int FindAccelerator(const std::vector<Accelerator>& table, uint8_t scan_code, uint8_t modifiers) {
    auto same_key = [](uint8_t a, uint8_t b) {
        auto norm = [](uint8_t k) { return k == 0x9C ? uint8_t{0x1C} : k; };
        return norm(a) == norm(b);
    };
    for (const Accelerator& a : table) {
        // Modifiers must match exactly: Shift with Alt (5) does not trigger an entry for Alt (4).
        // The first match in the table wins.
        if (same_key(a.scanCode, scan_code) && a.modifiers == modifiers) return a.command;
    }
    return 0;
}

}  // namespace nesu::platform
