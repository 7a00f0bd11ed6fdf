// The settings file that the program writes back after a first start.
#pragma once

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

}  // namespace nesu::test
