/*
 * Keeps named variables in a multimap under a hash of the upper-cased name, and copies the live
 * map to and from a snapshot map. Each map owns the variables inserted into it and deletes them on
 * Clear. The snapshot and restore steps clone every entry, so the two maps never share a variable,
 * and clearing one leaves the other intact.
 */
#include "script/textscript/variables.h"

#include <bit>

#include "lib/text.h"
#include "script/textscript/expr_node.h"

namespace nesu::TextScript {

VariableMap ScriptVariables;
VariableMap SavedVariables;

uint32_t HashName(std::u16string_view name) {
    uint32_t h = 0;
    for (char16_t c : name) {
        c = ToUpperAscii(c);
        const uint8_t bytes[2] = {static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>(c >> 8)};
        for (uint8_t b : bytes) {
            // The high byte of an ASCII character is zero, so hashing stops after the first one:
            // "hp" and "HIT" get the same key.
            if (b == 0) return h;
            h = std::rotl(h, 1) + b * 0x12345678u;
        }
    }
    return h;
}

Variable::~Variable() {
    if (type == kVariableText) delete[] text;
}

Variable* Variable::Clone() const {
    auto* copy = new Variable(type, hash, name);
    if (type == kVariableText) {
        copy->text = text ? DuplicateText(std::u16string_view(text)) : nullptr;
    } else {
        copy->value = value;
    }
    return copy;
}

VariableMap::~VariableMap() { Clear(); }

Variable* VariableMap::Find(int type, std::u16string_view name) const {
    auto [begin, end] = entries_.equal_range(HashName(name));
    for (auto it = begin; it != end; ++it) {
        Variable* v = it->second;
        // Many names share a key, so the key only narrows the search and the name decides.
        if (v->type == type && EqualsNoCase(v->name, name)) return v;
    }
    return nullptr;
}

Variable* VariableMap::Set(std::u16string_view name, int32_t value) {
    if (Variable* v = Find(kVariableInteger, name)) {
        v->value = value;
        return v;
    }
    auto* v = new Variable(kVariableInteger, HashName(name), name);
    v->value = value;
    Insert(v);
    return v;
}

int VariableMap::Declare(std::u16string_view name, int32_t value) {
    if (!name.empty() && name[0] >= u'0' && name[0] <= u'9') return 0;
    if (Find(kVariableInteger, name)) return 0;
    Set(name, value);
    return 0;
}

void VariableMap::Insert(Variable* variable) {
    // multimap::insert places an equal key after the existing ones.
    entries_.insert({variable->hash, variable});
}

void VariableMap::Clear() {
    Entries taken;
    // The map is already empty while its variables are being deleted.
    taken.swap(entries_);
    for (auto& entry : taken) delete entry.second;
}

int32_t DecimalValue(std::u16string_view text) {
    uint32_t v = 0;
    // Unsigned arithmetic makes overflow wrap: "12" gives 1 x 10 + 2 = 12, and "1A" gives 10 + 17
    // = 27.
    for (char16_t c : text) v = v * 10u + (static_cast<uint32_t>(c) - u'0');
    return static_cast<int32_t>(v);
}

int32_t GetArgValue(std::u16string_view text, int32_t fallback) {
    if (!text.empty() && text[0] >= u'0' && text[0] <= u'9') return DecimalValue(text);
    const Variable* v = ScriptVariables.Find(kVariableInteger, text);
    return v ? v->value : fallback;
}

void SnapshotVariables() {
    SavedVariables.Clear();
    for (const auto& entry : ScriptVariables.entries()) SavedVariables.Insert(entry.second->Clone());
}

void RestoreVariableSnapshot() {
    // Pointers obtained earlier from Find or Set on ScriptVariables dangle after this.
    ScriptVariables.Clear();
    for (const auto& entry : SavedVariables.entries()) ScriptVariables.Insert(entry.second->Clone());
}

void ClearVariableSnapshot() { SavedVariables.Clear(); }

void ClearScriptVariables() { ScriptVariables.Clear(); }

}  // namespace nesu::TextScript
