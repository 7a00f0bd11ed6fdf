// Message boxes of the engine's set-up code (display, input, sound).
#pragma once

#include <string_view>

#include "lib/format.h"
#include "platform/dialog.h"

namespace nesu::DxDraw {

inline constexpr size_t kErrorBoxCapacity = 1024;

// Shows text (at most 1023 units; longer is cut) with an OK button on the
// current platform. Without a platform the text goes to the debug output.
void ShowErrorBoxText(platform::Owner owner, std::u16string_view caption, std::u16string_view text);

// Formats the text into a buffer of 1024 units and shows it.
template <class... A>
void ShowErrorBox(platform::Owner owner, std::u16string_view caption, std::u16string_view format,
                  const A&... args) {
    char16_t text[kErrorBoxCapacity];
    size_t n = FormatTo(text, kErrorBoxCapacity, format, args...);
    ShowErrorBoxText(owner, caption, std::u16string_view(text, n));
}

}  // namespace nesu::DxDraw
