// The script-thread table. Scripts run on the main thread; the table has
// room for 16 script threads, but none is ever registered, so yielding
// always finds itself on the main thread and every WaitFrame runs exactly
// one frame.
#pragma once

#include <cstdint>

namespace nesu {

struct SCRIPTTHREAD {
    void* thread = nullptr;  // the thread's handle
    int request = 0;
    int running = 0;
};

inline constexpr int kScriptThreadSlots = 16;

struct SCRIPTTHREADTABLE {
    SCRIPTTHREAD slots[kScriptThreadSlots];
    int current = 0;  // 0: the main thread
};

extern SCRIPTTHREADTABLE ScriptThreadTable;

// Clears every slot and the current index (at the start of a game session).
void ResetScriptThreads();
// Hands the processor to the next script thread; 1 when running on the
// main thread (always, since none is registered).
int YieldScriptThread();

}  // namespace nesu
