// CArchiveFile: one opened archive member over a descriptor of its own.
#pragma once

#include <string>

#include "lib/archive/archive.h"

namespace nesu {

class CArchiveFile final : public CComImpl<IArchiveFile> {
public:
    // Takes over fd; holds a reference on owner. start is the absolute
    // position of the member's first byte, size its stored size.
    CArchiveFile(std::u16string path, IArchive* owner, int fd, uint64_t start, uint64_t size);

    HRESULT QueryInterface(const GUID& iid, void** out) override;
    uint64_t GetSize() override { return size_; }
    int64_t Seek(int64_t offset, int origin) override;
    int64_t Tell() override { return static_cast<int64_t>(pos_); }
    uint64_t Read(void* buffer, uint64_t count) override;
    IArchiveFile* Clone() override;
    int GetHandle() override { return fd_; }
    uint64_t GetFilePosition() override { return start_ + pos_; }
    const void* MapView(uint64_t offset, size_t bytes) override;
    void UnmapView(const void* view, size_t bytes) override;

private:
    ~CArchiveFile() override;

    IArchive* owner_;
    std::u16string path_;
    int fd_;
    uint64_t start_;
    uint64_t size_;
    uint64_t pos_ = 0;  // relative to start_
};

}  // namespace nesu
