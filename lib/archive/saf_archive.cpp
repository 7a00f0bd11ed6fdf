/*
 * Reads SAF archives. Load has the generation's ReadTables fill entries_, then CheckTree vets the
 * folder ranges that the later walks rely on. Lookup finds a record by path, and LookupFile also
 * requires a file whose data lie between base_ and end_. For a file, a is the start in sectors
 * from base_, b the stored size and c the unpacked size, 0 when stored as it is; for a folder, a
 * is the first child's index and c the number of children. Members and nested archives are read
 * from the same disk file, which is opened again for them.
 */
#include "lib/archive/saf_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "lib/archive/archive_file.h"
#include "lib/archive/compressed_file.h"
#include "lib/archive/mapping_file.h"
#include "lib/archive/saf_format.h"
#include "lib/file.h"
#include "lib/path.h"
#include "lib/text.h"

namespace nesu {
namespace {

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

int OpenReadOnly(std::u16string_view path) {
    std::string native = NativePath(path);
    // A NUL inside the path would end it early in open, which could then open another file.
    if (native.empty() || native.find('\0') != std::string::npos) return -1;
    int fd;
    do {
        fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// The size of a regular file open at fd, or -1.
int64_t RegularFileSize(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return st.st_size;
}

}  // namespace

HRESULT CSafArchive::QueryInterface(const GUID& iid, void** out) {
    return AnswerInterface(this, iid, out, {&IID_IUnknown, &IID_IArchive});
}

// base and limit are absolute positions in the disk file, also for a nested archive. After a
// failure the object may be partly filled and should only be released, as OpenArchive does.
bool CSafArchive::Load(std::u16string_view path, uint64_t base, uint64_t limit) {
    path_ = std::u16string(path);
    UniqueFd fd(OpenReadOnly(path));
    if (!fd.valid()) return false;
    const int64_t file_size = RegularFileSize(fd.get());
    if (file_size < 0) return false;
    base_ = base;
    end_ = static_cast<uint64_t>(file_size) < limit ? static_cast<uint64_t>(file_size) : limit;
    // ReadTables computes end - base without a sign, so base must lie below end.
    if (base_ >= end_) return false;
    if (!ReadTables(fd.get(), base_, end_)) return false;
    return CheckTree();
}

// Walks the folders from record 0, the root, and marks the records it meets. This is what lets
// ListFiles run without a visited list and still end. Records that no folder reaches are accepted.
bool CSafArchive::CheckTree() const {
    const uint64_t n = entries_.size();
    if (n == 0) return false;
    std::vector<bool> seen(n, false);
    std::vector<uint32_t> folders{0};
    seen[0] = true;
    while (!folders.empty()) {
        const SafEntry& dir = entries_[folders.back()];
        folders.pop_back();
        // The sum is taken in 64 bits: a = 0xFFFFFFFF with c = 2 would wrap to 1 in 32 bits and
        // pass. The 32-bit sums of a and c elsewhere rely on this check.
        if (uint64_t(dir.a) + dir.c > n) return false;
        for (uint32_t i = dir.a; i < dir.a + dir.c; ++i) {
            if (seen[i]) return false;  // a cycle, or a record in two folders
            seen[i] = true;
            if (entries_[i].directory) folders.push_back(i);
        }
    }
    return true;
}

// The range must lie within entries_, as CheckTree ensures for folders reached from the root. When
// names differ only in case, the first in table order wins.
int CSafArchive::FindInDir(uint32_t first, uint32_t count, std::u16string_view name) const {
    if (name.empty()) return -1;
    for (uint32_t i = first; i < first + count; ++i)
        if (EqualsNoCase(entries_[i].name, name)) return static_cast<int>(i);
    return -1;
}

// Narrows a range of records folder by folder, then looks for the last name in it.
// "c:data\img/a.png" loses "c:", then splits into dirs "data\img/" and name "a.png".
int CSafArchive::Lookup(std::u16string_view path) const {
    if (entries_.empty()) return -1;
    // Drive, folders, then the name with its extension.
    if (path.size() >= 2 && path[1] == u':') path.remove_prefix(2);
    size_t last = std::u16string_view::npos;
    for (size_t i = 0; i < path.size(); ++i)
        if (IsSeparator(path[i])) last = i;
    // dirs keeps its last separator, because the loop below handles a component only when it meets
    // the separator after it.
    std::u16string_view dirs = last == std::u16string_view::npos ? std::u16string_view() : path.substr(0, last + 1);
    std::u16string_view name = last == std::u16string_view::npos ? path : path.substr(last + 1);

    uint32_t first = entries_[0].a, count = entries_[0].c;
    size_t start = 0;
    for (size_t i = 0; i < dirs.size(); ++i) {
        if (!IsSeparator(dirs[i])) continue;
        std::u16string_view component = dirs.substr(start, i - start);
        start = i + 1;
        // The limit holds for folder components; the last name is not measured.
        if (component.size() > kMaxComponentLength) return -1;
        int found = FindInDir(first, count, component);
        if (found < 0 || !entries_[found].directory) return -1;
        first = entries_[found].a;
        count = entries_[found].c;
    }
    return FindInDir(first, count, name);
}

int CSafArchive::LookupFile(std::u16string_view path) const {
    int i = Lookup(path);
    if (i < 0) return -1;
    const SafEntry& e = entries_[i];
    if (e.directory) return -1;
    // Widened before multiplying, since a sector number times the sector size can exceed 32 bits.
    const uint64_t start = base_ + uint64_t(e.a) * kSafSectorSize;
    // Testing start first keeps end_ - start from wrapping. With end_ 1000 and start 900, a file
    // of up to 100 bytes passes.
    if (start > end_ || e.b > end_ - start) return -1;
    return i;
}

bool CSafArchive::Exists(std::u16string_view path) {
    int i = Lookup(path);
    if (i < 0) return false;
    // A folder has no data to check; a file whose data run outside the archive counts as absent.
    return entries_[i].directory || LookupFile(path) >= 0;
}

IArchiveFile* CSafArchive::OpenFile(std::u16string_view path) {
    int i = LookupFile(path);
    if (i < 0) return nullptr;
    // A separate open gives each member its own file position, so reading one does not move
    // another.
    int fd = OpenReadOnly(path_);
    if (fd < 0) return nullptr;
    const SafEntry& e = entries_[i];
    // The size is the stored one, so a packed member yields its packed bytes here; OpenCompressed
    // adds the unpacking.
    return new CArchiveFile(std::u16string(path), this, fd, base_ + uint64_t(e.a) * kSafSectorSize, e.b);
}

IMappingFile* CSafArchive::OpenMapping(std::u16string_view path) {
    IArchiveFile* member = OpenFile(path);
    if (!member) return nullptr;
    auto* mapping = new CMappingFile(member);
    member->Release();
    return mapping;
}

IArchive* CSafArchive::OpenArchive(std::u16string_view path) {
    int i = LookupFile(path);
    if (i < 0) return nullptr;
    const SafEntry& e = entries_[i];
    const uint64_t start = base_ + uint64_t(e.a) * kSafSectorSize;
    CSafArchive* inner = NewSibling();
    // The inner archive is parsed in place from the member's stored bytes, with no unpacking, and
    // the member's end becomes its limit.
    if (!inner->Load(path_, start, start + e.b)) {
        inner->Release();
        return nullptr;
    }
    return inner;
}

// Walks the tree depth first with its own stack, keeping the current folder's path in prefix: ""
// grows to "data/" and "data/img/", and shrinks again as each folder ends.
std::vector<FileEntry> CSafArchive::ListFiles() {
    std::vector<FileEntry> files;
    if (entries_.empty()) return files;
    struct Frame {
        uint32_t next, end;
        size_t prefix_length;  // the prefix's length before this folder's name
    };
    std::u16string prefix;
    std::vector<Frame> stack{{entries_[0].a, entries_[0].a + entries_[0].c, 0}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next >= top.end) {
            prefix.resize(top.prefix_length);
            stack.pop_back();
            continue;
        }
        // next advances before the push_back below, which may move the stack's storage and leave
        // top dangling.
        const SafEntry& e = entries_[top.next++];
        if (e.directory) {
            const size_t length = prefix.size();
            prefix += e.name;
            prefix += u'/';
            stack.push_back({e.a, e.a + e.c, length});
            continue;
        }
        const uint64_t start = base_ + uint64_t(e.a) * kSafSectorSize;
        if (start > end_ || e.b > end_ - start) continue;  // data outside the archive: absent
        FileEntry f;
        f.path = prefix + e.name;
        if (f.path.size() > kMaxPath - 1) f.path.resize(kMaxPath - 1);
        f.size = e.b;
        // Relative to the start of this archive, not of the disk file, so base_ is left out.
        f.offset = uint64_t(e.a) * kSafSectorSize;
        files.push_back(std::move(f));
    }
    return files;
}

IArchive* CSafArchive::Clone() {
    AddRef();
    return this;
}

bool CSafArchive::IsCompressed(std::u16string_view path) {
    int i = LookupFile(path);
    // c is the unpacked size, and 0 marks a member stored as it is.
    return i >= 0 && entries_[i].c != 0;
}

ICompressedFile* CSafArchive::OpenCompressed(std::u16string_view path) {
    int i = LookupFile(path);
    if (i < 0) return nullptr;
    IArchiveFile* member = OpenFile(path);
    if (!member) return nullptr;
    const uint32_t unpacked = entries_[i].c;
    ICompressedFile* reader;
    if (unpacked == 0) reader = new CFlatFile(member, member->GetSize());
    else if (PacksWithLzss()) reader = new CEggFile(member, unpacked);
    else reader = new CZipFile(member, unpacked);
    member->Release();
    return reader;
}

bool CArchive5::ReadTables(int fd, uint64_t base, uint64_t end) {
    uint8_t head[sizeof(Saf5Header)];
    if (end - base < sizeof head || !ReadAt(fd, head, sizeof head, static_cast<int64_t>(base))) return false;
    const Saf5Header h = ParseSaf5Header(head);
    flags_ = h.flags;
    // The table size is checked against the space in the archive before memory is taken for it, so
    // a false count can't cause a larger allocation than the file backs.
    const uint64_t bytes = uint64_t(h.count) * sizeof(Saf5Record);
    if (h.count == 0 || bytes > end - base - sizeof head) return false;
    std::vector<uint8_t> records(bytes);
    if (!ReadAt(fd, records.data(), records.size(), static_cast<int64_t>(base + sizeof head))) return false;
    if (h.flags & kSafFlagScrambled) UnscrambleSaf5Directory(records.data(), records.size());

    entries_.resize(h.count);
    for (size_t i = 0; i < h.count; ++i) {
        Saf5Record r = ParseSaf5Record(&records[i * sizeof(Saf5Record)]);
        SafEntry& e = entries_[i];
        // The folder mark shares the first name byte and must be taken out before the name is
        // decoded, or it would alter the first character.
        e.directory = (r.name[0] & kSaf5DirectoryBit) != 0;
        r.name[0] &= static_cast<uint8_t>(~kSaf5DirectoryBit);
        std::u16string name = Cp932ToUtf16(std::string_view(reinterpret_cast<const char*>(r.name), kSaf5NameBytes));
        if (name.size() > kSaf5NameBytes) name.resize(kSaf5NameBytes);
        // The length 2 is needed: without it the set would end at its own NUL and match nothing.
        // The name stops at the first NUL or space, so "a.txt" padded with NULs becomes "a.txt".
        size_t cut = name.find_first_of(std::u16string_view(u"\0 ", 2));
        if (cut != std::u16string::npos) name.resize(cut);
        e.name = std::move(name);
        e.a = r.a;
        e.b = r.b;
        e.c = r.c;
    }
    return true;
}

bool CArchive6Base::ReadTables(int fd, uint64_t base, uint64_t end) {
    uint8_t head[sizeof(Saf6Header)];
    if (end - base < sizeof head || !ReadAt(fd, head, sizeof head, static_cast<int64_t>(base))) return false;
    const Saf6Header h = ParseSaf6Header(head);
    flags_ = h.flags;
    const uint64_t bytes = uint64_t(h.count) * sizeof(Saf6Record);
    // The order matters: the second test proves that the records fit, which keeps the subtraction
    // in the third from wrapping.
    if (h.count == 0 || bytes > end - base - sizeof head || h.pool_size > end - base - sizeof head - bytes)
        return false;
    std::vector<uint8_t> table(bytes + h.pool_size);
    if (!ReadAt(fd, table.data(), table.size(), static_cast<int64_t>(base + sizeof head))) return false;
    uint8_t* pool = table.data() + bytes;
    if (h.flags & kSafFlagScrambled) {
        // Records and names are unscrambled apart, since each has its own start value and step.
        UnscrambleSaf6Directory(table.data(), bytes);
        UnscrambleSaf6Names(pool, h.pool_size);
    }

    entries_.resize(h.count);
    std::vector<uint32_t> offsets(h.count);
    for (size_t i = 0; i < h.count; ++i) {
        const Saf6Record r = ParseSaf6Record(&table[i * sizeof(Saf6Record)]);
        SafEntry& e = entries_[i];
        e.directory = (r.name & kSaf6DirectoryBit) != 0;
        // The record's name word holds both the folder mark and the offset into the pool.
        offsets[i] = r.name & ~kSaf6DirectoryBit;
        e.a = r.a;
        e.b = r.b;
        e.c = r.c;
    }
    return BuildNamePool(offsets, pool, h.pool_size);
}

// entries_ must already have a record for each offset. With the pool "ab", NUL, "cd", NUL, offset
// 3 gives "cd" and offset 4 gives "d".
bool CArchive6Base::BuildNamePool(const std::vector<uint32_t>& offsets, const uint8_t* pool, size_t pool_bytes) {
    for (size_t i = 0; i < offsets.size(); ++i) {
        const uint32_t at = offsets[i];
        if (at >= pool_bytes) return false;
        const auto* start = reinterpret_cast<const char*>(pool + at);
        // The search is bounded by the pool's end, so an unterminated last name is refused, not
        // read past.
        const void* nul = std::memchr(start, 0, pool_bytes - at);
        if (!nul) return false;
        entries_[i].name = Cp932ToUtf16(std::string_view(start, static_cast<const char*>(nul) - start));
    }
    return true;
}

}  // namespace nesu
