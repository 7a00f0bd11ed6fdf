// Script variables: keys, order, find/set/declare, operands and snapshots.
#include <gtest/gtest.h>

#include "script/textscript/expr_node.h"
#include "script/textscript/variables.h"
#include "tests/textscript/script_test_support.h"

namespace nesu::TextScript::test {
namespace {

// Gives the names in the map's own listing order, so a test can check the order and the kept
// spelling at once.
std::vector<std::string> Names(const VariableMap& map) {
    std::vector<std::string> out;
    for (const auto& e : map.entries()) out.push_back(ToUtf8(e.second->name));
    return out;
}

using Variables = ScriptTest;

// A name is read as the bytes of its UTF-16 units, low byte first. An ASCII unit has a zero high
// byte, so hashing ends after the first character, and A1 and a2 share a key.
TEST_F(Variables, KeysHashTheUpperCasedName) {
    EXPECT_EQ(HashName(u"X"), 0x41FDB940u);
    EXPECT_EQ(HashName(u"A"), 0x9F49F478u);
    EXPECT_EQ(HashName(u"b"), 0xB17E4AF0u);
    EXPECT_EQ(HashName(u"A1"), HashName(u"a2"));  // ASCII: the first character decides
    EXPECT_EQ(HashName(u""), 0u);
    // Non-ASCII units feed both bytes, up to the first zero byte.
    EXPECT_EQ(HashName(u"あい"), 0x48D157C6u);
    // U+0100 has a zero low byte, so hashing stops before it takes in anything and the key equals
    // that of the empty name.
    EXPECT_EQ(HashName(u"\u0100Z"), 0u);
}

// By the keys checked above, X (0x41FD...) comes before A (0x9F49...) and B (0xB17E...). A2, A1
// and a3 share one key, so they stay in the order they were set.
TEST_F(Variables, ListedByKeyThenByInsertion) {
    VariableMap m;
    for (std::u16string_view name : {u"B", u"A2", u"X", u"A1", u"a3"}) m.Set(name, 1);
    EXPECT_EQ(Names(m), (std::vector<std::string>{"X", "A2", "A1", "a3", "B"}));
}

TEST_F(Variables, FindIgnoresCaseAndKeepsTheFirstSpelling) {
    VariableMap m;
    m.Set(u"flag", 1);
    m.Set(u"FLAG", 2);
    ASSERT_NE(m.Find(kVariableInteger, u"Flag"), nullptr);
    EXPECT_EQ(m.Find(kVariableInteger, u"Flag")->name, u"flag");
    EXPECT_EQ(m.Find(kVariableInteger, u"Flag")->value, 2);
    EXPECT_EQ(m.size(), 1u);
    EXPECT_EQ(m.Find(kVariableText, u"flag"), nullptr);
    // The key of "fla" is the same as that of "flag", so a miss here shows that the whole name is
    // compared after the key.
    EXPECT_EQ(m.Find(kVariableInteger, u"fla"), nullptr);
    m.Set(u"F2", 5);
    EXPECT_EQ(m.Find(kVariableInteger, u"f2")->value, 5);  // same key, told apart by name
}

// A name that starts with a digit would read as a number when used as an operand, so declaring it
// adds nothing. Declaring an existing name leaves its value alone, here 4.
TEST_F(Variables, DeclareSkipsNumbersAndExistingNames) {
    ScriptVariables.Declare(u"9lives", 0);
    EXPECT_EQ(ScriptVariables.size(), 0u);
    ScriptVariables.Set(u"k", 4);
    EXPECT_EQ(ScriptVariables.Declare(u"K", 0), 0);
    EXPECT_EQ(Var(u"k"), 4);
    ScriptVariables.Declare(u"new", 3);
    EXPECT_EQ(Var(u"NEW"), 3);
}

// An operand that starts with a digit is a number, otherwise it is looked up as a variable, and
// the second argument is the result when there is none. In "1A" the A counts as 65 - 48 = 17, so
// the value is 1 * 10 + 17 = 27.
TEST_F(Variables, ArgValues) {
    ScriptVariables.Set(u"cnt", 42);
    const struct {
        std::u16string_view text;
        int32_t expected;
    } cases[] = {
        {u"12", 12},
        {u"1A", 27},  // every character counts as a digit
        {u"0", 0},
        {u"2147483648", INT32_MIN},  // wraps in 32 bits
        {u"99999999999", static_cast<int32_t>(99999999999LL & 0xFFFFFFFF)},
        {u"CNT", 42},
        {u"missing", -7},
        {u"", -7},
    };
    for (const auto& c : cases) EXPECT_EQ(GetArgValue(c.text, -7), c.expected) << ToUtf8(c.text);
    // Reading an unknown name must not create it.
    EXPECT_FALSE(Has(u"missing"));
}

TEST_F(Variables, SnapshotIsADeepCopyInTheSameOrder) {
    ScriptVariables.Set(u"b", 1);
    ScriptVariables.Set(u"a", 2);
    ScriptVariables.Set(u"A2", 3);
    SnapshotVariables();
    // Changes made after the snapshot must not reach it: a stays 2 there, and c is absent until
    // the next snapshot.
    ScriptVariables.Set(u"a", 99);
    ScriptVariables.Set(u"c", 5);
    EXPECT_EQ(Names(SavedVariables), (std::vector<std::string>{"a", "A2", "b"}));
    EXPECT_EQ(SavedVariables.Find(kVariableInteger, u"A")->value, 2);
    SnapshotVariables();  // replaces the previous snapshot
    EXPECT_EQ(SavedVariables.size(), 4u);
    ClearVariableSnapshot();
    EXPECT_EQ(SavedVariables.size(), 0u);
    EXPECT_EQ(ScriptVariables.size(), 4u);
}

// Restoring replaces the whole set instead of merging into it, so variables made after the
// snapshot disappear along with the changed values.
TEST_F(Variables, RestoringTheSnapshotBringsBackItsVariablesAndKeepsIt) {
    ScriptVariables.Set(u"b", 1);
    ScriptVariables.Set(u"a", 2);
    SnapshotVariables();
    ScriptVariables.Set(u"a", 99);
    ScriptVariables.Set(u"new", 5);
    RestoreVariableSnapshot();
    EXPECT_EQ(Names(ScriptVariables), (std::vector<std::string>{"a", "b"})) << "a variable made since is gone";
    EXPECT_EQ(ScriptVariables.Find(kVariableInteger, u"A")->value, 2);
    // A deep copy both ways: the snapshot still serves a second restore.
    ScriptVariables.Set(u"b", 7);
    EXPECT_EQ(SavedVariables.Find(kVariableInteger, u"b")->value, 1);
    RestoreVariableSnapshot();
    EXPECT_EQ(ScriptVariables.Find(kVariableInteger, u"b")->value, 1);
    EXPECT_EQ(SavedVariables.size(), 2u);
}

TEST_F(Variables, TextVariablesAreCarriedThroughCloneFindAndClear) {
    auto* v = new Variable(kVariableText, HashName(u"t"), u"t");
    v->text = DuplicateText(u"hello");
    // The map takes the very object, as the Find below returns the same pointer, and Clear later
    // frees it, so v must not be used after that.
    ScriptVariables.Insert(v);
    EXPECT_EQ(ScriptVariables.Find(kVariableInteger, u"T"), nullptr);
    EXPECT_EQ(ScriptVariables.Find(kVariableText, u"T"), v);
    SnapshotVariables();
    Variable* copy = SavedVariables.Find(kVariableText, u"t");
    ASSERT_NE(copy, nullptr);
    // Compares pointers, not contents: with a shared buffer, clearing one map would leave the
    // other with freed text.
    EXPECT_NE(copy->text, v->text);
    EXPECT_EQ(std::u16string(copy->text), u"hello");
    // Setting the integer of that name makes a second variable.
    ScriptVariables.Set(u"t", 1);
    EXPECT_EQ(ScriptVariables.size(), 2u);
    ScriptVariables.Clear();  // frees the text (the sanitizer run checks it)
    EXPECT_EQ(ScriptVariables.size(), 0u);
}

}  // namespace
}  // namespace nesu::TextScript::test
