// ReadArchiveMember and ReadArchiveText: a whole member, unpacked, in memory.
#include <cstdlib>

#include "lib/archive/archive.h"
#include "lib/combase/com_ptr.h"

namespace nesu {
namespace {

// The member into memory from `allocate` (given the unpacked size); the
// memory that was read into, or null.
void* ReadWith(IArchive* archive, std::u16string_view path, const std::function<void*(size_t)>& allocate,
               uint32_t* size) {
    if (!archive) return nullptr;
    ComPtr<ICompressedFile> file(archive->OpenCompressed(path));
    if (!file) return nullptr;
    const uint64_t n = file->GetSize();
    if (n > kMaxMemberReadSize) return nullptr;
    void* out = allocate(static_cast<size_t>(n));
    if (!out) return nullptr;
    // ReadAll also returns 0 on failure, so an empty member skips it; allocate must still give a
    // non-null pointer for success.
    const uint64_t got = n == 0 ? 0 : file->ReadAll(out);
    // On a short read the allocated memory is not freed here: that is left to whoever supplied
    // allocate, and *size stays unset.
    if (got != n) return nullptr;
    if (size) *size = static_cast<uint32_t>(n);
    return out;
}

// A given buffer must hold the whole member, plus one byte for text. With a null buffer the result
// comes from malloc and the caller frees it.
void* ReadWhole(IArchive* archive, std::u16string_view path, void* buffer, uint32_t* size, bool text) {
    void* owned = nullptr;
    uint32_t n = 0;
    void* out = ReadWith(
        archive, path, [&](size_t bytes) -> void* { return buffer ? buffer : (owned = std::malloc(bytes + 1)); },
        &n);
    if (!out) {
        // Null when the caller's buffer was used, so that buffer is never freed.
        std::free(owned);
        return nullptr;
    }
    // For a 5-byte member the NUL goes to index 5, while the reported size stays 5.
    if (text) static_cast<uint8_t*>(out)[n] = 0;
    if (size) *size = n;
    return out;
}

}  // namespace

void* ReadArchiveMember(IArchive* archive, std::u16string_view path, void* buffer, uint32_t* size) {
    return ReadWhole(archive, path, buffer, size, false);
}

void* ReadArchiveText(IArchive* archive, std::u16string_view path, void* buffer, uint32_t* size) {
    return ReadWhole(archive, path, buffer, size, true);
}

bool ReadArchiveMemberInto(IArchive* archive, std::u16string_view path,
                           const std::function<void*(size_t size)>& allocate, uint32_t* size) {
    return ReadWith(archive, path, allocate, size) != nullptr;
}

}  // namespace nesu
