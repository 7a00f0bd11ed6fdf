// Readers of a member's unpacked content: CFlatFile (stored as it is),
// CZipFile (zlib stream), CEggFile (LZSS stream).
#pragma once

#include "lib/archive/archive.h"

namespace nesu {

// Shared part: the member (held) and the size that GetSize reports.
class CCompressedFileBase : public CComImpl<ICompressedFile> {
public:
    HRESULT QueryInterface(const GUID& iid, void** out) override;
    uint64_t GetSize() override { return size_; }
    uint64_t GetPackedSize() override { return member_->GetSize(); }

protected:
    CCompressedFileBase(IArchiveFile* member, uint64_t size);
    ~CCompressedFileBase() override;

    IArchiveFile* member_;
    uint64_t size_;
};

class CFlatFile final : public CCompressedFileBase {
public:
    CFlatFile(IArchiveFile* member, uint64_t size) : CCompressedFileBase(member, size) {}
    // Copies the member; returns the number of bytes read.
    uint64_t ReadAll(void* destination) override;
};

class CZipFile final : public CCompressedFileBase {
public:
    // Members packed below this size are inflated in one call from one read;
    // larger ones are streamed through an input buffer of this size, the
    // output running on in the destination (never past its end).
    static constexpr uint64_t kStreamThreshold = 0x20000;

    CZipFile(IArchiveFile* member, uint64_t unpacked_size) : CCompressedFileBase(member, unpacked_size) {}
    // The number of bytes inflated once the stream ended (or the destination
    // is exactly full and the stream gives nothing more); 0 for a short read,
    // a zlib error, or a stream that would produce more than the recorded
    // size.
    uint64_t ReadAll(void* destination) override;

private:
    uint64_t InflateStream(void* destination);
};

class CEggFile final : public CCompressedFileBase {
public:
    CEggFile(IArchiveFile* member, uint64_t unpacked_size) : CCompressedFileBase(member, unpacked_size) {}
    // The number of bytes decoded; 0 for a short read.
    uint64_t ReadAll(void* destination) override;
};

}  // namespace nesu
