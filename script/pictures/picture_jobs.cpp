#include "script/pictures/picture_jobs.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "lib/archive/archive.h"
#include "lib/debug.h"
#include "lib/worker_threads.h"
#include "script/pictures/picture_composer.h"
#include "script/state/game_state.h"

namespace nesu {

// What the job and its worker share. The one that claims it decodes; the
// worker's results are read once it says it is done.
struct PictureJob::Work {
    Work(IArchive* a, PictureMember m) : archive(a), member(std::move(m)) {
        if (archive) archive->AddRef();
    }
    ~Work() {
        if (surface) surface->Release();
        if (archive) archive->Release();
    }
    bool Claim() {
        bool expected = false;
        return claimed.compare_exchange_strong(expected, true);
    }
    void WaitDone() {
        std::unique_lock<std::mutex> lock(mutex);
        finished.wait(lock, [this] { return done; });
    }

    IArchive* archive;
    const PictureMember member;
    std::atomic<bool> claimed{false};
    DxDraw::DxSurface32* surface = nullptr;
    bool opaque = false;
    std::vector<std::u16string> lines;  // the worker's debug output
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
};

PictureJob::PictureJob(IArchive* archive, PictureMember member)
    : work_(std::make_shared<Work>(archive, std::move(member))) {
    // Without a worker thread Take decodes where it is asked.
    RunOnWorkerThread([work = work_] {
        if (!work->Claim()) return;
        {
            DebugDeferral deferral;
            work->surface = DecodeScriptImage(work->archive, work->member);
            work->opaque = DecodedOpaque(work->member, work->surface, true);
            work->lines = deferral.TakeLines();
        }
        std::lock_guard<std::mutex> lock(work->mutex);
        work->done = true;
        work->finished.notify_all();
    });
}

PictureJob::~PictureJob() {
    // A worker that has not begun finds the work claimed and leaves it.
    if (!taken_ && !work_->Claim()) work_->WaitDone();
}

IArchive* PictureJob::archive() const { return work_->archive; }
const PictureMember& PictureJob::member() const { return work_->member; }

DxDraw::DxSurface32* PictureJob::Take() {
    if (taken_) return nullptr;
    taken_ = true;
    if (work_->Claim()) {
        DxDraw::DxSurface32* surface = DecodeScriptImage(work_->archive, work_->member);
        work_->opaque = DecodedOpaque(work_->member, surface, false);
        return surface;
    }
    work_->WaitDone();
    ReplayDebugOutput(work_->lines);
    work_->lines.clear();
    DxDraw::DxSurface32* surface = work_->surface;
    work_->surface = nullptr;
    return surface;
}

bool PictureJob::opaque() const { return work_->opaque; }

bool DecodedOpaque(const PictureMember& member, const DxDraw::DxSurface32* surface, bool look) {
    if (!surface || !surface->HasPixels()) return false;
    if (member.format == PictureFormat::Jpeg) return true;  // decoded with transparency 0
    if (!look || surface->GetBitCount() != 32) return false;
    const auto* pixels = reinterpret_cast<const uint32_t*>(surface->GetPixels());
    const size_t count = surface->GetPixelBytes() / 4;
    uint32_t transparency = 0;
    for (size_t i = 0; i < count; ++i) transparency |= pixels[i];
    return (transparency & 0xFF000000u) == 0;
}

namespace {

// What is decoded ahead: the pictures of one GRP code.
struct Ahead {
    std::u16string code;
    std::vector<std::unique_ptr<PictureJob>> jobs;
};

// Never destroyed: the session drops it before the archives go, and a job
// still at work when the process ends needs no clean-up.
Ahead& DecodedAhead() {
    static Ahead* ahead = new Ahead;
    return *ahead;
}

}  // namespace

void DecodeGrpAhead(std::u16string_view code) {
    DropDecodedAhead();
    Ahead& ahead = DecodedAhead();
    ahead.code = code;
    for (const std::u16string& name : GrpLayerNames(code))
        if (std::optional<PictureMember> member = FindScriptImage(ScriptArchive, name))
            ahead.jobs.push_back(std::make_unique<PictureJob>(ScriptArchive, std::move(*member)));
}

const std::u16string& DecodedAheadCode() { return DecodedAhead().code; }

std::unique_ptr<PictureJob> TakeDecodedAhead(IArchive* archive, std::u16string_view member) {
    for (std::unique_ptr<PictureJob>& job : DecodedAhead().jobs) {
        if (job && job->archive() == archive && job->member().name == member) return std::move(job);
    }
    return nullptr;
}

void DropDecodedAhead() {
    Ahead& ahead = DecodedAhead();
    ahead.jobs.clear();
    ahead.code.clear();
}

}  // namespace nesu
