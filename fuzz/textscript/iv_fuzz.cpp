// Loading arbitrary bytes as "iv.txt": either tables or an error exception,
// never a crash, a hang or a leak; the loaded tables are then evaluated.
#include <cstddef>
#include <cstdint>

#include "lib/debug.h"
#include "lib/exception.h"
#include "script/textscript/script_state.h"
#include "script/textscript/variables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace nesu::TextScript;
    static const auto quiet = nesu::SetDebugSink([](std::u16string_view) {});
    (void)quiet;
    {
        ScriptStateGroup g;
        try {
            g.LoadIVTables(data, size, u"iv.txt");
            static const uint8_t kLabels[] = "\n.LAB A\n\n.LAB B\n";
            g.Compile(kLabels, sizeof kLabels - 1, u"labels.txt");
            g.Prepare();
            for (int n = -22; n < 22; ++n) {
                try {
                    g.EvalJudgeTable(n);
                } catch (const ScriptError2&) {
                }
            }
        } catch (const nesu::ExceptionHandle&) {
        }
    }
    ClearScriptVariables();
    return 0;
}
