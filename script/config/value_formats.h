// The value formats of the layout file: numbers and words read from
// attribute text the way the C library's wide scanf and atoi read them,
// and the comma lists of the CG album's items.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nesu {

// Reads up to `count` decimal numbers separated by commas ("%d,%d,...").
// Each number may follow blanks and carry a sign and ends at the first
// character that is not a digit; the comma must follow a number at once
// (blanks after a comma are allowed, a blank before one ends the reading).
// A field that cannot be read and every field after it keep their values.
// Returns the number of fields read. Numbers beyond the int range are
// clamped to it.
int ScanIntList(std::u16string_view text, int* fields, int count);

// A decimal number as atoi reads it: leading blanks, an optional sign and
// the digits that follow; 0 when there are none. Clamped to the int range.
int ReadDecimal(std::u16string_view text);

// A word as "%s" reads it: blanks skipped, then everything up to the next
// blank. Empty when the text holds only blanks.
std::u16string ScanWord(std::u16string_view text);

// The parts of the text between commas, in order, taken as they stand:
// two commas in a row, a comma at the start or at the end give empty
// parts, and an empty text gives one empty part.
std::vector<std::u16string> SplitComma(std::u16string_view text);

}  // namespace nesu
