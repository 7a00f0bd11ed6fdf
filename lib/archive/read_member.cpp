// ReadArchiveMember and ReadArchiveText: a whole member, unpacked, in memory.
#include <cstdlib>

#include "lib/archive/archive.h"
#include "lib/combase/com_ptr.h"

namespace nesu {
namespace {

// A caller's buffer must hold the unpacked size, plus one byte for text, as its length is not
// passed in. With a null buffer the result comes from malloc and is the caller's to free.
void* ReadWhole(IArchive* archive, std::u16string_view path, void* buffer, uint32_t* size, bool text) {
    if (!archive) return nullptr;
    ComPtr<ICompressedFile> file(archive->OpenCompressed(path));
    if (!file) return nullptr;
    const uint64_t n = file->GetSize();
    if (n > kMaxMemberReadSize) return nullptr;
    void* out = buffer;
    if (!out) {
        // The extra byte holds the text terminator and keeps the request above zero for an empty
        // member.
        out = std::malloc(static_cast<size_t>(n) + 1);
        if (!out) return nullptr;
    }
    const uint64_t got = n == 0 ? 0 : file->ReadAll(out);
    // A partial read counts as failure; a caller's buffer may then hold some of the data.
    if (got != n) {
        if (out != buffer) std::free(out);
        return nullptr;
    }
    if (text) static_cast<uint8_t*>(out)[n] = 0;
    if (size) *size = static_cast<uint32_t>(n);
    return out;
}

}  // namespace

void* ReadArchiveMember(IArchive* archive, std::u16string_view path, void* buffer, uint32_t* size) {
    return ReadWhole(archive, path, buffer, size, false);
}

void* ReadArchiveText(IArchive* archive, std::u16string_view path, void* buffer, uint32_t* size) {
    return ReadWhole(archive, path, buffer, size, true);
}

}  // namespace nesu
