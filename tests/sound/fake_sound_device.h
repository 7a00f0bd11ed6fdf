// A sound device whose buffers are plain byte rings with a play cursor the
// test moves, and whose service task the test runs by hand.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "sound/sound_device.h"
#include "sound/sound_internal.h"
#include "sound/sound_manager.h"

namespace nesu::test {

// Stands in for real sound output: code under test writes into a byte vector instead of a card,
// and the test reads and steers everything through public fields. The device hands out the
// buffers, keeps a list of them and passes its failure settings on to each new one. It also stores
// the service task it is given, which then runs only when the test calls Pass. Nothing plays by
// itself, so a test sets cursor, runs a pass and looks at ring and locks to see what was written.
class FakeSoundBuffer final : public CComImpl<ISoundBuffer> {
public:
    FakeSoundBuffer(const DSBUFFERDESC& desc, std::atomic<int>* live)
        : flags(desc.dwFlags), ring(desc.dwBufferBytes), live_(live) {
        // Without a format in the description, the buffer's format stays all zero until SetFormat.
        if (desc.lpwfxFormat) format = *desc.lpwfxFormat;
        ++*live_;
    }

    HRESULT QueryInterface(const GUID& iid, void** out) override {
        return AnswerInterface(this, iid, out, {&IID_IUnknown});
    }
    HRESULT Lock(uint32_t offset, uint32_t bytes, void** p1, uint32_t* n1, void** p2, uint32_t* n2) override {
        // Recorded before the checks, so refused locks show up in the list too.
        locks.emplace_back(offset, bytes);
        if (failLocks || offset >= ring.size() || bytes == 0 || bytes > ring.size()) return DSERR_INVALIDPARAM;
        // A range that crosses the end is split: in a ring of 100 bytes, offset 80 and 50 bytes
        // give 20 at offset 80 and 30 at the start.
        uint32_t first = std::min<uint32_t>(bytes, uint32_t(ring.size()) - offset);
        *p1 = ring.data() + offset;
        *n1 = first;
        if (p2) *p2 = first < bytes ? ring.data() : nullptr;
        if (n2) *n2 = bytes - first;
        return DS_OK;
    }
    // Lock hands out pointers into ring itself, so the data is already in place and there is
    // nothing to copy back.
    HRESULT Unlock(void*, uint32_t, void*, uint32_t) override { return DS_OK; }
    HRESULT Play(uint32_t f) override {
        playing = true;
        looping = (f & DSBPLAY_LOOPING) != 0;
        return DS_OK;
    }
    HRESULT Stop() override {
        playing = false;
        return DS_OK;
    }
    HRESULT GetCurrentPosition(uint32_t* play, uint32_t* write) override {
        if (failPosition) return DSERR_INVALIDCALL;
        if (play) *play = cursor;
        if (write) *write = cursor;
        return DS_OK;
    }
    HRESULT SetCurrentPosition(uint32_t offset) override {
        // Taken as it is, with no check against the ring's size, unlike the offset of a Lock.
        cursor = offset;
        return DS_OK;
    }
    HRESULT SetVolume(int32_t v) override {
        volume = v;
        return DS_OK;
    }
    HRESULT SetPan(int32_t p) override {
        pan = p;
        return DS_OK;
    }
    HRESULT SetFrequency(uint32_t) override { return DS_OK; }
    HRESULT GetStatus(uint32_t* status) override {
        *status = (playing ? DSBSTATUS_PLAYING : 0) | (lost ? DSBSTATUS_BUFFERLOST : 0);
        return DS_OK;
    }
    HRESULT Restore() override {
        lost = false;
        ++restores;
        return DS_OK;
    }
    HRESULT SetFormat(const WAVEFORMATEX& f) override {
        // The format is kept even when formatResult reports a failure, so a test can see what was
        // asked for.
        format = f;
        return formatResult;
    }

    uint32_t flags;
    WAVEFORMATEX format{};
    std::vector<uint8_t> ring;
    uint32_t cursor = 0;
    bool playing = false, looping = false, lost = false;
    bool failLocks = false, failPosition = false;
    int restores = 0;
    int32_t volume = 0, pan = 0;
    HRESULT formatResult = DS_OK;
    std::vector<std::pair<uint32_t, uint32_t>> locks;  // offset, bytes of every Lock

private:
    // The counter belongs to the device, so the device has to outlive its buffers.
    ~FakeSoundBuffer() override { --*live_; }
    std::atomic<int>* live_;
};

class FakeSoundDevice final : public CComImpl<ISoundDevice> {
public:
    HRESULT QueryInterface(const GUID& iid, void** out) override {
        return AnswerInterface(this, iid, out, {&IID_IUnknown});
    }
    HRESULT SetCooperativeLevel(platform::Owner, uint32_t level) override {
        this->level = level;
        return cooperativeResult;
    }
    HRESULT CreateSoundBuffer(const DSBUFFERDESC& desc, ISoundBuffer** out) override {
        *out = nullptr;
        const bool primary = desc.dwFlags & DSBCAPS_PRIMARYBUFFER;
        if (primary && primaryResult != DS_OK) return primaryResult;
        // Only a secondary buffer needs a size; a primary one may have an empty ring, on which
        // every Lock fails.
        if (!primary && (createResult != DS_OK || desc.dwBufferBytes == 0))
            return createResult != DS_OK ? createResult : DSERR_INVALIDPARAM;
        auto* b = new FakeSoundBuffer(desc, &liveBuffers);
        // Copied once here: changing formatResult or failNewLocks on the device later does not
        // reach buffers already made.
        b->formatResult = formatResult;
        if (!primary) b->failLocks = failNewLocks;
        if (primary) this->primary = b;
        made.push_back(b);
        *out = b;
        return DS_OK;
    }
    bool RunOnClock(uint32_t period_us, std::function<void()> t) override {
        // The task is kept even when clockDriven is false, so Pass works in both cases, but not
        // before RunOnClock has been called.
        period = period_us;
        task = std::move(t);
        return clockDriven;
    }

    // One service pass, as the output's clock would run it.
    void Pass() { task(); }

    HRESULT cooperativeResult = DS_OK, primaryResult = DS_OK, formatResult = DS_OK, createResult = DS_OK;
    bool clockDriven = true;
    bool failNewLocks = false;  // buffers made from now on refuse every Lock
    uint32_t level = 0, period = 0;
    std::function<void()> task;
    FakeSoundBuffer* primary = nullptr;
    // Entries stay after a buffer's last release, so use one only while something still holds that
    // buffer.
    std::vector<FakeSoundBuffer*> made;  // every buffer made (not owned)
    // A buffer may be let go on the service thread, after a decode of it.
    std::atomic<int> liveBuffers{0};

private:
    ~FakeSoundDevice() override = default;
};

// The channel's buffer as the fake it is.
inline FakeSoundBuffer* ChannelBuffer(int channel) {
    // The cast is unchecked: it holds only for a channel whose buffer came from a FakeSoundDevice.
    return static_cast<FakeSoundBuffer*>(GetStreamChannel(channel)->buffer);
}

}  // namespace nesu::test
