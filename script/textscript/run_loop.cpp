// The run loop and the base command handler.
#include <optional>

#include "lib/debug.h"
#include "lib/exception.h"
#include "lib/path.h"
#include "script/frame/frame_loop.h"
#include "script/frame/script_exception.h"
#include "script/textscript/history.h"
#include "script/textscript/script_state.h"
#include "script/textscript/variables.h"

namespace nesu::TextScript {

int CurrentPage = 0;
int SceneReplayMode = 0;

namespace {

constexpr const char16_t* kLabelMissing = u"ラベルが見つかりません。[%s]";

// Tests the first character only, so "12" and "1x" both pass, while an empty text, a sign or a
// variable name fails.
bool BeginsWithDigit(std::u16string_view text) { return !text.empty() && text[0] >= u'0' && text[0] <= u'9'; }

// The integer variable of that name, made with 0 when missing.
Variable* FindOrCreate(std::u16string_view name) {
    if (Variable* v = ScriptVariables.Find(kVariableInteger, name)) return v;
    return ScriptVariables.Set(name, 0);
}

// Folds ASCII case so that RST and RSX match "a1" and "A2" alike; an empty name gives 0.
char16_t Initial(std::u16string_view name) { return name.empty() ? char16_t(0) : ToUpperAscii(name[0]); }

}  // namespace

int ScriptStateGroup::Prepare() {
    // A resumed script skips this block, so CurrentPage keeps its value and no condition operand
    // is declared here.
    if (!m_bResumed) {
        CurrentPage = 0;
        for (const IVJUDGETABLENODE* block = m_judgeTable.GetFirst(); block; block = block->GetNext()) {
            for (const IVCONDITION& c : block->conditions) {
                ScriptVariables.Declare(c.left, 0);
                ScriptVariables.Declare(c.right, 0);
            }
        }
    }
    // Recorded for resumed scripts too; Run ignores the result.
    return ScriptFileHistory.AddUnique(BareName(m_strFileName));
}

ScriptStateNode* ScriptStateGroup::FindPageBreak(int page) const {
    for (ScriptStateNode* n = GetFirst(); n; n = n->GetNext())
        if (n->m_nKind == PAGE && n->m_nPage == page) return n;
    return nullptr;
}

// Must accept the same pages as StartNode, or a page approved here would make Run throw.
bool ScriptStateGroup::HasStartPage(int page) const {
    return page == -1 || page == 0 || FindPageBreak(page) != nullptr;
}

ScriptStateNode* ScriptStateGroup::FindStartNode(int page) {
    if (page == -1 || page == 0) return GetFirst();
    ScriptStateNode* n = FindPageBreak(page);
    return n ? n->GetNext() : nullptr;
}

// Unlike FindStartNode this also sets CurrentPage and throws on an unknown page. Page -1 leaves
// CurrentPage as Prepare left it; page 2 sets it to 2 and starts at the node behind the second
// page break.
ScriptStateNode* ScriptStateGroup::StartNode(int page) {
    if (page == -1) return GetFirst();
    if (page == 0) {
        // A save made before the first page break resumes at the start.
        CurrentPage = 0;
        return GetFirst();
    }
    if (ScriptStateNode* n = FindPageBreak(page)) {
        CurrentPage = page;
        return n->GetNext();
    }
    throw ScriptError2(page, u"再開できるページが見つかりません");
}

int ScriptStateGroup::Run(int page) {
    Prepare();
    int result = RUN_ENDED;
    // An error raised by a command ends the run in order and then leaves it.
    std::optional<ExceptionHandle> error;
    {
        // Menu jumps raised by the frames of the run (not by EndRun) end up
        // here.
        JumpHandlerScope jump_handler;
        // StartNode runs inside the try so that its error for an unknown page is converted like
        // one raised by a command.
        try {
            ScriptStateNode* node = StartNode(page);
            while (node) {
                // Set before Execute, so the group already names this node while the command runs.
                m_pCurrentNode = node;
                node = node->Execute();
            }
        } catch (const ScriptError2& e) {
            DebugPrintf(u"%s(%d): Runtime Error: %s\n", m_strFileName, e.line, e.message);
            // A throw from a handler is not caught by the handlers beside it, so this one leaves
            // Run at once and EndRun is not called.
            throw MakeException(m_strFileName, e.line, kExceptionError, u"%s", e.message);
        } catch (const ExceptionHandle& e) {
            // The quiet quit ends the run silently; any other error is
            // thrown on once the run has ended, for the game to report.
            if (e.type != kExceptionQuit) error = e;
            result = RUN_ENDED;
        } catch (const ScriptException& e) {
            // Any other code falls through both branches and leaves the result at RUN_ENDED.
            if (e.code == SCRIPTEX_TITLE || e.code == SCRIPTEX_LOAD) {
                SnapshotVariables();
                result = e.code == SCRIPTEX_TITLE ? RUN_TITLE : RUN_LOAD;
            } else if (e.code == SCRIPTEX_REWIND) {
                // The snapshot stays that of the page start, which the game
                // goes back to.
                result = RUN_REWIND;
            }
        }
    }
    EndRun();
    // Held back until here so that EndRun has finished before the caller sees the error.
    if (error) throw *error;
    return result;
}

ScriptStateNode* ScriptStateNode::Execute() {
    try {
        return ExecuteBase();
    } catch (ScriptError2& e) {
        e.line = m_nLine;
        throw;
    }
}

ScriptStateNode* ScriptStateNode::JumpTo(std::u16string_view label) const {
    if (ScriptStateNode* node = GetOwner()->FindLabel(label)) return node;
    throw ScriptError2(m_nLine, kLabelMissing, label);
}

ScriptStateNode* ScriptStateNode::ExecuteBase() {
    ScriptStateGroup* group = GetOwner();
    switch (m_nKind) {
    case PST: {
        // In a replay the variable is not even created, and the operands are not checked.
        if (SceneReplayMode) break;
        Variable* v = FindOrCreate(ArgView(0));
        std::u16string_view n = ArgView(1);
        if (!BeginsWithDigit(n)) throw ScriptError2(m_nLine, u"数値を指定してください。");
        // The sum is done unsigned because signed overflow is undefined; 2147483647 + 1 wraps to
        // -2147483648, and 3 - 5 still gives -2.
        const uint32_t amount = static_cast<uint32_t>(DecimalValue(n));
        const uint32_t old = static_cast<uint32_t>(v->value);
        if (m_nOperator == '=') v->value = static_cast<int32_t>(amount);
        else if (m_nOperator == '+') v->value = static_cast<int32_t>(old + amount);
        else if (m_nOperator == '-') v->value = static_cast<int32_t>(old - amount);
        break;
    }
    case JMP: return JumpTo(ArgView(0));
    case RJP: {
        ScriptStateNode* run[3] = {};
        int count = 0;
        // Counts the whole run of adjacent RJP nodes but stores the first three, so a run of two
        // or of four is refused instead of being cut short.
        for (ScriptStateNode* n = this; n && n->m_nKind == RJP; n = n->GetNext()) {
            if (count < 3) run[count] = n;
            ++count;
        }
        if (count != 3) throw ScriptError2(m_nLine, u"RJP: ジャンプ先を３つ指定してください。");
        // The cast to unsigned comes before the remainder, so a negative random number still gives
        // an index from 0 to 2.
        const int r = static_cast<int>(static_cast<unsigned>(group->m_pRandom()) % 3u);
        return JumpTo(run[r]->ArgView(0));
    }
    case PJP: {
        if (SceneReplayMode) break;
        const int32_t a = GetArgValue(ArgView(0), 0);
        const int32_t b = GetArgValue(ArgView(1), 0);
        bool holds = false;
        if (m_nOperator == '<') holds = a < b;
        else if (m_nOperator == '=') holds = a == b;
        else if (m_nOperator == '>') holds = a > b;
        // When the comparison fails, control goes on to the following node.
        if (holds) return JumpTo(ArgView(2));
        break;
    }
    case RSP: FindOrCreate(ArgView(0))->value = 0; break;
    case RST:
    case RSX: {
        const char16_t c = Initial(ArgView(0));
        const bool same = m_nKind == RST;
        // RST zeroes the integer variables whose initial matches, RSX those whose initial differs.
        // With argument A and variables a1 and B1, RST clears a1 and RSX clears B1.
        for (const auto& entry : ScriptVariables.entries()) {
            Variable* v = entry.second;
            if (v->type == kVariableInteger && (Initial(v->name) == c) == same) v->value = 0;
        }
        break;
    }
    case IVG: return group->EvalJudgeTable(GetArgValue(ArgView(0), 0));
    // Steps over the whole block of adjacent CLM nodes in one go and continues at the first node
    // of another kind.
    case CLM: {
        ScriptStateNode* n = this;
        while (n && n->m_nKind == CLM) n = n->GetNext();
        return n;
    }
    default: break;
    }
    // Kinds without a case end up here, RETURN included: as the last node it has no successor, so
    // the null ends the loop in Run.
    return NextNode();
}

}  // namespace nesu::TextScript
