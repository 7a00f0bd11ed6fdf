#include "script/pictures/picture_jobs.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "dxdraw/dxsurface/surface.h"
#include "lib/archive/archive.h"
#include "lib/combase/com_ptr.h"
#include "lib/debug.h"
#include "lib/worker_threads.h"
#include "script/pictures/picture_composer.h"
#include "script/state/game_state.h"

namespace nesu {

namespace {

// A piece of work that whoever claims it first does; the others wait until
// it is done.
class Handoff {
public:
    bool Claim() {
        bool expected = false;
        return claimed_.compare_exchange_strong(expected, true);
    }
    void Finish() {
        std::lock_guard<std::mutex> lock(mutex_);
        done_ = true;
        finished_.notify_all();
    }
    void WaitDone() {
        std::unique_lock<std::mutex> lock(mutex_);
        finished_.wait(lock, [this] { return done_; });
    }
    // Claims it when nobody has (true), else waits until it is done.
    bool ClaimOrWait() {
        if (Claim()) return true;
        WaitDone();
        return false;
    }

private:
    std::atomic<bool> claimed_{false};
    std::mutex mutex_;
    std::condition_variable finished_;
    bool done_ = false;
};

}  // namespace

// What the job and its worker share. The one that claims it decodes; the
// results are read once it says it is done.
struct PictureJob::Work {
    Work(IArchive* a, PictureMember m) : archive(a), member(std::move(m)) {
        if (archive) archive->AddRef();
    }
    ~Work() {
        if (surface) surface->Release();
        if (archive) archive->Release();
    }
    // Off the main thread: the debug output is held back.
    // On a worker, where nothing may throw: a decoding that runs out of
    // memory counts as one that did not decode, which its GRP reports.
    void DecodeHeld() noexcept {
        DebugDeferral deferral;
        try {
            surface = DecodeScriptImage(archive, member);
            opaque = DecodedOpaque(member, surface, true);
            lines = deferral.TakeLines();
        } catch (...) {
            if (surface) surface->Release();
            surface = nullptr;
            opaque = false;
            lines.clear();
        }
    }

    IArchive* archive;
    const PictureMember member;
    Handoff handoff;
    DxDraw::DxSurface32* surface = nullptr;
    bool opaque = false;
    std::vector<std::u16string> lines;  // the held-back debug output
};

PictureJob::PictureJob(IArchive* archive, PictureMember member)
    : work_(std::make_shared<Work>(archive, std::move(member))) {
    // Without a worker thread Take decodes where it is asked.
    RunOnWorkerThread([work = work_] {
        if (!work->handoff.Claim()) return;
        work->DecodeHeld();
        work->handoff.Finish();
    });
}

PictureJob::~PictureJob() {
    // A worker that has not begun finds the work claimed and leaves it.
    if (!taken_ && work_->handoff.ClaimOrWait()) work_->handoff.Finish();
}

IArchive* PictureJob::archive() const { return work_->archive; }
const PictureMember& PictureJob::member() const { return work_->member; }

DxDraw::DxSurface32* PictureJob::Take() {
    if (taken_) return nullptr;
    taken_ = true;
    if (work_->handoff.Claim()) {
        DxDraw::DxSurface32* surface = DecodeScriptImage(work_->archive, work_->member);
        work_->opaque = DecodedOpaque(work_->member, surface, false);
        work_->handoff.Finish();
        return surface;
    }
    work_->handoff.WaitDone();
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

// The pictures of a change composed ahead, on a worker, into a picture of
// its own: the base copied, each layer blitted over it as the composer
// would. Only when every picture of the code decoded without a word and the
// base is opaque, so that the base covers whatever the target held: the
// target then takes the composed picture by a copy, with the same bytes.
//
// It waits on its worker for the pictures' decodings and then composes. The
// main thread, when it comes to the change first, calls it off while it
// still waits (it then touches nothing more), or else waits for it.
class Composition {
public:
    explicit Composition(std::vector<std::shared_ptr<PictureJob::Work>> works) : works_(std::move(works)) {}
    ~Composition() {
        if (result_) result_->Release();
    }

    // On the worker.
    void Run() {
        for (const std::shared_ptr<PictureJob::Work>& work : works_) work->handoff.WaitDone();
        int waiting = kWaiting;
        if (!state_.compare_exchange_strong(waiting, kComposing)) return;
        try {
            result_ = Compose();
        } catch (...) {
            result_ = nullptr;  // out of memory: the GRP composes itself
        }
        std::lock_guard<std::mutex> lock(mutex_);
        state_ = kDone;
        finished_.notify_all();
    }
    // On the main thread: the composed picture, or null when there is none
    // or it was called off; from here on it leaves the pictures alone.
    ComPtr<DxDraw::DxSurface32> Settle() {
        int waiting = kWaiting;
        if (state_.compare_exchange_strong(waiting, kCalledOff)) return {};
        std::unique_lock<std::mutex> lock(mutex_);
        finished_.wait(lock, [this] { return state_ == kDone; });
        ComPtr<DxDraw::DxSurface32> result;
        result.reset(result_);
        result_ = nullptr;
        return result;
    }

private:
    enum : int { kWaiting, kComposing, kCalledOff, kDone };

    DxDraw::DxSurface32* Compose() const {
        for (const std::shared_ptr<PictureJob::Work>& work : works_)
            if (!work->surface || !work->lines.empty()) return nullptr;
        const PictureJob::Work& base = *works_.front();
        if (!base.opaque) return nullptr;
        ComPtr<DxDraw::DxSurface> composed(DxDraw::CreateSurface(32));
        if (!composed || !composed->CreateForOverwrite(base.surface->GetWidth(), base.surface->GetRowCount()))
            return nullptr;
        DxDraw::BLTPARAM blt;
        composed->Blt(0, 0, base.surface, nullptr, nullptr, &blt);
        for (size_t i = 1; i < works_.size(); ++i) {
            blt.flags = works_[i]->opaque ? 0 : DxDraw::BLT_ALPHA;
            composed->Blt(0, 0, works_[i]->surface, nullptr, nullptr, &blt);
        }
        return static_cast<DxDraw::DxSurface32*>(composed.detach());
    }

    const std::vector<std::shared_ptr<PictureJob::Work>> works_;
    std::atomic<int> state_{kWaiting};
    std::mutex mutex_;
    std::condition_variable finished_;
    DxDraw::DxSurface32* result_ = nullptr;
};

// What is decoded ahead: the pictures of one GRP code, and their
// composition when the code has layers.
struct Ahead {
    std::u16string code;
    std::vector<std::unique_ptr<PictureJob>> jobs;
    std::shared_ptr<Composition> composition;
};

// Never destroyed: the session drops it before the archives go, and a job
// still at work when the process ends needs no clean-up.
Ahead& DecodedAhead() {
    static Ahead* ahead = new Ahead;
    return *ahead;
}

// The composition, if any, leaves the pictures alone from here on; its
// result, if it was made, is handed over.
ComPtr<DxDraw::DxSurface32> SettleComposition() {
    std::shared_ptr<Composition> composition = std::move(DecodedAhead().composition);
    return composition ? composition->Settle() : ComPtr<DxDraw::DxSurface32>();
}

}  // namespace

void DecodeGrpAhead(std::u16string_view code) {
    DropDecodedAhead();
    Ahead& ahead = DecodedAhead();
    ahead.code = code;
    const std::vector<std::u16string> names = GrpLayerNames(code);
    for (const std::u16string& name : names)
        if (std::optional<PictureMember> member = FindScriptImage(ScriptArchive, name))
            ahead.jobs.push_back(std::make_unique<PictureJob>(ScriptArchive, std::move(*member)));
    if (names.size() < 2 || ahead.jobs.size() != names.size()) return;
    std::vector<std::shared_ptr<PictureJob::Work>> works;
    for (const std::unique_ptr<PictureJob>& job : ahead.jobs) works.push_back(job->work());
    auto composition = std::make_shared<Composition>(std::move(works));
    ahead.composition = composition;
    RunOnWorkerThread([composition] { composition->Run(); });
}

const std::u16string& DecodedAheadCode() { return DecodedAhead().code; }

std::unique_ptr<PictureJob> TakeDecodedAhead(IArchive* archive, std::u16string_view member) {
    for (std::unique_ptr<PictureJob>& job : DecodedAhead().jobs) {
        if (job && job->archive() == archive && job->member().name == member) {
            // The composition reads the pictures it was given: it lets go
            // of them before one is taken. A picture of another code (a
            // character drawn before the change) leaves it at work.
            SettleComposition();
            return std::move(job);
        }
    }
    return nullptr;
}

ComPtr<DxDraw::DxSurface32> TakeComposedAhead(std::u16string_view code, const std::vector<PictureMember>& members) {
    const Ahead& ahead = DecodedAhead();
    if (ahead.code != code || !ahead.composition || members.size() != ahead.jobs.size()) return {};
    for (size_t i = 0; i < members.size(); ++i)
        if (!ahead.jobs[i] || ahead.jobs[i]->archive() != ScriptArchive || ahead.jobs[i]->member().name != members[i].name)
            return {};
    return SettleComposition();
}

void DropDecodedAhead() {
    SettleComposition();
    Ahead& ahead = DecodedAhead();
    ahead.jobs.clear();
    ahead.code.clear();
}

}  // namespace nesu
