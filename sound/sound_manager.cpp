#include "sound/sound_manager.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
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

namespace {

constexpr int kStartStreamSize = 4;  // seconds

}  // namespace

int g_StreamSize = kStartStreamSize;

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
        if (depth_.fetch_add(1, std::memory_order_relaxed) == 0 && observer_) since_ = std::chrono::steady_clock::now();
    }
    void Leave() {
        std::vector<StreamBufferFailure> boxes;
        double held = -1;
        if (depth_.load(std::memory_order_relaxed) == 1) {
            boxes.swap(pending_);
            if (observer_) held = std::chrono::duration<double>(std::chrono::steady_clock::now() - since_).count();
        }
        depth_.fetch_sub(1, std::memory_order_relaxed);
        mutex_.unlock();
        if (held >= 0) observer_(held);
        for (const StreamBufferFailure& f : boxes) ShowStreamBufferBox(f);
    }
    bool Held() const { return depth_.load(std::memory_order_relaxed) > 0; }
    // Under the lock.
    void AddBox(const StreamBufferFailure& f) { pending_.push_back(f); }
    // While sound is off.
    void SetObserver(SoundLockObserver observer) { observer_ = std::move(observer); }

private:
    std::recursive_mutex mutex_;
    std::atomic<int> depth_{0};
    std::vector<StreamBufferFailure> pending_;
    SoundLockObserver observer_;
    std::chrono::steady_clock::time_point since_;
};

// What the service thread shares with the main thread. Besides its passes
// every 10 ms the thread decodes the first blocks of the streams that
// PlayOgg starts; a start wakes it.
struct SOUNDTHREADCTL {
    std::atomic<int32_t> stopRequest{0};
    std::atomic<int32_t> stopped{0};
    int priority = 1;
    std::mutex wakeMutex;
    std::condition_variable wake;
    uint64_t wakeups = 0;  // under wakeMutex
};

struct SoundState {
    ISoundDevice* device = nullptr;
    ISoundBuffer* primary = nullptr;
    std::atomic<bool> enabled{false};
    SOUNDTHREADCTL control;
    std::thread thread;
    bool onOutputClock = false;  // the pass runs on the output's clock, not on a thread
    // On the output's clock: new streams' prefills wait for the next mix or
    // pass, whichever comes first, as they wait for the service thread
    // otherwise.
    bool prefillBeforeMix = false;
    STREAMCHANNEL channels[kStreamChannelCount];
    int32_t nextId = 0;
    DxMusic* music = nullptr;
    // Under the sound lock: the decodes the running call has asked for, and
    // the prefills that wait for the service thread or the next mix.
    std::vector<StreamDecodeJob> decodes;
    std::vector<StreamDecodeJob> prefills;
};

SoundLock g_Lock;
SoundState g_Sound;
SoundDeviceFactory g_Factory;

HRESULT CreateDefaultDevice(int rate, ISoundDevice** out) {
    return CreateMixerDevice(platform::CurrentPlatform(), rate, out);
}

// Best effort: an ordinary user may not raise a thread's priority. The
// thread also never takes the processor from the thread that wakes it or
// runs when it wakes (SCHED_BATCH): its work waits at most a scheduler tick,
// far less than the seconds its buffers hold, while PlayOgg, which wakes it
// to decode the first blocks of a stream, returns without waiting for them.
void SetSoundThreadPriority(int priority) {
    sched_param batch{};
    (void)pthread_setschedparam(pthread_self(), SCHED_BATCH, &batch);
    const int nice = priority >= 2 ? -10 : -5;
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), nice);
}

// Unlocks the parts of jobs that will not be decoded. Under the lock.
void DropStreamDecodes(std::vector<StreamDecodeJob>& jobs) {
    for (StreamDecodeJob& job : jobs) job.buffer->Unlock(job.part1, job.bytes1, job.part2, job.bytes2);
    jobs.clear();
}

void RunWaitingPrefills() {
    std::vector<StreamDecodeJob> jobs;
    {
        CriticalSectionLock lock;
        jobs.swap(g_Sound.prefills);
    }
    RunStreamDecodes(jobs);
}

void SoundThreadProc(SOUNDTHREADCTL* control) {
    SetSoundThreadPriority(control->priority);
    uint64_t seen = 0;
    while (control->stopRequest.load() == 0) {
        RunSoundServicePass();
        // The 10 ms to the next pass, with the prefills of new streams
        // decoded as they come.
        const auto next = std::chrono::steady_clock::now() + kServicePeriod;
        for (;;) {
            RunWaitingPrefills();
            std::unique_lock lock(control->wakeMutex);
            const bool woken = control->wake.wait_until(
                lock, next, [&] { return control->wakeups != seen || control->stopRequest.load() != 0; });
            seen = control->wakeups;
            if (!woken || control->stopRequest.load() != 0) break;
        }
    }
    control->stopped.store(1);
}

void WakeSoundThread() {
    {
        std::lock_guard lock(g_Sound.control.wakeMutex);
        ++g_Sound.control.wakeups;
    }
    g_Sound.control.wake.notify_one();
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
    g_Sound.prefillBeforeMix = g_Sound.onOutputClock && device->RunBeforeEachMix(RunWaitingPrefills);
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
        if (g_Sound.prefillBeforeMix) g_Sound.device->RunBeforeEachMix(nullptr);
        g_Sound.prefillBeforeMix = false;
        g_Sound.control.stopped.store(1);
    } else {
        g_Sound.control.stopRequest.store(1);
        WakeSoundThread();
        if (g_Sound.thread.joinable()) g_Sound.thread.join();  // the last pass has finished
    }
    {
        CriticalSectionLock lock;
        DropStreamDecodes(g_Sound.prefills);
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
void SetSoundLockObserver(SoundLockObserver observer) { g_Lock.SetObserver(std::move(observer)); }

// --- streams ---

int PlayOgg(IArchive* archive, std::u16string_view name, int channel, int loop, int ratio, int32_t attenuation,
            int32_t pan) {
    return StartOggStream(archive, name, channel, loop, ratio, attenuation, pan);
}

int StartOggStream(IArchive* archive, std::u16string_view name, int channel, int loop, int ratio,
                   int32_t attenuation, int32_t pan) {
    if (!g_Sound.enabled.load()) return -1;
    if (channel != -1 && !GetStreamChannel(channel)) return -1;
    // The stream is opened and its headers read before any channel knows
    // it, without the lock.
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
    int id = -1;
    bool wake = false;
    std::vector<StreamDecodeJob> prefill;
    {
        CriticalSectionLock lock;
        id = StartStream(channel, controller, ratio, attenuation, pan, loop);
        prefill = TakeStreamDecodes();
        // The first blocks are decoded by whoever plays the sound: the
        // service thread, or on the output's clock the next mix or pass
        // (before any sample of the stream is due, so every run mixes the
        // same). Only an output that offers neither has them decoded here.
        const bool on_thread = !g_Sound.onOutputClock && g_Sound.thread.joinable();
        if ((on_thread || g_Sound.prefillBeforeMix) && !prefill.empty()) {
            for (StreamDecodeJob& job : prefill) g_Sound.prefills.push_back(std::move(job));
            prefill.clear();
            wake = on_thread;
        }
    }
    if (id == -1) controller->Release();
    if (wake) WakeSoundThread();
    RunStreamDecodes(prefill);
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
    // A decode still running for the channel is stale from now on.
    ch->decodePending = false;
    ++ch->decodeTicket;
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
        ch.decodePending = false;
        ++ch.decodeTicket;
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

void ResetSoundManager() {
    g_StreamSize = kStartStreamSize;
    SetNextStreamId(0);
}

void ServiceStreamChannels() {
    for (STREAMCHANNEL& ch : g_Sound.channels) {
        if (!ch.buffer) continue;
        uint32_t status = 0;
        if (ch.buffer->GetStatus(&status) == DS_OK && (status & DSBSTATUS_BUFFERLOST)) ch.buffer->Restore();
        if (ch.flags & SCF_STOP) {
            ReleaseStreamChannel(&ch);
            continue;
        }
        // Its decoded bytes are not in yet: the next pass serves it.
        if (ch.decodePending) continue;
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
        // A block being decoded may end the stream: the end is looked at
        // when the block is in.
        if (ch.buffer && !ch.decodePending && (ch.flags & (SCF_ENDED | SCF_LOOP)) == SCF_ENDED &&
            ch.played >= ch.total && ch.fill)
            ch.fill(&ch, 1);
    }
}

void QueueStreamDecode(CStreamControl* controller, STREAMCHANNEL* ch, bool prefill, void* part1, uint32_t bytes1,
                       void* part2, uint32_t bytes2) {
    StreamDecodeJob job;
    job.channel = static_cast<int>(ch - g_Sound.channels);
    job.ticket = ++ch->decodeTicket;
    job.prefill = prefill;
    ch->buffer->AddRef();
    job.buffer.reset(ch->buffer);
    controller->AddRef();
    job.controller.reset(controller);
    job.part1 = part1;
    job.bytes1 = bytes1;
    job.part2 = part2;
    job.bytes2 = bytes2;
    job.total = ch->total;
    job.left = ch->left;
    job.flags = ch->flags;
    job.format = ch->format;
    ch->decodePending = true;
    g_Sound.decodes.push_back(std::move(job));
}

std::vector<StreamDecodeJob> TakeStreamDecodes() {
    std::vector<StreamDecodeJob> jobs;
    jobs.swap(g_Sound.decodes);
    return jobs;
}

namespace {

// The channel let the job go (stopped, or taken by another stream) before
// it was decoded. Under the lock.
bool IsStaleDecode(const StreamDecodeJob& job) {
    const STREAMCHANNEL* ch = GetStreamChannel(job.channel);
    return !ch || !ch->decodePending || ch->decodeTicket != job.ticket || ch->buffer != job.buffer.get();
}

}  // namespace

void RunStreamDecodes(std::vector<StreamDecodeJob>& jobs) {
    for (StreamDecodeJob& job : jobs) {
        {
            // A stream stopped before its decode came (a voice cut in the
            // frame it began) is not decoded at all.
            CriticalSectionLock lock;
            if (IsStaleDecode(job)) {
                job.buffer->Unlock(job.part1, job.bytes1, job.part2, job.bytes2);
                continue;
            }
        }
        // The decode, on a copy of the channel's decode state.
        STREAMCHANNEL state;
        state.total = job.total;
        state.left = job.left;
        state.flags = job.flags;
        state.format = job.format;
        job.controller->Decode(&state, job.part1, job.bytes1);
        if (job.part2) job.controller->Decode(&state, job.part2, job.bytes2);

        CriticalSectionLock lock;
        job.buffer->Unlock(job.part1, job.bytes1, job.part2, job.bytes2);
        if (IsStaleDecode(job)) continue;
        STREAMCHANNEL* ch = GetStreamChannel(job.channel);
        ch->decodePending = false;
        ch->left = state.left;
        ch->flags = (ch->flags & ~SCF_ENDED) | (state.flags & SCF_ENDED);
        if (job.prefill) {
            job.controller->FinishPrefill(ch, job.bytes1);
        } else if ((ch->flags & (SCF_ENDED | SCF_LOOP)) == SCF_ENDED && ch->played >= ch->total && ch->fill) {
            ch->fill(ch, 1);
        }
    }
    // The last references to streams stopped meanwhile may go here, outside
    // the lock.
    jobs.clear();
}

int StreamFillCallback(STREAMCHANNEL* ch, int final) {
    if (!ch || !ch->controller) return 0;
    CriticalSectionLock lock;
    return ch->controller->Fill(ch, final);
}

void RunSoundServicePass() {
    if (g_Sound.prefillBeforeMix) RunWaitingPrefills();
    std::vector<StreamDecodeJob> jobs;
    {
        CriticalSectionLock lock;
        RestoreLostWaves();
        ServiceStreamChannels();
        jobs = TakeStreamDecodes();
    }
    RunStreamDecodes(jobs);
}

void StopStream(int id) {
    if (id == -1) return;
    std::vector<StreamDecodeJob> jobs;
    {
        CriticalSectionLock lock;
        RequestStop(FindStream(id));
        jobs = TakeStreamDecodes();
    }
    RunStreamDecodes(jobs);
}

void StopStreamChannel(int channel) {
    if (channel == -1) return;
    std::vector<StreamDecodeJob> jobs;
    {
        CriticalSectionLock lock;
        RequestStop(GetStreamChannel(channel));
        jobs = TakeStreamDecodes();
    }
    RunStreamDecodes(jobs);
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
