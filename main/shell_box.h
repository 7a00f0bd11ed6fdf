// The shell's own message boxes: the failures before the window exists
// (a settings folder that cannot be made, a missing response file).
#pragma once

#include <string_view>

namespace nesu {

// Shows text with an OK button and the exclamation icon, owned by no
// window, on the current platform; without one the text goes to the debug
// output.
void ShowExclamationBox(std::u16string_view caption, std::u16string_view text);

}  // namespace nesu
