// The hero's names of the live COMMON block in message text.
#pragma once

#include <string>
#include <string_view>

namespace nesu {

// The first (which 1) or last (which 2) hero name, up to its terminator.
std::u16string_view HeroName(int which);

// The text with "#1" and "#2" replaced by the first and last hero name; a
// "#" followed by anything else stays. No length limit.
std::u16string WithHeroNames(std::u16string_view text);

}  // namespace nesu
