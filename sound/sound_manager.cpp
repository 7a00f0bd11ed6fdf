#include "sound/sound_manager.h"

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "dxdraw/error_box.h"
#include "sound/dx_music.h"
#include "sound/mixer.h"
#include "sound/sound_internal.h"
#include "sound/stream/ogg_stream_control.h"
#include "sound/stream/stream_reader.h"
#include "sound/wave_slots.h"

namespace nesu {

int g_StreamSize = 4;

namespace {

constexpr auto kServicePeriod = std::chrono::milliseconds(10);
constexpr uint32_t kPrimaryFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRLVOLUME;
constexpr uint32_t kStreamBufferFlags = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_GLOBALFOCUS |
                                        DSBCAPS_CTRLPOSITIONNOTIFY | DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN |
                                        DSBCAPS_CTRLFREQUENCY;
static_assert(kStreamBufferFlags == 0x181E0);

// A stream buffer the device refused: its box waits until the sound lock is
// released, so the service pass never waits behind it.
struct StreamBufferFailure {
    HRESULT hr;
    WAVEFORMATEX format;
};

void ShowStreamBufferBox(const StreamBufferFailure& f) {
    DxDraw::ShowErrorBox(platform::Owner::kNone, u"DirectSound",
                         u"CreateStreamBuffer(%X)\r\n  wFormatTag=%4X\r\n  nChannels=%d\r\n  nSamplesPerSec=%d\r\n  "
                         u"nAvgBytesPerSec=%d\r\n  nBlockAlign=%d\r\n  wBitsPerSample=%d\r\n  cbSize=%d\r\n",
                         static_cast<uint32_t>(f.hr), f.format.wFormatTag, f.format.nChannels,
                         f.format.nSamplesPerSec, f.format.nAvgBytesPerSec, f.format.nBlockAlign,
                         f.format.wBitsPerSample, f.format.cbSize);
}

// The sound lock: re-entrant, with the boxes that wait for its release.
class SoundLock {
public:
    void Enter() {
        mutex_.lock();
        depth_.fetch_add(1, std::memory_order_relaxed);
    }
    void Leave() {
        std::vector<StreamBufferFailure> boxes;
        if (depth_.load(std::memory_order_relaxed) == 1) boxes.swap(pending_);
        depth_.fetch_sub(1, std::memory_order_relaxed);
        mutex_.unlock();
        for (const StreamBufferFailure& f : boxes) ShowStreamBufferBox(f);
    }
    bool Held() const { return depth_.load(std::memory_order_relaxed) > 0; }
    // Under the lock.
    void AddBox(const StreamBufferFailure& f) { pending_.push_back(f); }

private:
    std::recursive_mutex mutex_;
    std::atomic<int> depth_{0};
    std::vector<StreamBufferFailure> pending_;
};

// What the service thread shares with the main thread.
struct SOUNDTHREADCTL {
    std::atomic<int32_t> stopRequest{0};
    std::atomic<int32_t> stopped{0};
    int priority = 1;
};

struct SoundState {
    ISoundDevice* device = nullptr;
    ISoundBuffer* primary = nullptr;
    std::atomic<bool> enabled{false};
    SOUNDTHREADCTL control;
    std::thread thread;
    bool onOutputClock = false;  // the pass runs on the output's clock, not on a thread
    STREAMCHANNEL channels[kStreamChannelCount];
    int32_t nextId = 0;
    DxMusic* music = nullptr;
};

SoundLock g_Lock;
SoundState g_Sound;
SoundDeviceFactory g_Factory;

HRESULT CreateDefaultDevice(int rate, ISoundDevice** out) {
    return CreateMixerDevice(platform::CurrentPlatform(), rate, out);
}

// Best effort: an ordinary user may not raise a thread's priority.
void SetSoundThreadPriority(int priority) {
    const int nice = priority >= 2 ? -10 : -5;
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), nice);
}

void SoundThreadProc(SOUNDTHREADCTL* control) {
    SetSoundThreadPriority(control->priority);
    while (control->stopRequest.load() == 0) {
        RunSoundServicePass();
        std::this_thread::sleep_for(kServicePeriod);
    }
    control->stopped.store(1);
}

STREAMCHANNEL* FindStream(int id) {
    if (id == -1) return nullptr;
    for (STREAMCHANNEL& ch : g_Sound.channels)
        if (ch.id.load(std::memory_order_relaxed) == id) return &ch;
    return nullptr;
}

void RequestStop(STREAMCHANNEL* ch) {
    if (!ch || !ch->buffer || !(ch->flags & SCF_PLAYING)) return;
    ch->flags |= SCF_STOP;
    ServiceStreamChannels();
}

}  // namespace

// --- set-up ---

int32_t InitSound(platform::Owner window, const SOUNDINITPARAM* param) {
    if (g_Sound.enabled.load()) ShutdownSound();
    {
        CriticalSectionLock lock;
        ClearWaveSlots();
        ClearStreamChannels();
    }
    g_Sound.control.stopRequest.store(0);
    g_Sound.control.stopped.store(0);
    g_Sound.control.priority = param && param->highPriority ? 2 : 1;
    if (!param || !param->enable) return 0;

    ISoundDevice* device = nullptr;
    const SoundDeviceFactory& create = g_Factory ? g_Factory : SoundDeviceFactory(CreateDefaultDevice);
    if (create(static_cast<int>(param->sampleRate), &device) != DS_OK || !device) return 0;

    HRESULT hr = device->SetCooperativeLevel(window, param->cooperativeLevel);
    if (hr != DS_OK) {
        DxDraw::ShowErrorBox(window, u"DirectSound", u"SetCooperativeLevel(%x)", static_cast<uint32_t>(hr));
        device->Release();
        return hr;
    }
    ISoundBuffer* primary = nullptr;
    DSBUFFERDESC desc;
    desc.dwFlags = kPrimaryFlags;
    hr = device->CreateSoundBuffer(desc, &primary);
    if (hr != DS_OK) {
        DxDraw::ShowErrorBox(window, u"DirectSound", u"CreatePrimaryBuffer(%x)", static_cast<uint32_t>(hr));
        device->Release();
        return hr;
    }
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = static_cast<uint16_t>(param->channels);
    format.nSamplesPerSec = param->sampleRate;
    format.wBitsPerSample = static_cast<uint16_t>(param->bitsPerSample);
    format.nBlockAlign = static_cast<uint16_t>(format.wBitsPerSample / 8 * format.nChannels);
    format.nAvgBytesPerSec = format.nBlockAlign * format.nSamplesPerSec;
    hr = primary->SetFormat(format);
    if (hr != DS_OK) {
        DxDraw::ShowErrorBox(window, u"DirectSound", u"SetPrimaryFormat(%x)", static_cast<uint32_t>(hr));
        primary->Release();
        device->Release();
        return hr;
    }

    g_Sound.device = device;
    g_Sound.primary = primary;
    g_Sound.enabled.store(true);
    primary->Play(DSBPLAY_LOOPING);
    if (param->useDirectMusic) {
        g_Sound.music = new DxMusic;
        g_Sound.music->Init(device, platform::Owner::kNone);  // without it the holder is simply not used
    }
    g_Sound.onOutputClock = device->RunOnClock(
        static_cast<uint32_t>(std::chrono::microseconds(kServicePeriod).count()), RunSoundServicePass);
    if (!g_Sound.onOutputClock) g_Sound.thread = std::thread(SoundThreadProc, &g_Sound.control);
    return 0;
}

void ShutdownSound() {
    if (!g_Sound.enabled.load()) return;
    if (g_Sound.music) {
        g_Sound.music->StopAll();
        delete g_Sound.music;
        g_Sound.music = nullptr;
    }
    if (g_Sound.onOutputClock) {
        g_Sound.device->RunOnClock(0, nullptr);
        g_Sound.control.stopped.store(1);
    } else {
        g_Sound.control.stopRequest.store(1);
        if (g_Sound.thread.joinable()) g_Sound.thread.join();  // the last pass has finished
    }
    {
        CriticalSectionLock lock;
        ClearWaveSlots();
        // The game stops every channel first; whatever still plays is let go
        // here so that nothing outlives the device.
        for (STREAMCHANNEL& ch : g_Sound.channels) ReleaseStreamChannel(&ch);
    }
    g_Sound.primary->Stop();
    g_Sound.primary->Release();
    g_Sound.primary = nullptr;
    g_Sound.device->Release();
    g_Sound.device = nullptr;
    g_Sound.enabled.store(false);
}

bool IsSoundEnabled() { return g_Sound.enabled.load(); }

void SetMasterVolume(int32_t attenuation) {
    if (g_Sound.primary) g_Sound.primary->SetVolume(attenuation);
}

ISoundDevice* GetSoundDevice() { return g_Sound.device; }

SoundDeviceFactory SetSoundDeviceFactory(SoundDeviceFactory factory) {
    SoundDeviceFactory old = std::move(g_Factory);
    g_Factory = std::move(factory);
    return old;
}

// --- the lock ---

void LockSound() { g_Lock.Enter(); }
void UnlockSound() { g_Lock.Leave(); }
bool IsSoundLockHeld() { return g_Lock.Held(); }

// --- streams ---

int PlayOgg(IArchive* archive, std::u16string_view name, int channel, int loop, int ratio, int32_t attenuation,
            int32_t pan) {
    CriticalSectionLock lock;
    return StartOggStream(archive, name, channel, loop, ratio, attenuation, pan);
}

int StartOggStream(IArchive* archive, std::u16string_view name, int channel, int loop, int ratio,
                   int32_t attenuation, int32_t pan) {
    if (!g_Sound.enabled.load()) return -1;
    if (channel != -1 && !GetStreamChannel(channel)) return -1;
    IStreamReader* reader = archive ? CreateStreamArchiveReader(archive) : CreateStreamFileReader();
    if (!reader) return -1;
    IStreamControl* controller = CreateOggStreamControl(reader);
    if (!controller) {
        reader->Release();
        return -1;
    }
    if (!controller->Open(name)) {
        controller->Release();
        return -1;
    }
    int id = StartStream(channel, controller, ratio, attenuation, pan, loop);
    if (id == -1) controller->Release();
    return id;
}

int StartStream(int channel, IStreamControl* controller, int ratio, int32_t attenuation, int32_t pan, int loop) {
    if (channel == -1) channel = FindFreeStreamChannel();
    STREAMCHANNEL* ch = GetStreamChannel(channel);
    if (!ch || ch->buffer) return -1;  // a busy channel is never taken over
    ch->fill = StreamFillCallback;
    ch->controller = controller;
    int r = controller->Play(ch, ratio, attenuation, pan, loop);
    if (r == 1) return ch->id.load();
    ch->controller = nullptr;
    if (r == 0) controller->Stop(ch);
    return -1;
}

int FindFreeStreamChannel() {
    for (int i = 0; i < kStreamChannelCount; ++i)
        if (!g_Sound.channels[i].buffer) return i;
    return -1;
}

STREAMCHANNEL* GetStreamChannel(int channel) {
    if (channel < 0 || channel >= kStreamChannelCount) return nullptr;
    return &g_Sound.channels[channel];
}

void ReleaseStreamChannel(STREAMCHANNEL* ch) {
    if (ch->buffer) {
        ch->buffer->Stop();
        ch->buffer->Release();
        ch->buffer = nullptr;
    }
    if (IStreamControl* c = ch->controller) {
        ch->controller = nullptr;
        c->Release();
    }
    ch->flags = 0;
    ch->id.store(-1);
}

void ClearAndReleaseStreamChannel(STREAMCHANNEL* ch) {
    if (ch->buffer && ch->block > 0) {
        void* part = nullptr;
        uint32_t bytes = 0;
        if (ch->buffer->Lock(0, ch->block * kPrefillBlocks, &part, &bytes, nullptr, nullptr) == DS_OK) {
            std::memset(part, 0, bytes);
            ch->buffer->Unlock(part, bytes, nullptr, 0);
        }
    }
    ReleaseStreamChannel(ch);
}

void ClearStreamChannels() {
    for (STREAMCHANNEL& ch : g_Sound.channels) {
        ch.total = ch.left = ch.writePos = ch.blockEnd = ch.block = ch.bufferSize = ch.flags = 0;
        ch.played = 0;
        ch.format = {};
        ch.buffer = nullptr;
        ch.fill = nullptr;
        ch.controller = nullptr;
        ch.id.store(-1);
    }
}

ISoundBuffer* CreateStreamBuffer(const WAVEFORMATEX& format, uint32_t bytes) {
    CriticalSectionLock lock;  // the box waits for the outermost release
    ISoundBuffer* buffer = nullptr;
    DSBUFFERDESC desc;
    desc.dwFlags = kStreamBufferFlags;
    desc.dwBufferBytes = bytes;
    desc.lpwfxFormat = &format;
    HRESULT hr = g_Sound.device ? g_Sound.device->CreateSoundBuffer(desc, &buffer) : DSERR_NODRIVER;
    if (hr != DS_OK) {
        if (buffer) buffer->Release();
        g_Lock.AddBox({hr, format});
        return nullptr;
    }
    return buffer;
}

int32_t NextStreamId() {
    int32_t id = g_Sound.nextId;
    g_Sound.nextId = static_cast<int32_t>((static_cast<uint32_t>(id) + 1) & 0x7FFFFFFFu);
    return id;
}

void SetNextStreamId(int32_t id) { g_Sound.nextId = id & 0x7FFFFFFF; }

void ServiceStreamChannels() {
    for (STREAMCHANNEL& ch : g_Sound.channels) {
        if (!ch.buffer) continue;
        uint32_t status = 0;
        if (ch.buffer->GetStatus(&status) == DS_OK && (status & DSBSTATUS_BUFFERLOST)) ch.buffer->Restore();
        if (ch.flags & SCF_STOP) {
            ReleaseStreamChannel(&ch);
            continue;
        }
        uint32_t cursor = 0;
        if (ch.buffer->GetCurrentPosition(&cursor, nullptr) != DS_OK) continue;
        if (ch.blockEnd + 1 >= ch.bufferSize) {
            // The last block of the ring plays: the next one is the first.
            if (cursor < ch.block) {
                ch.played += ch.block;
                if (ch.fill) ch.fill(&ch, 0);
                ch.blockEnd = ch.block - 1;
            }
        } else if (ch.blockEnd < cursor && cursor < ch.blockEnd + ch.block) {
            ch.played += ch.block;
            if (ch.fill) ch.fill(&ch, 0);
            ch.blockEnd = (ch.blockEnd + ch.block) % ch.bufferSize;
        }
        if (ch.buffer && (ch.flags & (SCF_ENDED | SCF_LOOP)) == SCF_ENDED && ch.played >= ch.total && ch.fill)
            ch.fill(&ch, 1);
    }
}

int StreamFillCallback(STREAMCHANNEL* ch, int final) {
    if (!ch || !ch->controller) return 0;
    CriticalSectionLock lock;
    return ch->controller->Fill(ch, final);
}

void RunSoundServicePass() {
    CriticalSectionLock lock;
    RestoreLostWaves();
    ServiceStreamChannels();
}

void StopStream(int id) {
    if (id == -1) return;
    CriticalSectionLock lock;
    RequestStop(FindStream(id));
}

void StopStreamChannel(int channel) {
    if (channel == -1) return;
    CriticalSectionLock lock;
    RequestStop(GetStreamChannel(channel));
}

int IsStreamPlaying(int id) {
    if (id == -1) return 0;
    CriticalSectionLock lock;
    STREAMCHANNEL* ch = FindStream(id);
    return ch && ch->buffer && (ch->flags & SCF_PLAYING) ? 1 : 0;
}

int GetStreamState(int id) { return IsStreamPlaying(id); }

int SetStreamVolume(int id, int32_t attenuation) {
    if (id == -1) return 0;
    CriticalSectionLock lock;
    STREAMCHANNEL* ch = FindStream(id);
    if (!ch || !ch->buffer) return 0;
    ch->buffer->SetVolume(attenuation);
    return 1;
}

int GetStreamId(int channel) {
    const STREAMCHANNEL* ch = GetStreamChannel(channel);
    return ch ? ch->id.load() : -1;
}

}  // namespace nesu
