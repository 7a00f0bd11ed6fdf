/*
 * Serves a folder on disk through the IArchive interface. Open fixes the absolute root folder and
 * must succeed before the other calls are of use. Resolve turns a member name into a disk path
 * below that root. OpenFile opens that path as a member that starts at offset 0, and OpenMapping
 * and OpenCompressed wrap the member it returns, while OpenArchive passes the resolved path to
 * CreateArchive6.
 */
#include "lib/archive/dir_archive.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>

#include "lib/archive/archive_file.h"
#include "lib/archive/compressed_file.h"
#include "lib/archive/mapping_file.h"
#include "lib/file.h"
#include "lib/text.h"

namespace nesu {
namespace {

// stat follows symbolic links, so a link to a folder counts as a folder.
bool IsDirectory(const std::string& native) {
    struct stat st;
    return ::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The entry of folder (ending in '/') whose name equals name without regard
// to ASCII case; the first in byte order when several do.
std::optional<std::string> FindNoCase(const std::string& folder, std::u16string_view name) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) return std::nullopt;
    std::optional<std::string> best;
    while (dirent* d = ::readdir(dir.get())) {
        std::string_view entry(d->d_name);
        if (entry == "." || entry == "..") continue;
        if (!EqualsNoCase(Utf8ToUtf16(entry), name)) continue;
        // readdir gives entries in no fixed order, so keeping the smallest name makes the choice
        // repeatable: with "A.txt" and "a.txt" on disk, "A.TXT" finds "A.txt", as 'A' (0x41) sorts
        // before 'a' (0x61).
        if (!best || entry < *best) best = std::string(entry);
    }
    return best;
}

}  // namespace

bool CDirArchive::Open(std::u16string_view path) {
    std::u16string p(path);
    for (char16_t& c : p)
        if (c == u'\\') c = u'/';
    if (p.empty() || p.find(u'\0') != std::u16string::npos) return false;
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(NativePath(p)), ec);
    if (ec) return false;
    std::string native = absolute.lexically_normal().string();
    // Resolve appends components straight to this string, so the slash must be there: "/data/x"
    // becomes "/data/x/".
    if (native.empty() || native.back() != '/') native += '/';
    if (!IsDirectory(native)) return false;
    // Both forms of the folder are set only after the checks, so a failed Open leaves the earlier
    // ones unchanged.
    native_folder_ = native;
    folder_ = Utf8ToUtf16(native);
    return true;
}

std::optional<std::string> CDirArchive::Resolve(std::u16string_view path) const {
    if (path.empty() || path.find(u'\0') != std::u16string_view::npos) return std::nullopt;
    std::u16string p(path);
    for (char16_t& c : p)
        if (c == u'\\') c = u'/';
    if (p[0] == u'/' || (p.size() >= 2 && p[1] == u':')) return std::nullopt;  // absolute

    std::string current = native_folder_;
    size_t start = 0;
    for (;;) {
        size_t slash = p.find(u'/', start);
        std::u16string_view component =
            std::u16string_view(p).substr(start, slash == std::u16string::npos ? std::u16string::npos : slash - start);
        // Refusing ".." stops a name from stepping up to a parent folder. "a//b" and "a/" give an
        // empty component and end here too.
        if (component.empty() || component == u"..") return std::nullopt;
        std::string exact = current + NativePath(component);
        std::string found;
        struct stat st;
        // The exact spelling is tried first; it wins over other spellings and saves scanning the
        // folder.
        if (::stat(exact.c_str(), &st) == 0) {
            found = exact;
        } else {
            std::optional<std::string> name = FindNoCase(current, component);
            if (!name) return std::nullopt;
            found = current + *name;
        }
        if (slash == std::u16string::npos) return found;
        if (!IsDirectory(found)) return std::nullopt;
        current = found + '/';
        start = slash + 1;
    }
}

HRESULT CDirArchive::QueryInterface(const GUID& iid, void** out) {
    return AnswerInterface(this, iid, out, {&IID_IUnknown, &IID_IArchive});
}

// True for a folder as well, although OpenFile returns null for one.
bool CDirArchive::Exists(std::u16string_view path) { return Resolve(path).has_value(); }

IArchiveFile* CDirArchive::OpenFile(std::u16string_view path) {
    std::optional<std::string> native = Resolve(path);
    if (!native) return nullptr;
    int fd;
    do {
        fd = ::open(native->c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return nullptr;
    struct stat st;
    // open with O_RDONLY also succeeds on a folder, so the type is checked on the open descriptor.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    return new CArchiveFile(std::u16string(path), this, fd, 0, static_cast<uint64_t>(st.st_size));
}

IMappingFile* CDirArchive::OpenMapping(std::u16string_view path) {
    IArchiveFile* member = OpenFile(path);
    if (!member) return nullptr;
    auto* mapping = new CMappingFile(member);
    // The mapping took its own reference in its constructor; this gives up the one from OpenFile.
    member->Release();
    return mapping;
}

IArchive* CDirArchive::OpenArchive(std::u16string_view path) {
    std::optional<std::string> native = Resolve(path);
    if (!native) return nullptr;
    return CreateArchive6(Utf8ToUtf16(*native));
}

IArchive* CDirArchive::Clone() {
    AddRef();
    return this;
}

ICompressedFile* CDirArchive::OpenCompressed(std::u16string_view path) {
    IArchiveFile* member = OpenFile(path);
    if (!member) return nullptr;
    auto* reader = new CFlatFile(member, member->GetSize());
    member->Release();
    return reader;
}

}  // namespace nesu
