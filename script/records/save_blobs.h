// The blob layouts of "save.dat" besides the fixed records: name lists
// (the SCENE and ALBUM rows) and the variable blob of a save slot.
//
// Name list: each name in CP932 followed by a NUL byte, then one more NUL
// byte; an empty list is the single byte 0.
// Variable blob: per variable its CP932 name, a NUL byte and its value as
// int32 little-endian; after the last record one NUL byte.
//
// Readers take any bytes: a list or blob ends at its final NUL, at a name
// without a terminator or at a record cut short, whichever comes first.
// Names of any length are read whole.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "script/textscript/variables.h"

namespace nesu {

// The unlocked scene-replay names of a game session, in the order they
// were unlocked.
using SceneNameList = std::vector<std::u16string>;
// The album names seen in a game session (the first three characters of
// each picture code shown), in the order they were first seen.
using AlbumNameList = std::vector<std::u16string>;

// Each name is taken up to its first NUL; an empty name is left out, as
// it would read back as the end of the list.
std::vector<uint8_t> EncodeNameList(const std::vector<std::u16string>& names);
// Appends the names of a list to out, converted to UTF-16.
void DecodeNameList(std::span<const uint8_t> blob, std::vector<std::u16string>& out);

// The integer variables of map in its iteration order. Names are taken up
// to their first NUL; a variable with an empty name is left out.
std::vector<uint8_t> EncodeVariables(const TextScript::VariableMap& map);
// Sets every stored variable in map (VariableMap::Set); returns how many.
int DecodeVariables(std::span<const uint8_t> blob, TextScript::VariableMap& map);

}  // namespace nesu
