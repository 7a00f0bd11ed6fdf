// The page-state records as the game commands write them and the session
// reads them back, and the rule for names that must fit a fixed field.
//
// A record's name is stored in CP932 with its terminator in 31 bytes. A
// name that does not fit a field is a script error of the command that
// gives it ("名前が長すぎます。[name]"), never a cut that would play or
// save another name.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace nesu {

inline constexpr std::u16string_view kNameTooLong = u"名前が長すぎます。[%s]";

// Throws TextScript::ScriptError2 {line, kNameTooLong} unless name has at
// most max_units UTF-16 units.
void RequireNameFits(std::u16string_view name, size_t max_units, int line);
// The name in CP932; throws as above unless it takes at most max_bytes.
std::string RequireCp932NameFits(std::u16string_view name, size_t max_bytes, int line);

// Sets a record's kind and name; throws as above for a name of more than
// 30 CP932 bytes (and then changes nothing).
void SetPageState(int record, int kind, std::u16string_view name, int line);
// Sets a record's kind; its name stays.
void SetPageStateKind(int record, int kind);
// A record's name, up to its terminator or the end of the field.
std::u16string PageStateName(int record);

}  // namespace nesu
