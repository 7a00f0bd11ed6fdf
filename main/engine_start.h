// The engine start-up's calls into the sound manager and the input set-up.
//
// WinApp::Execute starts sound and input through these, so that a test can
// watch what the start-up asks of them or make them fail (a stand-in that
// fails shows its own box, as the real ones do, and answers as they do on
// failure: non-zero from the sound set-up, 0 from the input set-up). Empty
// entries call the real ones.
#pragma once

#include <cstdint>
#include <functional>

#include "dxdraw/input/input.h"
#include "platform/dialog.h"
#include "sound/sound_manager.h"

namespace nesu {

struct EngineStartCalls {
    std::function<int32_t(platform::Owner window, const SOUNDINITPARAM* param)> initSound;
    std::function<int(const INPUTDESC* desc)> initInput;
};

// Replaces the calls; returns the ones in place before.
EngineStartCalls SetEngineStartCalls(EngineStartCalls calls);

}  // namespace nesu
