// The SAF archive classes: CArchive5 (generation 5) and CArchive6Base /
// CArchive6 (generation 6), over the shared table reader CSafArchive.
#pragma once

#include <string>
#include <vector>

#include "lib/archive/archive.h"

namespace nesu {

// One directory record as loaded: name in UTF-16 and the fields A, B, C.
struct SafEntry {
    std::u16string name;
    uint32_t a = 0;
    uint32_t b = 0;
    uint32_t c = 0;
    bool directory = false;
};

class CSafArchive : public CComImpl<IArchive> {
public:
    // Folder components longer than this never match.
    static constexpr size_t kMaxComponentLength = 31;

    HRESULT QueryInterface(const GUID& iid, void** out) override;
    bool Exists(std::u16string_view path) override;
    IArchiveFile* OpenFile(std::u16string_view path) override;
    IMappingFile* OpenMapping(std::u16string_view path) override;
    IArchive* OpenArchive(std::u16string_view path) override;
    std::vector<FileEntry> ListFiles() override;
    IArchive* Clone() override;
    bool IsCompressed(std::u16string_view path) override;
    ICompressedFile* OpenCompressed(std::u16string_view path) override;

    // Loads the tables of the archive that starts at base in the file at
    // path and ends at limit at the latest (or the file's end).
    bool Load(std::u16string_view path, uint64_t base, uint64_t limit = UINT64_MAX);

    // The record index a path names (file or folder), or -1.
    int Lookup(std::u16string_view path) const;
    const std::vector<SafEntry>& entries() const { return entries_; }
    uint8_t flags() const { return flags_; }

protected:
    CSafArchive() = default;
    ~CSafArchive() override = default;

    // Reads header, records and names from fd between base and end.
    virtual bool ReadTables(int fd, uint64_t base, uint64_t end) = 0;
    // An empty archive of the same generation (for nested archives).
    virtual CSafArchive* NewSibling() const = 0;
    // Whether packed members are LZSS streams rather than zlib streams.
    virtual bool PacksWithLzss() const = 0;

    std::vector<SafEntry> entries_;
    uint8_t flags_ = 0;

private:
    int FindInDir(uint32_t first, uint32_t count, std::u16string_view name) const;
    // The record index of a file whose data lie inside the archive, or -1.
    int LookupFile(std::u16string_view path) const;
    // Every folder's children within the table, each record reached once.
    bool CheckTree() const;

    std::u16string path_;
    uint64_t base_ = 0;
    uint64_t end_ = 0;  // the archive's data end here (absolute)
};

class CArchive5 final : public CSafArchive {
protected:
    bool ReadTables(int fd, uint64_t base, uint64_t end) override;
    CSafArchive* NewSibling() const override { return new CArchive5; }
    bool PacksWithLzss() const override { return false; }
};

class CArchive6Base : public CSafArchive {
protected:
    bool ReadTables(int fd, uint64_t base, uint64_t end) override;
    bool PacksWithLzss() const override { return (flags_ & 0x02) != 0; }
    // Names from the pool, one per record; false when an offset lies outside
    // the pool or its name has no terminator.
    bool BuildNamePool(const std::vector<uint32_t>& offsets, const uint8_t* pool, size_t pool_bytes);
};

class CArchive6 final : public CArchive6Base {
protected:
    CSafArchive* NewSibling() const override { return new CArchive6; }
};

}  // namespace nesu
