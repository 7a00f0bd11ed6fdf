#include "script/pictures/picture_jobs.h"

#include <atomic>
#include <system_error>

#include "lib/archive/archive.h"
#include "lib/debug.h"
#include "script/pictures/picture_composer.h"
#include "script/state/game_state.h"

namespace nesu {

// What the job and its thread share. The one that claims it decodes; the
// thread's results are read after it is joined.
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

    IArchive* archive;
    const PictureMember member;
    std::atomic<bool> claimed{false};
    DxDraw::DxSurface32* surface = nullptr;
    bool opaque = false;
    std::vector<std::u16string> lines;  // the thread's debug output
};

PictureJob::PictureJob(IArchive* archive, PictureMember member)
    : work_(std::make_shared<Work>(archive, std::move(member))) {
    try {
        thread_ = std::thread([work = work_] {
            if (!work->Claim()) return;
            DebugDeferral deferral;
            work->surface = DecodeScriptImage(work->archive, work->member);
            work->opaque = DecodedOpaque(work->member, work->surface, true);
            work->lines = deferral.TakeLines();
        });
    } catch (const std::system_error&) {
        // No thread to be had: Take decodes where it is asked.
    }
}

PictureJob::~PictureJob() {
    if (!thread_.joinable()) return;
    // A thread that has not begun finds the work claimed and ends.
    if (work_->Claim())
        thread_.detach();
    else
        thread_.join();
}

IArchive* PictureJob::archive() const { return work_->archive; }
const PictureMember& PictureJob::member() const { return work_->member; }

DxDraw::DxSurface32* PictureJob::Take() {
    if (work_->Claim()) {
        if (thread_.joinable()) thread_.detach();
        DxDraw::DxSurface32* surface = DecodeScriptImage(work_->archive, work_->member);
        work_->opaque = DecodedOpaque(work_->member, surface, false);
        return surface;
    }
    if (thread_.joinable()) thread_.join();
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
