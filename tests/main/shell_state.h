// Puts the shell's state (settings, command-line state, settings folder)
// back to how a process starts, around each test.
#pragma once

#include <gtest/gtest.h>

#include "main/command_line.h"
#include "main/settings_folder.h"
#include "script/frame/frame_loop.h"
#include "script/state/game_state.h"
#include "sound/sound_manager.h"

namespace nesu::test {

// The settings file of a first start, as the program writes it back.
inline constexpr const char* kDefaultSettingsText =
    "[nesu]\n"
    "FullScreen=0\n"
    "DisplaySpeed=0\n"
    "TextSkip1=1\n"
    "TextSkip2=1\n"
    "BaseColor=64,64,240,160\n"
    "FontName=ＭＳ 明朝\n"
    "EnableVoice=1\n"
    "EnableBgm=1\n"
    "EnableSe=1\n"
    "MainVolume=50\n"
    "BgmVolume=50\n"
    "VoiceVolume=50\n"
    "SeVolume=50\n"
    "SkipFrame=1\n"
    "RefreshRate=0\n"
    "SoundFreq=0\n"
    "SoundPriority=0\n"
    "StreamSize=4\n"
    "MessageWait=2\n"
    "MessageSkip=3\n";

inline void ResetShellState() {
    ConfigData = DefaultConfigData();
    SkipFrame = 1;
    RefreshRate = 0;
    SoundFreq = 0;
    SoundPriority = 0;
    g_StreamSize = 4;
    MessageWait = 2;
    MessageSkip = 3;
    DebugOption = 0;
    AppPath.clear();
    AppFolder.clear();
    SelectDriverOption = 0;
    IgnoreLooseFolders = 0;
    NoMmxOption = 0;
    SoundSwitch = 1;
    SettingsFolder.clear();
    SettingsFile.clear();
}

class ShellStateTest : public ::testing::Test {
protected:
    ShellStateTest() { ResetShellState(); }
    ~ShellStateTest() override { ResetShellState(); }
};

}  // namespace nesu::test
