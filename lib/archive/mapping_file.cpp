/*
 * Maps byte ranges of an archive member, given as offsets within the member, through the member's
 * own MapView. An object keeps one view at a time: Map drops the previous view before anything
 * else, so a returned pointer is good only until the next Map call, even a failing one, or the
 * object's end.
 */
#include "lib/archive/mapping_file.h"

#include <unistd.h>

namespace nesu {
namespace {

uint64_t PageSize() {
    static const uint64_t page = [] {
        long p = ::sysconf(_SC_PAGESIZE);
        return p > 0 ? static_cast<uint64_t>(p) : uint64_t(4096);
    }();
    return page;
}

}  // namespace

CMappingFile::CMappingFile(IArchiveFile* member) : member_(member) {
    member_->AddRef();
    member_->Seek(0, kSeekBegin);
    start_ = member_->GetFilePosition();
}

CMappingFile::~CMappingFile() {
    Unmap();
    member_->Release();
}

HRESULT CMappingFile::QueryInterface(const GUID& iid, void** out) {
    // The caller gets the member's interface here, not one of this object.
    if (out && iid == IID_IArchiveFile) return member_->QueryInterface(iid, out);
    return AnswerInterface(this, iid, out, {&IID_IUnknown, &IID_IMappingFile});
}

void CMappingFile::Unmap() {
    if (view_) member_->UnmapView(view_, view_bytes_);
    view_ = nullptr;
    view_bytes_ = 0;
}

const void* CMappingFile::Map(uint64_t offset, uint32_t size) {
    Unmap();
    const uint64_t member_size = member_->GetSize();
    if (offset > member_size) return nullptr;
    const uint64_t length = size != 0 ? size : member_size - offset;
    // Size 0 asks for the rest of the member, which is nothing when offset equals its size. The
    // subtraction can't wrap, as offset was checked above.
    if (length == 0 || length > member_size - offset) return nullptr;
    if (member_->GetHandle() < 0) return nullptr;

    uint64_t abs = 0;
    if (__builtin_add_overflow(start_, offset, &abs)) return nullptr;
    // A file mapping must start on a page boundary. With 4096-byte pages, start_ 5000 and offset
    // 100, abs is 5100, aligned 4096 and delta 1004; the view is 1004 bytes longer and the result
    // points 1004 bytes into it.
    const uint64_t aligned = abs - abs % PageSize();
    const uint64_t delta = abs - aligned;
    if (length + delta > SIZE_MAX) return nullptr;
    const void* view = member_->MapView(aligned, static_cast<size_t>(length + delta));
    if (!view) return nullptr;
    view_ = view;
    view_bytes_ = static_cast<size_t>(length + delta);
    return static_cast<const uint8_t*>(view) + delta;
}

IMappingFile* CMappingFile::Clone() {
    IArchiveFile* copy = member_->Clone();
    if (!copy) return nullptr;
    auto* mapping = new CMappingFile(copy);
    copy->Release();
    return mapping;
}

}  // namespace nesu
