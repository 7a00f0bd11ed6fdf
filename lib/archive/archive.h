// Reading game data: SAF archives, directory archives and their members.
//
// Every picture, script, sound and layout file is read through IArchive:
//
//   ComPtr<IArchive> data(OpenSafArchive(u"/opt/game/script.saf"));
//   // or, while writing a scenario: OpenDirArchive(u"script/data")
//   uint32_t size = 0;
//   void* text = ReadArchiveText(data.get(), u"scenario\\start.txt", nullptr, &size);
//   if (text) { ...size bytes, then a NUL...; free(text); }
//
//   // Streaming (the sound thread): one descriptor per member, own position.
//   ComPtr<IArchiveFile> ogg(data->OpenFile(u"bgm/title.ogg"));
//   ogg->Seek(0, 0); uint64_t got = ogg->Read(buf, 4096);
//
// Paths: '/' and '\' both separate folders; names are compared without
// regard to ASCII case. All objects are COM-style (lib/combase): created with
// one reference for the caller, destroyed by the last Release; a member
// keeps its archive alive. Archive tables are read-only after loading and
// every member has a descriptor of its own, so members of one archive may
// be used from different threads at once (one member by one thread at a
// time). Failures give null, false or -1; nothing here throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/combase/com_base.h"

namespace nesu {

inline constexpr GUID IID_IArchive = {0x3A9C0F10, 0x5B2E, 0x4D61, {0x8E, 0x47, 0x19, 0xA2, 0x6C, 0x05, 0xD3, 0x10}};
inline constexpr GUID IID_IArchiveFile = {0x3A9C0F11, 0x5B2E, 0x4D61, {0x8E, 0x47, 0x19, 0xA2, 0x6C, 0x05, 0xD3, 0x11}};
inline constexpr GUID IID_IMappingFile = {0x3A9C0F12, 0x5B2E, 0x4D61, {0x8E, 0x47, 0x19, 0xA2, 0x6C, 0x05, 0xD3, 0x12}};
inline constexpr GUID IID_ICompressedFile = {
    0x3A9C0F13, 0x5B2E, 0x4D61, {0x8E, 0x47, 0x19, 0xA2, 0x6C, 0x05, 0xD3, 0x13}};

// Seek origins of IArchiveFile::Seek.
inline constexpr int kSeekBegin = 0;
inline constexpr int kSeekCurrent = 1;
inline constexpr int kSeekEnd = 2;

// The largest unpacked member that ReadArchiveMember and ReadArchiveText
// read into memory.
inline constexpr uint64_t kMaxMemberReadSize = uint64_t(256) << 20;

class IArchiveFile;
class IMappingFile;
class ICompressedFile;

// One file of a SAF archive as ListFiles reports it: path from the root
// ("bgm/title.ogg", at most 259 units), stored size and offset of its data
// from the archive's own start.
struct FileEntry {
    std::u16string path;
    uint64_t size = 0;
    uint64_t offset = 0;
};

class IArchive : public IUnknown {
public:
    // Whether the path names a file or a folder.
    virtual bool Exists(std::u16string_view path) = 0;
    // A new member positioned at its first byte; null when absent.
    virtual IArchiveFile* OpenFile(std::u16string_view path) = 0;
    // A memory mapping of the member; null when absent.
    virtual IMappingFile* OpenMapping(std::u16string_view path) = 0;
    // The archive stored as that member; null when absent or unreadable.
    virtual IArchive* OpenArchive(std::u16string_view path) = 0;
    // Every file below the root, depth first in directory order (empty for
    // a directory archive).
    virtual std::vector<FileEntry> ListFiles() = 0;
    // This archive with one more reference.
    virtual IArchive* Clone() = 0;
    // Whether the member is stored packed; false when absent.
    virtual bool IsCompressed(std::u16string_view path) = 0;
    // A reader of the member's unpacked content; null when absent.
    virtual ICompressedFile* OpenCompressed(std::u16string_view path) = 0;

protected:
    ~IArchive() override = default;
};

// A window onto a member's bytes, with its own descriptor and position.
class IArchiveFile : public IUnknown {
public:
    virtual uint64_t GetSize() = 0;
    // New position relative to the member's start, or -1 (position kept).
    // The target must lie inside the member (0 <= target < size):
    //   origin 0: target = offset
    //   origin 1: target = current + offset
    //   origin 2: target = size + offset - 1 (offset 0 is the last byte)
    // The end position (size) is reached only by reading to the end.
    virtual int64_t Seek(int64_t offset, int origin) = 0;
    virtual int64_t Tell() = 0;
    // Reads up to count bytes, never past the member's end; the number read.
    virtual uint64_t Read(void* buffer, uint64_t count) = 0;
    // The same member opened again, at this member's position (at its start
    // when this one stands at the end); null when that fails.
    virtual IArchiveFile* Clone() = 0;
    // The member's own descriptor of the archive file.
    virtual int GetHandle() = 0;
    // The absolute position in the archive file.
    virtual uint64_t GetFilePosition() = 0;
    // Maps bytes of the archive file read-only from an absolute offset that
    // is a multiple of the page size; null on failure. UnmapView takes the
    // same byte count.
    virtual const void* MapView(uint64_t offset, size_t bytes) = 0;
    virtual void UnmapView(const void* view, size_t bytes) = 0;

protected:
    ~IArchiveFile() override = default;
};

// Maps ranges of a member into memory. QueryInterface(IID_IArchiveFile)
// gives the underlying member.
class IMappingFile : public IUnknown {
public:
    virtual uint64_t GetSize() = 0;
    // Maps size bytes from offset (size 0: up to the member's end) and
    // returns their address, valid until the next Map or the mapping's end.
    // Null when the range is empty or not inside the member.
    virtual const void* Map(uint64_t offset, uint32_t size) = 0;
    virtual IMappingFile* Clone() = 0;

protected:
    ~IMappingFile() override = default;
};

// A member's unpacked content in one call. QueryInterface(IID_IArchiveFile)
// gives the underlying member.
class ICompressedFile : public IUnknown {
public:
    // The unpacked size (the stored size for a member that is not packed).
    virtual uint64_t GetSize() = 0;
    // The stored size.
    virtual uint64_t GetPackedSize() = 0;
    // Unpacks into destination (GetSize bytes of room); returns the number
    // of bytes produced, 0 when the packed data cannot be read or decoded.
    virtual uint64_t ReadAll(void* destination) = 0;

protected:
    ~ICompressedFile() override = default;
};

// Opens a SAF archive file of generation 5 or 6 (the generation is byte 1
// of the file). Null when the file cannot be read or is not a valid
// archive; an unknown generation is also reported as an internal assertion.
IArchive* OpenSafArchive(std::u16string_view path);
// Loads a SAF file as the given generation, ignoring its generation byte.
IArchive* CreateArchive5(std::u16string_view path);
IArchive* CreateArchive6(std::u16string_view path);
// A folder as an archive; null when it is not an existing folder.
IArchive* OpenDirArchive(std::u16string_view path);

// Reads a whole member, unpacked, into buffer (which must hold the unpacked
// size) or, when buffer is null, into a malloc'ed buffer that the caller
// frees with free(). *size receives the byte count. Null when the member is
// absent, larger than kMaxMemberReadSize, cannot be allocated, or unpacks to
// another count than its recorded size.
void* ReadArchiveMember(IArchive* archive, std::u16string_view path, void* buffer, uint32_t* size);
// As ReadArchiveMember, with a NUL byte stored after the content (a
// caller's buffer must hold the unpacked size + 1).
void* ReadArchiveText(IArchive* archive, std::u16string_view path, void* buffer, uint32_t* size);
// As ReadArchiveMember, into memory that `allocate` gives for the unpacked
// size once it is known (null: nothing is read). The memory stays the
// caller's whatever the result; true when the whole member was read.
bool ReadArchiveMemberInto(IArchive* archive, std::u16string_view path,
                           const std::function<void*(size_t size)>& allocate, uint32_t* size);

}  // namespace nesu
