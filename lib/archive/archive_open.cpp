// Opening archives: SAF files by their generation byte, and folders.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "lib/archive/archive.h"
#include "lib/archive/dir_archive.h"
#include "lib/archive/saf_archive.h"
#include "lib/debug.h"
#include "lib/file.h"
#include "lib/report_sites.h"

namespace nesu {
namespace {

// A new archive starts with a count of 1. A failed Load drops that reference through Release,
// which destroys the object; on success the reference passes to the caller.
template <class Archive>
IArchive* CreateArchive(std::u16string_view path) {
    auto* archive = new Archive;
    if (!archive->Load(path, 0)) {
        archive->Release();
        return nullptr;
    }
    return archive;
}

}  // namespace

IArchive* CreateArchive5(std::u16string_view path) { return CreateArchive<CArchive5>(path); }
IArchive* CreateArchive6(std::u16string_view path) { return CreateArchive<CArchive6>(path); }

IArchive* OpenSafArchive(std::u16string_view path) {
    std::string native = NativePath(path);
    // An embedded NUL would end the path early at c_str(), so open would reach a different file
    // from the one named.
    if (native.empty() || native.find('\0') != std::string::npos) return nullptr;
    int raw;
    do {
        raw = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
    } while (raw < 0 && errno == EINTR);
    UniqueFd fd(raw);
    if (!fd.valid()) return nullptr;
    struct stat st;
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;  // a folder is no archive file
    uint8_t head[2] = {0, 0};
    const bool have = ReadAt(fd.get(), head, sizeof head, 0);
    // The descriptor serves only to read the generation; Load gets the path instead.
    fd.reset();
    // Byte 1 follows the flags byte. A failed read counts as generation 0, which matches neither
    // case and ends in the assertion and null.
    const uint8_t generation = have ? head[1] : 0;
    if (generation == 5) return CreateArchive5(path);
    if (generation == 6) return CreateArchive6(path);
    NESU_ASSERT_SITE(false, u"未対応のSAF形式", sites::kSafUnknownGeneration);
    return nullptr;
}

IArchive* OpenDirArchive(std::u16string_view path) {
    auto* archive = new CDirArchive;
    if (!archive->Open(path)) {
        archive->Release();
        return nullptr;
    }
    return archive;
}

}  // namespace nesu
