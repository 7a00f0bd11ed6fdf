// Loading and evaluating the IV jump and judge tables.
#include "script/textscript/iv_tables.h"

#include <memory>

#include "lib/debug.h"
#include "lib/exception.h"
#include "lib/text.h"
#include "script/textscript/script_state.h"
#include "script/textscript/variables.h"

namespace nesu::TextScript {
namespace {

constexpr const char16_t* kBadFormat = u"書式が違います";

// An upper-cased word; a word longer than the token buffer is a format error.
std::u16string ReadUpperWord(ScriptStateGroup& g) {
    if (!g.ReadWordToken(g.m_TokenBuffer)) throw ScriptError2(g.m_nLine, kBadFormat);
    std::u16string word(g.m_TokenBuffer);
    ToUpperAsciiInPlace(word);
    return word;
}

// Folds two characters into one code: '<' then '=' gives '[', while '>' then '<' gives 0. When the
// first character cannot begin an operator, the second is left unread.
uint8_t ReadOperator(ScriptStateGroup& g) {
    int first = g.GetCharSkipComment();
    if (first != '=' && first != '<' && first != '>') return 0;
    int second = g.GetCharSkipComment();
    if (first == '=') return '=';  // any second character will do
    if (first == '<') {
        if (second == '>') return '!';
        if (second == '<') return '<';
        if (second == '=') return '[';
        return 0;
    }
    if (second == '>') return '>';
    if (second == '=') return ']';
    return 0;
}

}  // namespace

// The operands are compared as signed 32-bit values, so -1 < 0 holds.
bool EvalCondition(const IVCONDITION& c) {
    const int32_t a = GetArgValue(c.left, 0);
    const int32_t b = GetArgValue(c.right, 0);
    switch (c.op) {
    case '=': return a == b;
    case '!': return a != b;
    case '<': return a < b;
    case '>': return a > b;
    case '[': return a <= b;
    case ']': return a >= b;
    default: return false;
    }
}

// A format error is kept in m_lastError2 and logged, then thrown on as a general exception that
// carries the file name and line. Entries appended before the error are not taken back here.
void ScriptStateGroup::LoadIVTables(const uint8_t* text, size_t length, std::u16string_view fileName) {
    StartReading(text, length);
    try {
        LoadIVTablesBody();
    } catch (const ScriptError2& e) {
        m_lastError2 = e;
        DebugPrintf(u"%s(%d): Compile Error: %s\n", fileName, e.line, e.message);
        throw MakeException(fileName, e.line, kExceptionError, u"%s", e.message);
    }
}

void ScriptStateGroup::LoadIVTablesBody() {
    // A line's position is its entry number, so a line without a label still takes up a slot;
    // skipping it would shift the entries after it.
    for (int i = 0; i < kIVJumpEntries; ++i) {
        // The pointer owns the entry until Append takes it, so a throw from ReadUpperWord frees
        // the half-filled entry.
        auto entry = std::make_unique<IVJUMPTABLENODE>();
        SkipBlanks();
        entry->name = ReadUpperWord(*this);
        SkipBlanks();
        for (int c; (c = GetCharSkipComment()) != '\n' && c != 0;) entry->rest.push_back(static_cast<char16_t>(c));
        m_jumpTable.Append(entry.release());
    }
    for (;;) {
        auto block = std::make_unique<IVJUDGETABLENODE>();
        SkipBlanksAndNewlines();
        int c;
        do c = GetCharSkipComment();
        while (c == '\n');
        // The end of the text is accepted only here, between blocks; the unused block is freed on
        // return.
        if (c == 0) return;
        if (c != '#') throw ScriptError2(m_nLine, kBadFormat);
        if (!ReadNumberToken(m_TokenBuffer)) throw ScriptError2(m_nLine, kBadFormat);
        block->number = DecimalValue(m_TokenBuffer);
        SkipLine();
        SkipBlanksAndNewlines();
        block->label = ReadUpperWord(*this);
        SkipLine();
        for (;;) {
            SkipBlanksAndNewlines();
            c = GetCharSkipComment();
            // This is a peek: the character goes back so that ReadUpperWord gets the whole left
            // operand, or the outer loop finds the '#' of the next block.
            UngetChar(c);
            if (c == '\n') continue;
            if (c == '#' || c == 0) break;
            IVCONDITION cond;
            cond.left = ReadUpperWord(*this);
            SkipBlanksAndNewlines();
            cond.op = ReadOperator(*this);
            SkipBlanksAndNewlines();
            cond.right = ReadUpperWord(*this);
            SkipLine();
            block->conditions.push_back(std::move(cond));
        }
        block->count = static_cast<int>(block->conditions.size());
        m_judgeTable.Append(block.release());
    }
}

ScriptStateNode* ScriptStateGroup::EvalJudgeTable(int n) {
    for (IVJUDGETABLENODE* block = m_judgeTable.GetFirst(); block; block = block->GetNext()) {
        if (block->number != n) continue;
        // Starting from true makes a block without conditions hold whenever its number matches, so
        // it serves as a default. With a block 3 that needs A == 1 followed by a block 3 without
        // conditions, n = 3 takes the first when A is 1 and the second otherwise. Order in the
        // file therefore matters.
        bool holds = true;
        for (const IVCONDITION& c : block->conditions) {
            if (!EvalCondition(c)) {
                holds = false;
                break;
            }
        }
        if (!holds) continue;
        // The first block that holds decides: if its label is missing the search ends with an
        // error and does not go on to later blocks or the jump table.
        if (ScriptStateNode* node = FindLabel(block->label)) return node;
        throw ScriptError2(0, u"ラベルが見つかりません。[%s]", block->label);
    }
    // No block holds: jump entry n (negative n counts from the end); a number
    // without an entry names no label.
    const IVJUMPTABLENODE* entry = m_jumpTable.GetAtTyped(n);
    std::u16string_view name = entry ? std::u16string_view(entry->name) : std::u16string_view(u"");
    if (ScriptStateNode* node = FindLabel(name)) return node;
    throw ScriptError2(0, u"ラベルが見つかりません。[%s]", name);
}

}  // namespace nesu::TextScript
