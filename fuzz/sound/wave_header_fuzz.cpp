// Arbitrary bytes as a system sound of the system archive ("SUBMIT.WAV"):
// the first byte chooses how the archive holds the member (see
// member_archive.h), the rest is the RIFF file. The member is read as the
// game reads it, kept in a wave slot, parsed, made into a buffer of the
// mixer over the headless audio output, refilled as after a lost buffer,
// and played for a few frames. The chunks found lie inside the file; the
// mixer takes or refuses the format; nothing crashes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/sound/member_archive.h"
#include "lib/debug.h"
#include "platform/headless/headless_platform.h"
#include "sound/mixer.h"
#include "sound/sound_device.h"
#include "sound/wave_slots.h"

namespace {

using namespace nesu;

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetDebugSink([](std::u16string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::vector<uint8_t> file(data + 1, data + size);
    ComPtr<IArchive> archive =
        fuzz::ArchiveHolding(fuzz::ScratchFolder("nesu_fuzz_wave"), data[0], u"", u"SUBMIT.WAV", file);
    if (!archive) return 0;
    uint32_t bytes = 0;
    void* riff = ReadArchiveMember(archive.get(), u"submit.wav", nullptr, &bytes);
    if (!riff) return 0;

    // The slot the game loads it into (no device: the copy alone).
    LoadWave(0, riff, bytes);
    Check(GetWaveSlot(0).size == bytes && GetWaveSlot(0).buffer == nullptr);

    const auto* begin = static_cast<const uint8_t*>(riff);
    WAVEFORMATEX format;
    const void* pcm = nullptr;
    uint32_t pcm_bytes = 0;
    if (ParseWave(riff, bytes, &format, &pcm, &pcm_bytes)) {
        const auto* p = static_cast<const uint8_t*>(pcm);
        Check(p >= begin && p + pcm_bytes <= begin + bytes);
    }
    const void* data_only = nullptr;
    uint32_t data_bytes = 0;
    if (ParseWave(riff, bytes, nullptr, &data_only, &data_bytes)) {
        const auto* p = static_cast<const uint8_t*>(data_only);
        Check(p >= begin && p + data_bytes <= begin + bytes);
    }

    platform::HeadlessPlatform platform;
    ISoundDevice* device = nullptr;
    if (CreateMixerDevice(&platform, 44100, &device) == DS_OK) {
        if (ISoundBuffer* buffer = CreateWaveBuffer(device, riff, bytes)) {
            if (data_only) (void)FillWaveBuffer(buffer, data_only, data_bytes);
            buffer->Play(0);
            for (int frame = 0; frame < 4; ++frame) platform.Tick();
            uint32_t status = 0;
            (void)buffer->GetStatus(&status);
            buffer->Release();
        }
        device->Release();
    }
    ClearWaveSlots();
    std::free(riff);
    return 0;
}
