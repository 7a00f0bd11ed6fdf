// The compiled model: nodes, their arguments, the group, the compiler entry
// and the label search.
#include "script/textscript/script_state.h"

#include "lib/debug.h"
#include "lib/exception.h"
#include "script/textscript/parser.h"

namespace nesu::TextScript {

ScriptStateNode::~ScriptStateNode() { FreeArgs(); }

void ScriptStateNode::AddArg(ExprNode* value) {
    auto* item = new ArgItem;
    item->value = value;
    // ChainAppend returns the head of the chain, which is the new item itself when the list was
    // empty.
    m_pArgs = static_cast<ArgItem*>(ChainAppend(m_pArgs, item));
}

void ScriptStateNode::FreeArgs() {
    ArgItem* item = m_pArgs;
    // The list is detached before anything is freed, so the node never points at a deleted item,
    // and a second call finds nothing to do.
    m_pArgs = nullptr;
    while (item) {
        for (ExprNode* value : {item->value, item->second}) {
            if (!value) continue;
            value->Unlink();
            ExprNode::FreeTree(value);
        }
        // Read before the delete, since the item is gone afterwards.
        ArgItem* following = item->next;
        delete item;
        item = following;
    }
}

ArgItem* ScriptStateNode::GetArg(int n) const {
    if (n < 0) return nullptr;
    return static_cast<ArgItem*>(ChainNth(m_pArgs, n));
}

const char16_t* ScriptStateNode::GetArgText(int n) const {
    const ArgItem* item = GetArg(n);
    return item && item->value ? item->value->text : nullptr;
}

// A missing argument and one without text both give an empty view, so callers need no null check
// but cannot tell these from an empty text.
std::u16string_view ScriptStateNode::ArgView(int n) const {
    const char16_t* text = GetArgText(n);
    return std::u16string_view(text ? text : u"");
}

ScriptStateGroup::~ScriptStateGroup() {
    // Before the members go, so that a derived node's destructor still finds
    // its group whole.
    while (first) delete first;
}

ScriptStateNode* ScriptStateGroup::CreateNode() { return new ScriptStateNode(m_nLine); }

void ScriptStateGroup::EndRun() {}

int ScriptStateGroup::Notify(int, int, int) { return 0; }

int ScriptStateGroup::Compile(const uint8_t* text, size_t length, std::u16string_view fileName) {
    // Set before parsing, because yyerror and the handler below name the file from it.
    m_strFileName.assign(fileName);
    StartReading(text, length);
    try {
        // Syntax errors arrive as ExceptionHandle and pass straight through. Only a ScriptError2,
        // such as the lexer's, is kept in m_lastError2 and converted.
        yyparse(*this);
    } catch (const ScriptError2& e) {
        m_lastError2 = e;
        DebugPrintf(u"%s(%d): Compile Error: %s\n", m_strFileName, e.line, e.message);
        throw MakeException(m_strFileName, e.line, kExceptionError, u"%s", e.message);
    }
    ScriptStateNode* end = CreateNode();
    // The closing RETURN means that even an empty script has a node, and that a PAGE at the end of
    // the text has one after it to start from.
    end->m_nKind = RETURN;
    Append(end);
    // Pages count from 1 in source order, which leaves 0 to mean the part before the first break,
    // as StartNode reads it.
    int page = 0;
    for (ScriptStateNode* n = GetFirst(); n; n = n->GetNext()) {
        if (n->m_nKind == PAGE) n->m_nPage = ++page;
    }
    return 0;
}

void ScriptStateGroup::IndexLabels() {
    m_labelIndex.clear();
    std::u16string key;
    for (ScriptStateNode* n = GetFirst(); n; n = n->GetNext()) {
        if (n->m_nKind != LAB) continue;
        key.assign(n->ArgView(0));
        ToUpperAsciiInPlace(key);
        m_labelIndex.emplace(key, n);  // the first of a name stays
    }
    m_bLabelsIndexed = true;
    // Remembers the change count the index was built at; FindLabelNode rebuilds the index when the
    // count has moved.
    m_nIndexedChanges = changes;
}

ScriptStateNode* ScriptStateGroup::FindLabelNode(std::u16string_view name) {
    if (!m_bLabelsIndexed || m_nIndexedChanges != changes) IndexLabels();
    std::u16string key(name);
    ToUpperAsciiInPlace(key);
    auto it = m_labelIndex.find(key);
    if (it != m_labelIndex.end()) {
        ScriptStateNode* n = it->second;
        // A hit is checked against the node itself, since its kind or argument may have changed
        // without the change count moving.
        if (n->GetOwner() == this && n->m_nKind == LAB && EqualsNoCase(n->ArgView(0), name)) return n;
    }
    // Not indexed (or the node changed): the walk decides.
    for (ScriptStateNode* n = GetFirst(); n; n = n->GetNext()) {
        if (n->m_nKind == LAB && EqualsNoCase(n->ArgView(0), name)) return n;
    }
    return nullptr;
}

// Gives the PAGE in front of the label, not the label, so a jump runs through the page break: for
// PAGE, LAB x the result is the PAGE. An unknown name returns null, while a label without a PAGE
// directly before it throws.
ScriptStateNode* ScriptStateGroup::FindLabel(std::u16string_view name) {
    ScriptStateNode* n = FindLabelNode(name);
    if (!n) return nullptr;
    ScriptStateNode* before = n->GetPrev();
    if (before && before->m_nKind == PAGE) return before;
    throw ScriptError2(n->m_nLine, u"ラベルの直前にページ区切りがありません");
}

}  // namespace nesu::TextScript
