// The platform layer: what the program needs of the system it runs on,
// behind interfaces of its own, with two backends.
//
//   gtk       what a player runs: a GTK 3 window with a real menu bar,
//             GTK dialogs and message boxes, SDL2 audio output.
//   headless  no window: events, input, answers to message boxes and
//             dialog actions come from the test or from a script file
//             (headless/script.h); a virtual clock advances one frame period
//             per frame; presented frames stay in memory and can be written
//             to PNG files; audio is pulled by the virtual clock.
//
// CreatePlatform picks the backend by the NESU_PLATFORM variable: "headless"
// or "gtk" (also when it is unset). Everything runs on the main thread,
// except an audio device's mix callback.
//
// The parts: clock.h (time and the frame pacer), files.h, instance_lock.h,
// profile.h (settings files), window.h with events.h and menu.h, dialog.h
// (message boxes and dialogs), display.h, input.h, audio.h, and the fonts
// in fonts/ (font_source.h, glyph_cache.h), the same on both backends.
#pragma once

#include <memory>
#include <string_view>

#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/dialog.h"
#include "platform/display.h"
#include "platform/input.h"
#include "platform/window.h"

namespace nesu::platform {

class Platform {
public:
    virtual ~Platform() = default;
    // "gtk" or "headless".
    virtual std::string_view name() const = 0;

    virtual Clock& clock() = 0;
    virtual Window& window() = 0;
    virtual InputDevices& input() = 0;
    virtual Display& display() = 0;
    virtual Dialogs& dialogs() = 0;
    // Opens the stereo 16-bit output at `rate` samples per second; null when
    // there is none (the program then runs silently).
    virtual std::unique_ptr<AudioDevice> OpenAudio(int rate, MixCallback callback) = 0;
};

// The backend that NESU_PLATFORM names. Never null: without a display the
// gtk backend still starts (its window cannot be created and its message
// boxes print to standard error).
std::unique_ptr<Platform> CreatePlatform();

// The platform the program runs on, for code that has no way to be handed
// it (the frame step, error boxes, the sound start-up). The shell sets it
// once it has created the platform; tests set their own. Null until then.
Platform* CurrentPlatform();
void SetCurrentPlatform(Platform* platform);

// Makes a platform current for a scope and restores the previous one.
class ScopedCurrentPlatform {
public:
    explicit ScopedCurrentPlatform(Platform* platform) : previous_(CurrentPlatform()) {
        SetCurrentPlatform(platform);
    }
    ~ScopedCurrentPlatform() { SetCurrentPlatform(previous_); }
    ScopedCurrentPlatform(const ScopedCurrentPlatform&) = delete;
    ScopedCurrentPlatform& operator=(const ScopedCurrentPlatform&) = delete;

private:
    Platform* previous_;
};

}  // namespace nesu::platform
