// The script error: a compile or runtime error of a scenario script, with
// the source line it belongs to and a message of at most 1023 units.
#pragma once

#include <cstddef>
#include <string_view>

#include "lib/format.h"
#include "lib/text.h"

namespace nesu::TextScript {

struct ScriptError2 {
    static constexpr size_t kMessageCapacity = 1024;

    ScriptError2() = default;
    template <class... A>
    ScriptError2(int error_line, std::u16string_view format, const A&... args) : line(error_line) {
        FormatTo(message, kMessageCapacity, format, args...);
    }

    std::u16string_view message_view() const { return {message, StrLen16(message)}; }

    int line = 0;
    char16_t message[kMessageCapacity] = {};
};

}  // namespace nesu::TextScript
