// Audio output of the gtk backend through SDL2's audio subsystem (SDL's
// video is never started).
#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "platform/gtk/gtk_backend.h"

namespace nesu::platform::gtk {

namespace {

class SdlAudioDevice : public AudioDevice {
public:
    SdlAudioDevice(int rate, MixCallback callback) : rate_(rate), callback_(std::move(callback)) {}
    ~SdlAudioDevice() override {
        if (device_) SDL_CloseAudioDevice(device_);  // waits for a running callback
        if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    int rate() const override { return rate_; }

    bool Open() {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            std::fprintf(stderr, "audio: %s\n", SDL_GetError());
            return false;
        }
        subsystem_ = true;
        SDL_AudioSpec want{};
        want.freq = rate_;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        // About 20 ms per callback.
        Uint16 samples = 256;
        while (samples < 4096 && samples * 50 < rate_) samples = static_cast<Uint16>(samples * 2);
        want.samples = samples;
        want.callback = &SdlAudioDevice::Fill;
        want.userdata = this;
        SDL_AudioSpec have{};
        // SDL converts to whatever the hardware takes.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device_ == 0) {
            std::fprintf(stderr, "audio: %s\n", SDL_GetError());
            return false;
        }
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }

private:
    static void Fill(void* self, Uint8* stream, int len) {
        auto* d = static_cast<SdlAudioDevice*>(self);
        std::memset(stream, 0, static_cast<size_t>(len));
        try {
            d->callback_(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(len) / 4);
        } catch (...) {
            // Nothing may leave the audio thread; this buffer stays silent.
            std::memset(stream, 0, static_cast<size_t>(len));
        }
    }

    int rate_;
    MixCallback callback_;
    SDL_AudioDeviceID device_ = 0;
    bool subsystem_ = false;
};

}  // namespace

std::unique_ptr<AudioDevice> Backend::OpenAudio(int rate, MixCallback callback) {
    if (rate <= 0 || !callback) return nullptr;
    auto device = std::make_unique<SdlAudioDevice>(rate, std::move(callback));
    if (!device->Open()) return nullptr;
    return device;
}

}  // namespace nesu::platform::gtk
