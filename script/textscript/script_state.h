// The compiled script model.
//
// A ScriptStateGroup is a compiled scenario script: a list of
// ScriptStateNode commands in source order, ended by one RETURN node,
// together with the script's file name, the byte reader the compiler and
// the IV table loader share, the IV tables and the node being run.
//
// The game derives its own node and group classes: it creates its nodes
// through CreateNode, runs its commands in its Execute (handing every other
// kind to ScriptStateNode::Execute) and builds its scene around Run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "lib/list.h"
#include "lib/util.h"
#include "script/textscript/command_kind.h"
#include "script/textscript/expr_node.h"
#include "script/textscript/iv_tables.h"
#include "script/textscript/script_error.h"

namespace nesu::TextScript {

class ScriptStateGroup;

class ScriptStateNode : public CDoubleListNode<ScriptStateNode, ScriptStateGroup> {
public:
    explicit ScriptStateNode(int line = 0) : m_nLine(line) {}
    // Frees the arguments and leaves the group.
    ~ScriptStateNode() override;

    // Carries out the command and returns the node to run next; null ends
    // the run. The base handles the variable, jump and branch commands and
    // passes over every other kind.
    virtual ScriptStateNode* Execute();

    // Appends an argument holding value.
    void AddArg(ExprNode* value);
    void FreeArgs();
    // The n-th argument (0-based), its value's text; null when missing.
    ArgItem* GetArg(int n) const;
    const char16_t* GetArgText(int n) const;
    // As GetArgText, but an empty text for a missing argument.
    std::u16string_view ArgView(int n) const;

    int m_nLine;          // reader line when the command was completed
    uint8_t m_nKind = 0;  // CommandKind
    uint8_t m_nOperator = 0;  // '=' '+' '-' of PST, '=' '<' '>' of PJP
    int m_nPage = 0;      // number of a PAGE node (1, 2, ...), else 0
    ArgItem* m_pArgs = nullptr;

protected:
    // The base command handler itself; Execute adds the node's line to the
    // script errors it raises.
    ScriptStateNode* ExecuteBase();
    ScriptStateNode* NextNode() const { return GetNext(); }
    ScriptStateNode* JumpTo(std::u16string_view label) const;
};

// What ended a run: the script's end (also an error exception or the quiet
// quit), or a ScriptException: back to the title, a load, the scenario
// back.
enum RunResult : int { RUN_ENDED = 0, RUN_TITLE = 1, RUN_LOAD = 2, RUN_REWIND = 3 };

class ScriptStateGroup : public CDoubleListGroup<ScriptStateGroup, ScriptStateNode> {
public:
    static constexpr size_t kTokenCapacity = 1024;  // units of a token, terminator included
    static constexpr size_t kHeaderBytes = 128;

    ScriptStateGroup() = default;
    // Deletes every node through its own destructor.
    ~ScriptStateGroup() override;
    ScriptStateGroup(const ScriptStateGroup&) = delete;
    ScriptStateGroup& operator=(const ScriptStateGroup&) = delete;

    // A new node (not yet in the list) carrying the reader's current line;
    // the caller sets its kind and appends it.
    virtual ScriptStateNode* CreateNode();
    // Fresh-start work before a run; 1 when this script had been run before
    // in this process, else 0.
    virtual int Prepare();
    // Called when a run ends (not after a script error).
    virtual void EndRun();
    // Runs from the start (page -1) or from after PAGE node number page;
    // one of the RunResult codes (RUN_ENDED also after the quiet quit). An
    // error exception raised by a command ends the run (EndRun) and is then
    // thrown on; a script error leaves at once as an error exception.
    virtual int Run(int page);
    virtual int Notify(int code, int a, int b);
    // Whether Run can start from `page`: -1 and 0 (the first node), or the
    // number of one of the script's PAGE nodes.
    bool HasStartPage(int page) const;

    // Compiles a whole script of length bytes (Shift-JIS; a 0 byte ends it
    // early; a text that starts with a 0 byte has a 128-byte header, or is
    // empty when shorter). Returns 0; a compile error is thrown as
    // ExceptionHandle, with the nodes made so far left in the list.
    int Compile(const uint8_t* text, size_t length, std::u16string_view fileName);
    // Reads "iv.txt" into the jump and judge tables (before Compile).
    void LoadIVTables(const uint8_t* text, size_t length, std::u16string_view fileName);
    // The PAGE node in front of the first LAB node of that name (ignoring
    // case), or null; throws ScriptError2 when the label has no PAGE node
    // right before it. An index of the labels, made at the first search and
    // dropped whenever a node is inserted or removed, spares the walk of the
    // list.
    ScriptStateNode* FindLabel(std::u16string_view name);
    // The node a run from `page` starts at (as Run: -1 and 0 the first
    // node, else the node after that page's break); null when there is no
    // such page. Looks only.
    ScriptStateNode* FindStartNode(int page);
    // Where IVG n continues; throws ScriptError2 (line 0) for a missing label.
    ScriptStateNode* EvalJudgeTable(int n);

    // The byte reader. Bytes are returned as 0..255; CR and CR LF read as
    // one LF; the 0 byte (or the end) is returned again and again.
    void StartReading(const uint8_t* text, size_t length);
    int GetChar() {
        if (m_nPushBack > 0) {
            int c = m_abPushBack[--m_nPushBack];
            if (c == '\n') ++m_nLine;
            return c;
        }
        if (m_pReadPos >= m_pTextEnd) return 0;
        int c = *m_pReadPos;
        if (c == 0) return 0;  // stays at the end
        ++m_pReadPos;
        if (c == '\r') {
            if (m_pReadPos < m_pTextEnd && *m_pReadPos == '\n') ++m_pReadPos;
            c = '\n';
        }
        if (c == '\n') ++m_nLine;
        return c;
    }
    void UngetChar(int c) {
        if (m_nPushBack >= 2) return PushBackOverflow();
        m_abPushBack[m_nPushBack++] = static_cast<uint8_t>(c);
        if (c == '\n') --m_nLine;
    }
    // Appends to out the bytes of the text up to the next CR, LF or 0 byte
    // (or the end), reading them straight from the text; nothing while bytes
    // are pushed back.
    void AppendLineBytes(std::string& out) {
        if (m_nPushBack > 0) return;
        const uint8_t* p = m_pReadPos;
        while (p < m_pTextEnd && *p != '\n' && *p != '\r' && *p != 0) ++p;
        out.append(reinterpret_cast<const char*>(m_pReadPos), static_cast<size_t>(p - m_pReadPos));
        m_pReadPos = p;
    }
    void SkipBlanks();
    void SkipBlanksAndNewlines();
    void SkipLine();
    // Runs of digits / word characters (A-Z a-z 0-9 _ @) into a buffer of
    // kTokenCapacity bytes, 0-terminated; the first other byte is pushed
    // back. False when the run is longer than kTokenCapacity - 1: the whole
    // run is read, only its start kept.
    bool ReadDigits(uint8_t* buffer);
    bool ReadWord(uint8_t* buffer);
    int GetCharSkipComment();
    // ReadDigits / ReadWord widened into a buffer of kTokenCapacity units.
    bool ReadNumberToken(char16_t* buffer);
    bool ReadWordToken(char16_t* buffer);

    std::u16string m_strFileName;

    // Reader state.
    int m_nLine = 1;
    const uint8_t* m_pReadPos = nullptr;
    const uint8_t* m_pText = nullptr;
    const uint8_t* m_pTextEnd = nullptr;
    uint8_t m_abPushBack[2] = {};
    int m_nPushBack = 0;
    // The text of the token just read.
    char16_t m_TokenBuffer[kTokenCapacity] = {};

    ScriptError2 m_lastError2;  // the last compile error
    int m_bResumed = 0;         // while 0, Prepare does its fresh-start steps
    IVJUMPTABLEGROUP m_jumpTable;
    IVJUDGETABLEGROUP m_judgeTable;
    ScriptStateNode* m_pCurrentNode = nullptr;
    // The random source of RJP (LockedRand; tests put in their own).
    int (*m_pRandom)() = &LockedRand;

private:
    ScriptStateNode* FindLabelNode(std::u16string_view name);
    void IndexLabels();

    // First LAB node of each upper-cased name, valid while the list has had
    // no insertion or removal since it was made.
    std::unordered_map<std::u16string, ScriptStateNode*> m_labelIndex;
    bool m_bLabelsIndexed = false;
    uint32_t m_nIndexedChanges = 0;

    void PushBackOverflow();
    void LoadIVTablesBody();
    ScriptStateNode* StartNode(int page);
    ScriptStateNode* FindPageBreak(int page) const;
};

// The page being played: set to 0 by a fresh start, to the resume page by
// Run, and by the game at every page start.
extern int CurrentPage;
// Set while a replayed scene runs: PST and PJP then do nothing.
extern int SceneReplayMode;

}  // namespace nesu::TextScript
