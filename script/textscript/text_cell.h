// Message text as cells: TextCell, the record message text is expanded into
// before it is printed, and ExpandText, which expands it.
//
// A cell is {type, value}. Type 1 holds one UTF-16 unit to draw; the other
// types change how the following characters are printed (see
// message_view.h); type 0 ends an array. ExpandText turns "#1" and "#2"
// into the hero's first and last name, which the game layer provides.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace nesu::TextScript {

enum TextCellType : int32_t {
    TEXTCELL_END = 0,
    TEXTCELL_CHAR = 1,     // value: one UTF-16 unit
    TEXTCELL_DELAY = 2,    // value: per-character delay in milliseconds
    TEXTCELL_COLOR = 4,    // value: text colour, 0x00BBGGRR
    TEXTCELL_BOLD = 5,     // value: 0 clears, anything else sets bold
    TEXTCELL_DELAYON = 6,  // value: 0 turns the per-character delay off, anything else on
    TEXTCELL_BUFFER = 7,   // value: a buffer from std::malloc that the cell owns; prints nothing
    TEXTCELL_SHADOW = 8,   // value: 0 or not, the shadow
    TEXTCELL_OUTLINE = 9,  // value: 0 or not, the outline
};

struct TextCell {
    TextCell() = default;
    TextCell(int32_t cell_type, intptr_t cell_value) : type(cell_type), value(cell_value) {}
    // A buffer cell frees its buffer.
    ~TextCell();
    // A cell may own a buffer, so cells are not copied.
    TextCell(const TextCell&) = delete;
    TextCell& operator=(const TextCell&) = delete;

    int32_t type = TEXTCELL_END;
    intptr_t value = 0;  // wide enough for the buffer of a type 7 cell
};

// The cell array of one print.
inline constexpr int kTextCellCapacity = 1024;

// The hero's names: which is 1 for the first name and 2 for the last.
using HeroNameProvider = std::function<std::u16string(int which)>;
// Set by the game layer once its common data is loaded; until then (and
// with an empty provider) both names are empty.
void SetHeroNameProvider(HeroNameProvider provider);

// How deep names are expanded inside names: a "#1" or "#2" inside a name
// inside a name ... this many levels down is printed as it stands, so a
// name that holds itself cannot expand without end.
inline constexpr int kHeroNameDepth = 8;

// Fills `out` (room for `capacity` cells) from the NUL-terminated text and
// returns the position after the end cell. "#1" and "#2" become the hero's
// names, expanded by the same rules (down to kHeroNameDepth levels); a "#"
// followed by anything else is printed as it is. At most capacity - 1
// character cells are written, names included, so the end cell always lies
// inside the array; the text beyond is dropped. A capacity below 1 writes
// nothing and returns `out`.
TextCell* ExpandText(int ignored, TextCell* out, int capacity, const char16_t* text);

}  // namespace nesu::TextScript
