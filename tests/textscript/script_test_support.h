// Helpers of the script engine tests: scenario text in UTF-8 turned into
// CP932, node listings, and a fixture that resets the engine's globals.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "lib/debug.h"
#include "lib/exception.h"
#include "script/textscript/script_state.h"
#include "script/textscript/variables.h"
#include "tests/support/u16.h"

namespace nesu::TextScript::test {

using nesu::test::Sjis;
using nesu::test::U;

inline std::string ToUtf8(std::u16string_view s) { return Utf16ToUtf8(s); }

// Rewrites the LF line ends of text in turn as LF, CR LF and CR (a CR
// right before another line end would join it, so that one becomes CR LF).
inline std::string MixLineEnds(std::string_view text) {
    static const char* const kEnds[] = {"\n", "\r\n", "\r"};
    std::string out;
    int i = 0;
    for (size_t k = 0; k < text.size(); ++k) {
        if (text[k] != '\n') {
            out.push_back(text[k]);
            continue;
        }
        int end = i++ % 3;
        if (end == 2 && k + 1 < text.size() && text[k + 1] == '\n') end = 1;
        out += kEnds[end];
    }
    return out;
}

// A UTF-8 file of tests/textscript/data, as CP932 bytes.
inline std::string ReadScenarioFile(const std::string& name) {
    std::ifstream in(std::string(NESU_SOURCE_ROOT) + "tests/textscript/data/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    std::stringstream ss;
    ss << in.rdbuf();
    return Sjis(ss.str());
}

inline const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

inline int CompileText(ScriptStateGroup& g, const std::string& cp932, std::u16string_view name = u"test.txt") {
    return g.Compile(Bytes(cp932), cp932.size(), name);
}
inline void LoadIV(ScriptStateGroup& g, const std::string& cp932) {
    g.LoadIVTables(Bytes(cp932), cp932.size(), u"iv.txt");
}

inline const char* KindName(int kind) {
    static const char* const kNames[] = {
        "RETURN", "MESSAGE", "GRP", "CHR", "CHL", "LAB", "MENUEND", "MAKEMENU", "WAV", "PST", "SEL",
        "RMS", "CLM", "LGR", "VOI", "JMP", "RJP", "PJP", "RSP", "RST", "RSX", "SFS",
        "DON", "DOF", "TOF", "IVG", "SSL", "END", "END1", "END2", "SED", "DGR", "K32",
        "K33", "PAGE", "FLS", "S1A", "S1B", "S1M", "S2A", "S2B", "S2M"};
    return kind >= 0 && kind < static_cast<int>(std::size(kNames)) ? kNames[kind] : "?";
}

// One node as "KIND<op>[arg,arg] L<line>" with " #<page>" for pages (no
// line when with_line is false).
inline std::string Describe(const ScriptStateNode& n, bool with_line = true) {
    std::string s = KindName(n.m_nKind);
    if (n.m_nOperator) s.push_back(static_cast<char>(n.m_nOperator));
    if (n.m_pArgs) {
        s += "[";
        for (int i = 0; n.GetArg(i); ++i) {
            if (i) s += ",";
            s += ToUtf8(n.ArgView(i));
        }
        s += "]";
    }
    if (with_line) s += " L" + std::to_string(n.m_nLine);
    if (n.m_nPage) s += " #" + std::to_string(n.m_nPage);
    return s;
}

inline std::vector<std::string> DescribeAll(const ScriptStateGroup& g) {
    std::vector<std::string> out;
    for (const ScriptStateNode* n = g.GetFirst(); n; n = n->GetNext()) out.push_back(Describe(*n));
    return out;
}

// A node that records every command it runs in its group's trace, starts
// pages as the game does (CurrentPage := the page's number) and lets a test
// hook act before the base handler.
class RecordingGroup;
class RecordingNode : public ScriptStateNode {
public:
    using ScriptStateNode::ScriptStateNode;
    ScriptStateNode* Execute() override;
};

class RecordingGroup : public ScriptStateGroup {
public:
    ScriptStateNode* CreateNode() override { return new RecordingNode(m_nLine); }
    void EndRun() override { ++end_runs; }

    std::vector<std::string> trace;
    std::function<void(const ScriptStateNode&)> hook;
    int end_runs = 0;
};

inline ScriptStateNode* RecordingNode::Execute() {
    auto* g = static_cast<RecordingGroup*>(GetOwner());
    g->trace.push_back(Describe(*this, false));
    if (g->hook) g->hook(*this);
    if (m_nKind == PAGE) CurrentPage = m_nPage;
    return ScriptStateNode::Execute();
}

// The globals the script engine shares, as at the start.
inline void ResetScriptGlobals() {
    ClearScriptVariables();
    ClearVariableSnapshot();
    CurrentPage = 0;
    SceneReplayMode = 0;
}

// Resets the globals the engine shares and captures the debug output.
class ScriptTest : public ::testing::Test {
protected:
    ScriptTest() { Reset(); }
    ~ScriptTest() override { Reset(); }
    static void Reset() { ResetScriptGlobals(); }
    static int Var(std::u16string_view name) {
        const Variable* v = ScriptVariables.Find(kVariableInteger, name);
        return v ? v->value : -12345;
    }
    static bool Has(std::u16string_view name) { return ScriptVariables.Find(kVariableInteger, name) != nullptr; }

    DebugCapture debug_;
};

}  // namespace nesu::TextScript::test
