/*
 * Shows a numbered series of pictures and then fades the music. RunEnding uses one sprite
 * throughout, swapping its picture between a fade out and the next fade in, and looks at the music
 * channel only after the last picture.
 */
#include "script/screens/ending.h"

#include <algorithm>

#include "lib/format.h"
#include "script/config/system_config.h"
#include "script/frame/frame_loop.h"
#include "script/frame/input_wait.h"
#include "script/frame/timer.h"
#include "script/pictures/script_image.h"
#include "script/screens/menu_screen.h"
#include "script/services/sound_naming.h"
#include "script/services/speeds_volumes.h"
#include "script/state/game_state.h"
#include "sound/sound_manager.h"
#include "sound/volume.h"

namespace nesu {
namespace {

constexpr const char16_t* kPictureFormat = u"ed%02d";
constexpr int kFadeStep = 16;
constexpr uint32_t kHoldMs = 5000;
constexpr uint32_t kLastHoldMs = 20000;
constexpr int kMusicFadeSteps = 40;
constexpr uint32_t kMusicStepMs = 100;
constexpr int kStreamPlaying = 1;

// The music channel's volume down to silence in 40 steps, each at least
// 100 ms after the one before, then the channel stopped.
void FadeMusicOut(int stream) {
    // With music off both volume and step are 0, yet the 40 waits still run, so the channel stops
    // after at least 4 seconds.
    double volume = ConfigData.enableBgm ? BgmVolumeOfSettings() : 0;
    const double step = volume / kMusicFadeSteps;
    Timer timer;
    timer.Start();
    for (int i = 0; i < kMusicFadeSteps; ++i) {
        while (!timer.IsElapsed(kMusicStepMs)) WaitFrame();
        timer.Start();
        // The fraction is kept here and cut only in the value that is set: from 100 the step is
        // 2.5, giving 97.5 (set as 97), then 95, down to 0. The max stops rounding from ending
        // below 0.
        volume = std::max(volume - step, 0.0);
        SetStreamVolume(stream, VolumeToAttenuation(static_cast<int>(volume)));
    }
    StopStreamChannel(kMusicChannel);
}

}  // namespace

void RunEnding() {
    const int count = EndingPictureCount;
    if (count <= 0) return;
    // Declared before the MenuScreen, so the sprite goes first even when an exception leaves.
    SurfaceRef picture;
    MenuScreen ending;
    DxDraw::DxSprite* sprite = ending.AddSprite(nullptr, nullptr, 0, 0, 0);
    for (int i = 1; i <= count; ++i) {
        char16_t name[16];
        FormatTo(name, std::size(name), kPictureFormat, i);
        SurfaceRef next(LoadScriptImage(ScriptArchive, name, 0, 0));
        sprite->SetSurface(next.get());
        sprite->SetSpriteInfo(nullptr);
        // The previous picture is released only now that the sprite shows the new one.
        picture = std::move(next);
        FadeOpacity(sprite, 0, 255, kFadeStep);
        WaitInputTimeout(i == count ? kLastHoldMs : kHoldMs, WAITINPUT_CLICK);
        FadeOpacity(sprite, 255, 0, -kFadeStep);
    }
    const int music = GetStreamId(kMusicChannel);
    if (GetStreamState(music) == kStreamPlaying) FadeMusicOut(music);
    ending.Clear();
}

}  // namespace nesu
