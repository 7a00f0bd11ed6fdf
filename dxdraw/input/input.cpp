/*
 * Turns the platform's keyboard and mouse readings into bit maps that the query functions read.
 * Input_Init binds the devices and notes the clock, Input_Update rebuilds the maps at each poll,
 * and Input_Reset drops everything. All state sits in g_input, so the answers stay the same
 * between two polls. A poll first derives presses and releases from the held map, then updates
 * that map, and the repeat counters work from the result.
 */
#include "dxdraw/input/input.h"

#include <cstring>
#include <string>

#include "dxdraw/error_box.h"
#include "lib/format.h"
#include "platform/platform.h"

namespace nesu {

namespace {

constexpr int kMapBytes = (kInputCount + 7) / 8;  // 33
constexpr uint8_t kRepeatDelay = 16;
constexpr uint8_t kRepeatInterval = 4;

struct InputModule {
    platform::Platform* platform = nullptr;
    // The devices: the platform's input, or null when there is none.
    platform::InputDevices* keyboard = nullptr;
    platform::InputDevices* mouse = nullptr;

    uint8_t held[kMapBytes] = {};
    uint8_t pressed[kMapBytes] = {};
    uint8_t released[kMapBytes] = {};
    uint8_t repeat[kMapBytes] = {};
    // Steps left before the fast repeat begins, 16 down to 0. RepeatStep refills it while the
    // input is up, so 16 also marks a hold that has not pulsed yet.
    uint8_t delay[kInputCount] = {};
    uint8_t interval[kInputCount] = {};

    int32_t mouseX = 0, mouseY = 0, mouseZ = 0;
    uint64_t frequency = 1;
    uint64_t lastStep = 0;
    float tick = 1.0f / 60.0f;
};

InputModule g_input;

// The highest bit of a byte is its lowest input: k = 10 lies in byte 1 under mask 0x20.
uint8_t Mask(int k) { return static_cast<uint8_t>(0x80u >> (k % 8)); }

bool Test(const uint8_t* map, int k) {
    // This check lets the public queries take any index: -1 or 264 reads as up instead of reaching
    // outside the map.
    if (k < 0 || k >= kInputCount) return false;
    return (map[k / 8] & Mask(k)) != 0;
}

void Put(uint8_t* map, int k, bool on) {
    if (on) map[k / 8] |= Mask(k);
    else map[k / 8] &= static_cast<uint8_t>(~Mask(k));
}

// A foreground device can be read while the window has the focus.
bool Acquire(platform::InputDevices* device) { return device && device->focused(); }

void RepeatStep() {
    for (int k = 0; k < kInputCount; ++k) {
        bool on = false;
        if (Test(g_input.held, k)) {
            uint8_t& delay = g_input.delay[k];
            uint8_t& interval = g_input.interval[k];
            // Counted from the start of a hold, pulses fall on steps 1, 17, 21, 25 and so on. Step
            // 1 finds delay at 16 and pulses; step 16 takes it to 0; step 17 finds interval 0,
            // pulses and leaves it at 3, so it is 0 again for step 21.
            if (delay != 0) {
                on = delay == kRepeatDelay;
                --delay;
            } else {
                if (interval == 0) {
                    on = true;
                    interval = kRepeatInterval;
                }
                --interval;
            }
        } else {
            g_input.delay[k] = kRepeatDelay;
            g_input.interval[k] = 0;
        }
        Put(g_input.repeat, k, on);
    }
}

}  // namespace

std::u16string InputErrorText(uint32_t code) {
    switch (code) {
        case kInputOutOfMemory: return u"メモリ不足です。";
        case kInputInvalidArgument: return u"パラメータが不正です。";
        case kInputOldVersion: return u"DirectInput のバージョンが古い可能性があります。";
        case kInputBetaVersion: return u"DirectInput はベータバージョンです。";
        default: return Format(u"エラーコード：%X", code);
    }
}

int Input_Init(const INPUTDESC* desc) {
    // Starting from a fresh module means that a failed set-up leaves no devices, and later polls
    // read every input as up.
    g_input = InputModule{};
    if (desc) g_input.tick = desc->repeatTick;
    platform::Platform* p = desc ? PlatformOf(desc->window) : nullptr;
    if (!p) p = platform::CurrentPlatform();
    if (!p) {
        DxDraw::ShowErrorBoxText(platform::Owner::kNone, u"DirectInput Initialize", InputErrorText(kInputNoPlatform));
        return 0;
    }
    g_input.platform = p;
    g_input.keyboard = &p->input();
    g_input.mouse = &p->input();
    std::memset(g_input.delay, kRepeatDelay, sizeof g_input.delay);
    g_input.frequency = p->clock().CounterFrequency();
    if (g_input.frequency == 0) g_input.frequency = 1;
    g_input.lastStep = p->clock().Counter();
    return 1;
}

void Input_Update() {
    uint8_t now[kMapBytes] = {};
    // The inputs pressed and released again since the last poll: held at
    // this poll only.
    uint8_t taps[kMapBytes] = {};
    if (Acquire(g_input.keyboard)) {
        platform::KeyboardState keys, tapped;
        if (g_input.keyboard->ReadKeyboard(keys, &tapped)) {
            for (int k = 0; k < 256; ++k) {
                Put(now, k, keys[static_cast<size_t>(k)]);
                Put(taps, k, tapped[static_cast<size_t>(k)]);
            }
        }
    }
    if (Acquire(g_input.mouse)) {
        platform::MouseReading m;
        if (g_input.mouse->ReadMouse(m)) {
            Put(now, kInputMouseLeft, m.left);
            Put(now, kInputMouseRight, m.right);
            Put(now, kInputMouseMiddle, m.middle);
            // Relies on m.taps having the order left, right, middle, to match the consecutive
            // inputs 256 to 258.
            for (int b = 0; b < 3; ++b) Put(taps, kInputMouseLeft + b, m.taps[static_cast<size_t>(b)]);
            g_input.mouseX = m.dx;
            g_input.mouseY = m.dy;
            g_input.mouseZ = m.wheel;
        }
    }
    // held still has the previous poll here, so both edges are taken before it is overwritten.
    // When a device cannot be read, its bits in now stay 0 and its held inputs read as released
    // once.
    for (int i = 0; i < kMapBytes; ++i) {
        g_input.pressed[i] = static_cast<uint8_t>(now[i] & ~g_input.held[i]);
        g_input.released[i] = static_cast<uint8_t>(g_input.held[i] & ~now[i]);
        g_input.held[i] = now[i];
    }

    if (!g_input.platform) return;
    uint64_t counter = g_input.platform->clock().Counter();
    double elapsed = static_cast<double>(counter - g_input.lastStep) / static_cast<double>(g_input.frequency);
    if (elapsed >= g_input.tick) {
        RepeatStep();
        // Taking the present count instead of adding one tick drops the excess: a poll after 50 ms
        // with a tick of 1/60 s runs one step, not three.
        g_input.lastStep = counter;
    } else {
        std::memset(g_input.repeat, 0, sizeof g_input.repeat);
    }
    // A tap is up again at the next poll, before any later step could give
    // its first pulse: it pulses now, step or not.
    for (int i = 0; i < kMapBytes; ++i) g_input.repeat[i] |= taps[i];
}

bool Input_IsKeyDown(int index) { return Test(g_input.held, index); }
bool Input_IsKeyPressed(int index) { return Test(g_input.pressed, index); }
bool Input_IsKeyReleased(int index) { return Test(g_input.released, index); }
bool Input_IsKeyRepeat(int index) { return Test(g_input.repeat, index); }

void Input_GetMouseState(int32_t* x, int32_t* y, int32_t* z) {
    if (x) *x = g_input.mouseX;
    if (y) *y = g_input.mouseY;
    if (z) *z = g_input.mouseZ;
}

void Input_Reset() { g_input = InputModule{}; }

void Input_Reacquire() {
    // The platform's devices follow the focus by themselves: once the
    // window has it again, the next poll reads them. Nothing to take here.
}

}  // namespace nesu
