// CMappingFile: maps ranges of an archive member into memory.
#pragma once

#include "lib/archive/archive.h"

namespace nesu {

class CMappingFile final : public CComImpl<IMappingFile> {
public:
    // Holds a reference on member and moves it to its start.
    explicit CMappingFile(IArchiveFile* member);

    HRESULT QueryInterface(const GUID& iid, void** out) override;
    uint64_t GetSize() override { return member_->GetSize(); }
    const void* Map(uint64_t offset, uint32_t size) override;
    IMappingFile* Clone() override;

private:
    ~CMappingFile() override;
    void Unmap();

    IArchiveFile* member_;
    uint64_t start_;           // absolute position of the member's first byte
    const void* view_ = nullptr;  // the current view as mapped (aligned)
    size_t view_bytes_ = 0;
};

}  // namespace nesu
