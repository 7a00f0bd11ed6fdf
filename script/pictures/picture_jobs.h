// Pictures decoded on worker threads, for the composers: the pictures
// of one GRP or character code decode at the same time, and the pictures
// of the next GRP code can be decoded (and composed) ahead, while the
// player reads.
//
// What the program sees stays as if each picture were loaded on the main
// thread when the composer asks for it: the lookup, the picture history and
// the errors happen there and then, in the order of the pictures, and the
// debug output of a decoding is held back and written at that moment too.
// A picture decoded ahead and never asked for leaves no trace.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lib/combase/com_ptr.h"
#include "script/pictures/script_image.h"

namespace nesu {

class IArchive;

// One member read and decoded (DecodeScriptImage) on a worker thread
// (lib/worker_threads.h). Whoever comes first does the decoding: the
// worker, or Take when no worker has begun it by then (they may all be
// busy), which then decodes where it is asked.
class PictureJob {
public:
    // Hands the decoding to a worker; the job keeps a reference of the
    // archive.
    PictureJob(IArchive* archive, PictureMember member);
    // A decoding under way is waited for; a surface not taken and the
    // held-back debug output are dropped.
    ~PictureJob();
    PictureJob(const PictureJob&) = delete;
    PictureJob& operator=(const PictureJob&) = delete;

    IArchive* archive() const;
    const PictureMember& member() const;

    // Waits for the decoding, writes its debug output and hands over the
    // surface (one reference; null when the member did not decode). Once.
    DxDraw::DxSurface32* Take();
    // After Take: whether every pixel of the surface is known to be opaque.
    bool opaque() const;

    // What the job shares with its worker, for the composition of a change
    // decoded ahead (picture_jobs.cpp), which outlives the job.
    struct Work;
    const std::shared_ptr<Work>& work() const { return work_; }

private:
    std::shared_ptr<Work> work_;
    bool taken_ = false;
};

// Whether every pixel of the decoded picture is opaque (transparency 0):
// always for a JPEG; otherwise the pixels are looked at when `look` is set.
bool DecodedOpaque(const PictureMember& member, const DxDraw::DxSurface32* surface, bool look);

// Starts decoding the pictures of a GRP code that are present in the
// script archive, each by a worker, in place of what was decoded
// ahead before (so that at most one change waits).
void DecodeGrpAhead(std::u16string_view code);
// The code decoded ahead, empty when none.
const std::u16string& DecodedAheadCode();
// Takes the job that decodes `member` of `archive` ahead out of the store;
// null when there is none. Taking one drops what was composed ahead.
std::unique_ptr<PictureJob> TakeDecodedAhead(IArchive* archive, std::u16string_view member);
// The pictures of `code` composed ahead (waiting for the composition under
// way) when the members found now are those decoded ahead, every one of
// them decoded without a word and the base opaque, so that a copy of the
// composition onto a target of its size gives the bytes that composing
// the pictures there gives; null otherwise. The jobs stay in the store.
ComPtr<DxDraw::DxSurface32> TakeComposedAhead(std::u16string_view code, const std::vector<PictureMember>& members);
// Drops what was decoded ahead (after the decodings under way are done).
void DropDecodedAhead();

// Drops what was decoded ahead when it goes, however its scope is left.
class DecodedAheadDropper {
public:
    DecodedAheadDropper() = default;
    ~DecodedAheadDropper() { DropDecodedAhead(); }
    DecodedAheadDropper(const DecodedAheadDropper&) = delete;
    DecodedAheadDropper& operator=(const DecodedAheadDropper&) = delete;
};

}  // namespace nesu
