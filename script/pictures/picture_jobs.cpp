#include "script/pictures/picture_jobs.h"

#include <system_error>

#include "lib/archive/archive.h"
#include "lib/debug.h"
#include "script/pictures/picture_composer.h"
#include "script/state/game_state.h"

namespace nesu {

PictureJob::PictureJob(IArchive* archive, PictureMember member) : archive_(archive), member_(std::move(member)) {
    if (archive_) archive_->AddRef();
    try {
        thread_ = std::thread([this] {
            DebugDeferral deferral;
            Decode();
            lines_ = deferral.TakeLines();
        });
    } catch (const std::system_error&) {
        // No thread to be had: Take decodes on the thread that asks.
    }
}

PictureJob::~PictureJob() {
    if (thread_.joinable()) thread_.join();
    if (surface_) surface_->Release();
    if (archive_) archive_->Release();
}

void PictureJob::Decode() {
    surface_ = DecodeScriptImage(archive_, member_);
    decoded_ = true;
}

DxDraw::DxSurface32* PictureJob::Take() {
    if (thread_.joinable()) thread_.join();
    if (!decoded_) Decode();
    ReplayDebugOutput(lines_);
    lines_.clear();
    DxDraw::DxSurface32* surface = surface_;
    surface_ = nullptr;
    return surface;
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
