/*
 * Serves reads, seeks and mappings for one member, a window of size_ bytes at start_ in the
 * archive file. pos_ is the only read position: Seek and Read move it, and the descriptor's own
 * file offset is not used. The member owns its descriptor and holds a reference on the archive,
 * which Clone needs to open the path again.
 */
#include "lib/archive/archive_file.h"

#include <cerrno>
#include <sys/mman.h>
#include <unistd.h>

namespace nesu {

CArchiveFile::CArchiveFile(std::u16string path, IArchive* owner, int fd, uint64_t start, uint64_t size)
    : owner_(owner), path_(std::move(path)), fd_(fd), start_(start), size_(size) {
    if (owner_) owner_->AddRef();
}

CArchiveFile::~CArchiveFile() {
    if (fd_ >= 0) ::close(fd_);
    if (owner_) owner_->Release();
}

HRESULT CArchiveFile::QueryInterface(const GUID& iid, void** out) {
    if (out && iid == IID_IArchive) {
        if (!owner_) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        // The archive answers for itself, so the reference handed out is on the archive and not on
        // this member.
        return owner_->QueryInterface(iid, out);
    }
    return AnswerInterface(this, iid, out, {&IID_IUnknown, &IID_IArchiveFile});
}

int64_t CArchiveFile::Seek(int64_t offset, int origin) {
    int64_t target = 0;
    const auto size = static_cast<int64_t>(size_);
    switch (origin) {
        case kSeekBegin:
            target = offset;
            break;
        case kSeekCurrent:
            if (__builtin_add_overflow(static_cast<int64_t>(pos_), offset, &target)) return -1;
            break;
        case kSeekEnd:
            // For size 10, offset 0 gives 9 and offset 1 gives 10, which the range check rejects.
            if (__builtin_add_overflow(size - 1, offset, &target)) return -1;
            break;
        default:
            return -1;
    }
    // An empty member has no valid target, so every seek in it fails, even to 0.
    if (target < 0 || target >= size) return -1;
    pos_ = static_cast<uint64_t>(target);
    return target;
}

uint64_t CArchiveFile::Read(void* buffer, uint64_t count) {
    if (pos_ >= size_ || fd_ < 0) return 0;
    uint64_t want = size_ - pos_;
    if (count < want) want = count;
    auto* p = static_cast<uint8_t*>(buffer);
    uint64_t done = 0;
    // pread may return fewer bytes than asked, so the loop goes on until the request is filled.
    while (done < want) {
        uint64_t chunk = want - done;
        if (chunk > (uint64_t(1) << 30)) chunk = uint64_t(1) << 30;
        ssize_t n = ::pread(fd_, p + done, static_cast<size_t>(chunk), static_cast<off_t>(start_ + pos_ + done));
        if (n < 0 && errno == EINTR) continue;
        // An error or the end of the archive file ends the loop; the bytes already read still
        // count and move pos_.
        if (n <= 0) break;
        done += static_cast<uint64_t>(n);
    }
    pos_ += done;
    return done;
}

IArchiveFile* CArchiveFile::Clone() {
    if (!owner_) return nullptr;
    IArchiveFile* copy = owner_->OpenFile(path_);
    if (!copy) return nullptr;
    int64_t here = Seek(0, kSeekCurrent);  // fails at the end position
    // If the seek failed, the copy stays at its start.
    if (here >= 0) copy->Seek(here, kSeekBegin);
    return copy;
}

const void* CArchiveFile::MapView(uint64_t offset, size_t bytes) {
    // An offset above INT64_MAX would turn negative in the cast to off_t.
    if (fd_ < 0 || bytes == 0 || offset > static_cast<uint64_t>(INT64_MAX)) return nullptr;
    void* view = ::mmap(nullptr, bytes, PROT_READ, MAP_SHARED, fd_, static_cast<off_t>(offset));
    return view == MAP_FAILED ? nullptr : view;
}

void CArchiveFile::UnmapView(const void* view, size_t bytes) {
    if (view) ::munmap(const_cast<void*>(view), bytes);
}

}  // namespace nesu
