// The control-flow exception of the game layer.
//
// A ScriptException leaves a waiting command or screen when the game's
// course changes: a menu jump (back to the title, a load, the scenario-back
// request) or a font change while a message is printing. It carries one
// code and nothing else, is thrown by value and caught by reference. The
// script run loop turns codes 0 and 1 into its result; the commands and
// screens that wait clean up and throw it on.
#pragma once

#include <cstdint>

namespace nesu {

enum ScriptExceptionCode : int32_t {
    SCRIPTEX_TITLE = 0,      // back to the title screen
    SCRIPTEX_LOAD = 1,       // load the chosen save
    SCRIPTEX_REWIND = 2,     // the scenario-back request
    SCRIPTEX_INTERRUPT = 3,  // the font changed while a message was printing
};

struct ScriptException {
    explicit ScriptException(int32_t exception_code) : code(exception_code) {}
    int32_t code;
};

}  // namespace nesu
