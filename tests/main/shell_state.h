// Puts the state the shell touches (the game state with the settings, the
// frame loop, the sound manager, the command line, the settings folder)
// back to how a process starts, through the resets of their owners, around
// each test.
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
    ResetSoundManager();
    ResetCommandLine();
    ResetSettingsFolder();
}

class ShellStateTest : public ::testing::Test {
protected:
    ShellStateTest() { ResetShellState(); }
    ~ShellStateTest() override { ResetShellState(); }
};

}  // namespace nesu::test
