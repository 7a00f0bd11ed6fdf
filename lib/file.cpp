/*
 * Opens, reads, writes and seeks files through POSIX descriptors, taking UTF-16 paths that are
 * converted to UTF-8. Failures come back as null, -1, false or an empty optional, never as an
 * exception of its own. The readers that take a path share OpenForRead, and the transfer loops
 * retry after EINTR and carry on after short transfers.
 */
#include "lib/file.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "lib/text.h"

namespace nesu {

std::string NativePath(std::u16string_view path) { return Utf16ToUtf8(path); }

// Closes the held descriptor first, so fd must not be the one already held. A negative value means
// empty.
void UniqueFd::reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

namespace {

int OpenForRead(std::u16string_view path) {
    std::string native = NativePath(path);
    if (native.empty()) return -1;
    int fd;
    do {
        fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    struct stat st;
    // Opening a directory read-only succeeds on POSIX, so directories have to be turned away here.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Succeeds only when all size bytes arrive; an earlier end of file is a failure and leaves data
// partly filled.
bool ReadFully(int fd, void* data, size_t size) {
    auto* p = static_cast<char*>(data);
    while (size > 0) {
        ssize_t n = ::read(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

// With a null buffer the result is a malloc block that the caller must free; otherwise the file
// must fit in capacity. *size is written only on success.
void* LoadFile(std::u16string_view path, void* buffer, uint32_t capacity, uint32_t* size) {
    UniqueFd fd(OpenForRead(path));
    if (!fd.valid()) return nullptr;
    struct stat st;
    if (::fstat(fd.get(), &st) != 0 || st.st_size < 0 || static_cast<uint64_t>(st.st_size) > UINT32_MAX)
        return nullptr;
    auto bytes = static_cast<uint32_t>(st.st_size);
    void* out = buffer;
    if (buffer) {
        if (bytes > capacity) return nullptr;
    } else {
        // malloc(0) may return null, which would make an empty file look like a failure.
        out = std::malloc(bytes ? bytes : 1);
        if (!out) return nullptr;
    }
    if (!ReadFully(fd.get(), out, bytes)) {
        if (!buffer) std::free(out);
        return nullptr;
    }
    if (size) *size = bytes;
    return out;
}

// Reads to the end instead of relying on a reported size. An empty file gives an empty vector,
// while a read error discards what was gathered.
std::optional<std::vector<uint8_t>> ReadWholeFile(std::u16string_view path) {
    UniqueFd fd(OpenForRead(path));
    if (!fd.valid()) return std::nullopt;
    std::vector<uint8_t> data;
    uint8_t chunk[65536];
    for (;;) {
        ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        data.insert(data.end(), chunk, chunk + n);
    }
    return data;
}

int64_t SetFilePointer64(int fd, int64_t offset, int origin) {
    int whence = origin == kFileBegin ? SEEK_SET : origin == kFileCurrent ? SEEK_CUR : origin == kFileEnd ? SEEK_END : -1;
    // An unknown origin fails here, before lseek can move the position.
    if (whence < 0) return -1;
    off_t r = ::lseek(fd, static_cast<off_t>(offset), whence);
    return r < 0 ? -1 : static_cast<int64_t>(r);
}

int CreateFileForWrite(std::u16string_view path) {
    std::string native = NativePath(path);
    if (native.empty()) return -1;
    int fd;
    do {
        // An existing file is emptied as soon as it is opened. The caller owns the returned
        // descriptor.
        fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// True only for something that can be opened for reading, so a directory or an unreadable file
// counts as absent.
bool FileExists(std::u16string_view path) {
    int fd = OpenForRead(path);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

bool WriteAll(int fd, const void* data, size_t size) {
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// pread leaves the descriptor's file position alone. If 100 bytes are wanted at 2048 and 60
// arrive, the next pass asks for 40 at 2108.
bool ReadAt(int fd, void* data, size_t size, int64_t offset) {
    auto* p = static_cast<char*>(data);
    while (size > 0) {
        ssize_t n = ::pread(fd, p, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

}  // namespace nesu
