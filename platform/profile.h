// Settings files of the private-profile kind: "[section]" lines followed by
// "key=value" lines.
//
// Reading: section and key names compare without regard to ASCII case; the
// first matching section and the first matching key in it count; names and
// values are trimmed of blanks and tabs; a value enclosed in one pair of
// double or single quotes reads without them (quotes that do not pair
// stay); a value is cut to 255 characters;
// a missing key gives the caller's default, a key that is present with
// nothing after '=' gives the empty text. Lines that are neither a section
// nor a key (comments, blank lines) are ignored, and keys before the first
// section belong to no section.
//
// Files are read as UTF-8; a file with a UTF-16 byte-order mark (either
// order) or one that is not valid UTF-8 (CP932, as copied from Windows)
// reads too. A UTF-8 byte-order mark is skipped.
//
// Writing changes one key and keeps every other line as it was, comments
// and unknown sections included: a present key gets its new value in place,
// a missing key is added after the last key line of its section, a missing
// section is added at the end. The file keeps its line endings (CRLF or LF)
// and is written back as UTF-8 without a byte-order mark, atomically: a
// temporary file beside it is written, synced and renamed over it, so a
// reader sees either the old or the new file, never a part of one. A file
// that is a symbolic link is written through it: the file it points at is
// replaced and the link stays. The temporary files that a killed writer
// left beside the file are removed at the next write.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nesu::platform {

inline constexpr size_t kProfileValueCapacity = 255;

// A settings file in memory, for reading many keys or writing many keys
// with one rewrite.
class ProfileFile {
public:
    // An empty file (nothing read yet).
    ProfileFile() = default;
    // The file's contents; a file that cannot be read gives an empty one.
    static ProfileFile Load(std::u16string_view path);
    // Parses text already in memory (the bytes of a file).
    static ProfileFile FromBytes(std::string_view bytes);

    // The value of the key, trimmed, unquoted and cut to 255 characters;
    // nullopt when the section or the key is missing.
    std::optional<std::u16string> Find(std::u16string_view section, std::u16string_view key) const;
    // Find, or `fallback` when the key is missing.
    std::u16string Get(std::u16string_view section, std::u16string_view key, std::u16string_view fallback) const;

    // Sets the key (see the file comment for where it goes).
    void Set(std::u16string_view section, std::u16string_view key, std::u16string_view value);

    // The file's text as it would be written.
    std::string ToBytes() const;
    // Writes the file atomically; false when it could not be written (the
    // old file is then left as it was, and errno says why).
    bool Save(std::u16string_view path) const;

private:
    std::vector<std::u16string> lines_;  // without line endings
    bool crlf_ = false;
    bool final_newline_ = true;
};

// One key read from the file at `path` (see ProfileFile::Get).
std::u16string ReadProfileString(std::u16string_view section, std::u16string_view key, std::u16string_view fallback,
                                 std::u16string_view path);
// One key written to the file at `path`, which is created when missing.
// False when the file could not be written.
bool WriteProfileString(std::u16string_view section, std::u16string_view key, std::u16string_view value,
                        std::u16string_view path);

// Writes bytes to `path` atomically (temporary file "<name>.tmp<pid>_<n>"
// in the same folder, fsync, rename, fsync of the folder), through its
// symbolic links. Leftover temporary files of `path` whose writer has ended
// are removed first. False, with errno set, when it could not be written.
bool ReplaceFileAtomically(std::u16string_view path, std::string_view bytes);

}  // namespace nesu::platform
