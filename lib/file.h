// Whole-file reading, 64-bit positioning and file creation.
//
// Paths are UTF-16 inside the program and UTF-8 on the disk.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nesu {

// The disk form of a path.
std::string NativePath(std::u16string_view path);

// Reads a whole file. With a buffer, the file must fit in `capacity` bytes;
// without one (buffer null), a buffer of the file's size is malloc'ed and the
// caller frees it with free(). Returns the buffer, or null when the file
// cannot be opened, does not fit, is 4 GiB or larger, or reads short. The
// byte count goes to *size when size is not null.
void* LoadFile(std::u16string_view path, void* buffer, uint32_t capacity, uint32_t* size);

// The whole file as bytes; nullopt when it cannot be read.
std::optional<std::vector<uint8_t>> ReadWholeFile(std::u16string_view path);

// Moves a descriptor's position: origin 0 from the start, 1 from the
// current position, 2 from the end. The new position, or -1.
inline constexpr int kFileBegin = 0;
inline constexpr int kFileCurrent = 1;
inline constexpr int kFileEnd = 2;
int64_t SetFilePointer64(int fd, int64_t offset, int origin);

// Creates (or truncates) a file for writing; the descriptor, or -1.
int CreateFileForWrite(std::u16string_view path);

// Whether the file can be opened for reading.
bool FileExists(std::u16string_view path);

// Closes a descriptor when it goes out of scope.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& o) noexcept : fd_(o.release()) {}
    UniqueFd& operator=(UniqueFd&& o) noexcept {
        if (this != &o) reset(o.release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() {
        int f = fd_;
        fd_ = -1;
        return f;
    }
    void reset(int fd = -1);

private:
    int fd_ = -1;
};

// Writes all of data; false on any failure.
bool WriteAll(int fd, const void* data, size_t size);
// Reads exactly size bytes at offset; false when fewer arrive.
bool ReadAt(int fd, void* data, size_t size, int64_t offset);

}  // namespace nesu
