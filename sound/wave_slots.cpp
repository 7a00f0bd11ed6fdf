/*
 * Keeps a table of wave files in memory, with a device buffer for each where one can be made.
 * Loading empties the slot, copies the file, finds its chunks and copies the PCM into a new
 * buffer; a lost buffer is refilled from that same copy, so the caller's bytes may go once loading
 * returns. LoadWave takes the sound lock itself, while ClearWaveSlots, RestoreLostWaves and
 * GetWaveSlot leave that to their callers.
 */
#include "sound/wave_slots.h"

#include <cstring>
#include <new>

#include "lib/debug.h"
#include "sound/sound_internal.h"
#include "sound/sound_manager.h"

namespace nesu {

namespace {

constexpr uint32_t kWaveBufferFlags = DSBCAPS_STATIC | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN |
                                      DSBCAPS_CTRLVOLUME | DSBCAPS_GETCURRENTPOSITION2;
static_assert(kWaveBufferFlags == 0x100E2);
// Fourteen bytes reach to the end of nBlockAlign; with so short a body wBitsPerSample and cbSize
// stay 0.
constexpr uint32_t kMinFormatBody = 14;

WAVESLOT g_Slots[kWaveSlotCount];

uint32_t Le32(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24; }

// Works on an empty slot too: a null buffer is skipped and the reset leaves riff null.
void EmptySlot(WAVESLOT& slot) {
    if (slot.buffer) slot.buffer->Release();
    slot.buffer = nullptr;
    slot.riff.reset();
    slot.size = 0;
}

}  // namespace

int ParseWave(const void* riff, uint32_t bytes, WAVEFORMATEX* format, const void** data, uint32_t* dataSize) {
    if (format) *format = WAVEFORMATEX{};
    if (data) *data = nullptr;
    if (dataSize) *dataSize = 0;
    const auto* p = static_cast<const uint8_t*>(riff);
    const bool want_format = format != nullptr;
    const bool want_data = data != nullptr || dataSize != nullptr;
    bool have_format = false, have_data = false;
    if (p && bytes >= 12 && std::memcmp(p, "RIFF", 4) == 0 && std::memcmp(p + 8, "WAVE", 4) == 0) {
        // The chunks run to the end the RIFF header gives, and never past
        // the bytes there really are.
        const uint64_t end = std::min<uint64_t>(uint64_t{8} + Le32(p + 4), bytes);
        uint64_t at = 12;
        while (at + 8 <= end) {
            const uint8_t* id = p + at;
            const uint32_t size = Le32(p + at + 4);
            const uint64_t body = at + 8;
            // Measured against the bytes at hand, not against the end the RIFF header gives.
            const bool fits = body + size <= bytes;
            if (want_format && !have_format && std::memcmp(id, "fmt ", 4) == 0) {
                if (size < kMinFormatBody || !fits) break;
                *format = ReadWaveFormat(p + body, size);
                have_format = true;
            } else if (want_data && !have_data && std::memcmp(id, "data", 4) == 0) {
                if (!fits) break;
                if (data) *data = p + body;
                if (dataSize) *dataSize = size;
                have_data = true;
            }
            // Returns as soon as the wanted chunks are found, so whatever follows them is not
            // looked at.
            if (have_format == want_format && have_data == want_data) return 1;
            // Chunks start on even offsets: a body of 5 bytes is followed by a pad byte, so the
            // next header lies 6 bytes on.
            at = body + size + (size & 1);
        }
    }
    // A format found before the walk failed is wiped again, so a failure leaves no half-filled
    // outputs.
    if (format) *format = WAVEFORMATEX{};
    if (data) *data = nullptr;
    if (dataSize) *dataSize = 0;
    DebugOutput(u"Could not parse wave resource!\n");
    return 0;
}

int FillWaveBuffer(ISoundBuffer* buffer, const void* pcm, uint32_t bytes) {
    void* part1 = nullptr;
    void* part2 = nullptr;
    uint32_t bytes1 = 0, bytes2 = 0;
    if (buffer && pcm && bytes && buffer->Lock(0, bytes, &part1, &bytes1, &part2, &bytes2) == DS_OK) {
        const auto* src = static_cast<const uint8_t*>(pcm);
        std::memcpy(part1, src, bytes1);
        // The locked range may come in two parts; the second goes on in the source where the first
        // stopped.
        if (part2) std::memcpy(part2, src + bytes1, bytes2);
        buffer->Unlock(part1, bytes1, part2, bytes2);
        return 1;
    }
    DebugOutput(u"Could not fill sound buffer!\n");
    return 0;
}

ISoundBuffer* CreateWaveBuffer(ISoundDevice* device, const void* riff, uint32_t bytes) {
    WAVEFORMATEX format;
    const void* data = nullptr;
    uint32_t size = 0;
    if (!ParseWave(riff, bytes, &format, &data, &size)) return nullptr;
    if (!device) return nullptr;
    DSBUFFERDESC desc;
    desc.dwFlags = kWaveBufferFlags;
    desc.dwBufferBytes = size;
    desc.lpwfxFormat = &format;
    ISoundBuffer* buffer = nullptr;
    if (device->CreateSoundBuffer(desc, &buffer) != DS_OK) {
        if (buffer) buffer->Release();
        return nullptr;
    }
    if (!FillWaveBuffer(buffer, data, size)) {
        buffer->Release();
        return nullptr;
    }
    return buffer;
}

void LoadWave(int slot, const void* riff, uint32_t size) {
    if (slot < 0 || slot >= kWaveSlotCount) return;
    CriticalSectionLock lock;
    WAVESLOT& s = g_Slots[slot];
    EmptySlot(s);
    if (!riff || size == 0) return;
    s.riff.reset(new (std::nothrow) uint8_t[size]);
    if (!s.riff) return;
    std::memcpy(s.riff.get(), riff, size);
    s.size = size;
    // When no buffer can be made the copy stays in the slot with a null buffer, which
    // RestoreLostWaves passes over.
    s.buffer = CreateWaveBuffer(GetSoundDevice(), s.riff.get(), s.size);
}

void ClearWaveSlots() {
    for (WAVESLOT& s : g_Slots) EmptySlot(s);
}

void RestoreLostWaves() {
    for (WAVESLOT& s : g_Slots) {
        if (!s.buffer) continue;
        uint32_t status = 0;
        if (s.buffer->GetStatus(&status) != DS_OK || !(status & DSBSTATUS_BUFFERLOST)) continue;
        // Restoring brings back the buffer's memory but not its contents, so the PCM is copied in
        // again from the slot's file.
        s.buffer->Restore();
        const void* data = nullptr;
        uint32_t size = 0;
        if (ParseWave(s.riff.get(), s.size, nullptr, &data, &size)) FillWaveBuffer(s.buffer, data, size);
    }
}

const WAVESLOT& GetWaveSlot(int slot) { return g_Slots[slot]; }

}  // namespace nesu
