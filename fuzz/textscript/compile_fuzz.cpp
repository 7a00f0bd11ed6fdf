// Compiling arbitrary bytes as a scenario script: either nodes or an error
// exception, never a crash, a hang or a leak. The compiled script is then
// run with the base commands (jumps are bounded by a step limit).
#include <cstddef>
#include <cstdint>

#include "lib/debug.h"
#include "lib/exception.h"
#include "script/frame/script_exception.h"
#include "script/textscript/script_state.h"
#include "script/textscript/variables.h"

namespace {

using namespace nesu::TextScript;

// Ends a run after a bounded number of commands (scripts may loop).
class StepNode : public ScriptStateNode {
public:
    using ScriptStateNode::ScriptStateNode;
    ScriptStateNode* Execute() override;
};

class StepGroup : public ScriptStateGroup {
public:
    ScriptStateNode* CreateNode() override { return new StepNode(m_nLine); }
    int steps = 0;
};

ScriptStateNode* StepNode::Execute() {
    if (++static_cast<StepGroup*>(GetOwner())->steps > 2000) throw nesu::ScriptException(nesu::SCRIPTEX_REWIND);
    return ScriptStateNode::Execute();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const auto quiet = nesu::SetDebugSink([](std::u16string_view) {});
    (void)quiet;
    {
        StepGroup g;
        try {
            g.Compile(data, size, u"fuzz.txt");
            ClearScriptVariables();
            g.Run(-1);
            g.Run(1);
        } catch (const nesu::ExceptionHandle&) {
        }
    }
    ClearScriptVariables();
    ClearVariableSnapshot();
    return 0;
}
