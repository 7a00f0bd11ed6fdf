#include "script/frame/script_thread.h"

namespace nesu {

SCRIPTTHREADTABLE ScriptThreadTable;

void ResetScriptThreads() { ScriptThreadTable = SCRIPTTHREADTABLE{}; }

int YieldScriptThread() {
    // No slot ever holds a thread: the caller is the main thread.
    return ScriptThreadTable.current == 0 ? 1 : 0;
}

}  // namespace nesu
