// Script variables.
//
// Scenario scripts keep their state in named integer variables. A map keys
// them by HashName of the upper-cased name and keeps entries with the same
// key in insertion order; names are compared without regard to ASCII case.
// A name that begins with a digit is never a variable but a decimal number.
//
// ScriptVariables holds the live variables of the running script;
// SavedVariables the snapshot that the game takes at every page start and
// that a save writes.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "lib/fixheap.h"

namespace nesu::TextScript {

inline constexpr int kVariableInteger = 0;
inline constexpr int kVariableText = 1;  // carried along, never set by scripts

// The key of a name: over the bytes of the upper-cased name as UTF-16
// little-endian text, up to the first zero byte, h = rotl(h, 1) + b x
// 0x12345678 (32 bits, starting at 0). An ASCII name's key is therefore its
// first character's code x 0x12345678.
uint32_t HashName(std::u16string_view name);

struct Variable {
    NESU_FIXHEAP_ALLOCATED(Variable)

    Variable(int variable_type, uint32_t key, std::u16string_view variable_name)
        : type(variable_type), hash(key), name(variable_name) {}
    ~Variable();
    Variable(const Variable&) = delete;
    Variable& operator=(const Variable&) = delete;

    // A new variable with the same type, key, name and value (a text is
    // copied).
    Variable* Clone() const;

    int type;
    uint32_t hash;
    std::u16string name;  // as first given (case kept)
    union {
        int32_t value = 0;  // type 0
        char16_t* text;     // type 1, owned (new[])
    };
};

class VariableMap {
public:
    using Entries = std::multimap<uint32_t, Variable*>;

    VariableMap() = default;
    ~VariableMap();
    VariableMap(const VariableMap&) = delete;
    VariableMap& operator=(const VariableMap&) = delete;

    // The first entry, in iteration order, with the name's key, the type
    // and the name (ignoring case); null when there is none.
    Variable* Find(int type, std::u16string_view name) const;
    // Sets the integer variable, creating it (name kept as passed) when
    // missing. Returns it.
    Variable* Set(std::u16string_view name, int32_t value);
    // Set, unless the name begins with a digit or the integer variable
    // exists already. Returns 0.
    int Declare(std::u16string_view name, int32_t value);
    // Takes over the variable and files it under its key, after the entries
    // that already have that key.
    void Insert(Variable* variable);
    // Frees every variable.
    void Clear();

    // Entries by ascending key, then in insertion order.
    const Entries& entries() const { return entries_; }
    size_t size() const { return entries_.size(); }

private:
    Entries entries_;
};

extern VariableMap ScriptVariables;
extern VariableMap SavedVariables;

// A decimal number in which every character counts as a digit
// (value x 10 + character - '0', wrapping in 32 bits).
int32_t DecimalValue(std::u16string_view text);
// The value of a command operand: a decimal number when the text begins with
// a digit, else the integer variable of that name in ScriptVariables, else
// fallback. Never creates a variable.
int32_t GetArgValue(std::u16string_view text, int32_t fallback);

// SavedVariables := a deep copy of ScriptVariables.
void SnapshotVariables();
// ScriptVariables := a deep copy of SavedVariables (the snapshot stays):
// the variables as they were when the snapshot was taken.
void RestoreVariableSnapshot();
void ClearVariableSnapshot();
void ClearScriptVariables();

}  // namespace nesu::TextScript
