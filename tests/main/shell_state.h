// Puts the shell's state (settings, command-line state, settings folder)
// back to how a process starts, around each test.
#pragma once

#include <gtest/gtest.h>

#include "main/command_line.h"
#include "main/settings_folder.h"
#include "script/frame/frame_loop.h"
#include "script/state/game_state.h"
#include "sound/sound_manager.h"
#include "tests/main/default_settings.h"

namespace nesu::test {

inline void ResetShellState() {
    ResetGameState();
    ResetFrameLoop();
    g_StreamSize = 4;
    ResetCommandLine();
    ResetSettingsFolder();
}

class ShellStateTest : public ::testing::Test {
protected:
    ShellStateTest() { ResetShellState(); }
    ~ShellStateTest() override { ResetShellState(); }
};

}  // namespace nesu::test
