/*
 * Packs a text, caption, button set and icon into the parameter record for a message box, copying
 * both strings into it.
 */
#include "script/dialogs/dialog_boxes.h"

namespace nesu {

platform::MessageBoxParams Box(std::u16string_view text, std::u16string_view caption, platform::MessageButtons buttons,
                               platform::MessageIcon icon) {
    platform::MessageBoxParams box;
    box.text = std::u16string(text);
    box.caption = std::u16string(caption);
    box.buttons = buttons;
    box.icon = icon;
    return box;
}

}  // namespace nesu
