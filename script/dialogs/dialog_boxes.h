// The message boxes the game's dialogs show over themselves.
#pragma once

#include <string>
#include <string_view>

#include "platform/dialog.h"

namespace nesu {

// The caption of the boxes that answer a missing input or a failed lookup.
inline constexpr std::u16string_view kErrorCaption = u"エラー";

platform::MessageBoxParams Box(std::u16string_view text, std::u16string_view caption,
                               platform::MessageButtons buttons = platform::MessageButtons::kOk,
                               platform::MessageIcon icon = platform::MessageIcon::kNone);

}  // namespace nesu
