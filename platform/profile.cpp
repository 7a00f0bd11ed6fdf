#include "platform/profile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "lib/file.h"
#include "lib/text.h"

namespace nesu::platform {

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string_view Trim(std::u16string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

std::u16string DecodeUtf16(std::string_view bytes, bool big_endian) {
    std::u16string out;
    out.reserve(bytes.size() / 2);
    // An odd byte at the end has no partner and is dropped.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        auto a = static_cast<uint8_t>(bytes[i]);
        auto b = static_cast<uint8_t>(bytes[i + 1]);
        out.push_back(big_endian ? char16_t(a << 8 | b) : char16_t(b << 8 | a));
    }
    return out;
}

std::u16string DecodeText(std::string_view bytes) {
    if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFF && static_cast<uint8_t>(bytes[1]) == 0xFE)
        return DecodeUtf16(bytes.substr(2), false);
    if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFE && static_cast<uint8_t>(bytes[1]) == 0xFF)
        return DecodeUtf16(bytes.substr(2), true);
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    // UTF-8 is tried first because its validity can be checked, and plain ASCII passes as well;
    // bytes that fail are taken as code page 932.
    if (IsValidUtf8(bytes)) return Utf8ToUtf16(bytes);
    return Cp932ToUtf16(bytes);
}

// The section name of a "[name]" line, or nullopt for other lines.
std::optional<std::u16string_view> SectionOf(std::u16string_view line) {
    line = Trim(line);
    if (line.empty() || line.front() != u'[') return std::nullopt;
    line.remove_prefix(1);
    // Text after the bracket is ignored and a missing bracket is tolerated: "[Video] x" and
    // "[Video" both name the section Video.
    size_t close = line.find(u']');
    if (close != std::u16string_view::npos) line = line.substr(0, close);
    return Trim(line);
}

// Splits a "key=value" line; false for lines that hold no key.
bool KeyOf(std::u16string_view line, std::u16string_view& key, std::u16string_view& value) {
    std::u16string_view t = Trim(line);
    if (t.empty() || t.front() == u';' || t.front() == u'[') return false;
    // The first equals sign splits the line, so "a=b=c" gives the key "a" and the value "b=c".
    size_t eq = t.find(u'=');
    if (eq == std::u16string_view::npos) return false;
    key = Trim(t.substr(0, eq));
    value = Trim(t.substr(eq + 1));
    return !key.empty();
}

// A value in one pair of double or single quotes reads without them, as
// the Windows settings calls give it; quotes that do not pair stay.
std::u16string_view Unquoted(std::u16string_view v) {
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

}  // namespace

ProfileFile ProfileFile::FromBytes(std::string_view bytes) {
    ProfileFile f;
    std::u16string text = DecodeText(bytes);
    size_t start = 0;
    bool first_end = true;
    while (start < text.size()) {
        size_t nl = text.find(u'\n', start);
        size_t end = nl == std::u16string::npos ? text.size() : nl;
        size_t line_end = end;
        if (line_end > start && text[line_end - 1] == u'\r') {
            --line_end;
            // The first line end decides the style for the whole file. ToBytes uses it for every
            // line end it writes, which evens out a file with mixed endings.
            if (first_end && nl != std::u16string::npos) f.crlf_ = true;
        }
        if (nl != std::u16string::npos) first_end = false;
        f.lines_.emplace_back(text, start, line_end - start);
        if (nl == std::u16string::npos) {
            // Remembered so that a last line without a line end is written back the same way.
            f.final_newline_ = false;
            break;
        }
        start = nl + 1;
    }
    return f;
}

ProfileFile ProfileFile::Load(std::u16string_view path) {
    auto bytes = ReadWholeFile(path);
    if (!bytes) return ProfileFile();
    return FromBytes(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

std::optional<std::u16string> ProfileFile::Find(std::u16string_view section, std::u16string_view key) const {
    bool in_section = false;
    bool seen_section = false;
    for (const std::u16string& line : lines_) {
        if (auto name = SectionOf(line)) {
            if (seen_section) return std::nullopt;  // only the first matching section counts
            in_section = EqualsNoCase(*name, section);
            seen_section = in_section;
            continue;
        }
        if (!in_section) continue;
        std::u16string_view k, v;
        if (KeyOf(line, k, v) && EqualsNoCase(k, key)) {
            // The first matching key wins. Quotes come off before the cut, so a surrounding pair
            // does not count towards the capacity.
            return std::u16string(Unquoted(v).substr(0, kProfileValueCapacity));
        }
    }
    return std::nullopt;
}

std::u16string ProfileFile::Get(std::u16string_view section, std::u16string_view key,
                                std::u16string_view fallback) const {
    if (auto v = Find(section, key)) return *v;
    // The fallback is cut to the same length as a stored value, but its quotes stay.
    return std::u16string(fallback.substr(0, kProfileValueCapacity));
}

void ProfileFile::Set(std::u16string_view section, std::u16string_view key, std::u16string_view value) {
    // A line break would end the line and start another one in the file.
    value = value.substr(0, value.find_first_of(u"\r\n"));
    size_t section_line = std::u16string::npos;
    // Follows the last key line of the section, so a new key goes before the blank lines or
    // comments that close it. With the lines "[A]", "x=1", "" and "[B]" it ends at 2, and "y=2"
    // lands between "x=1" and the blank line.
    size_t insert_at = std::u16string::npos;
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (auto name = SectionOf(lines_[i])) {
            // Stops at the next header, as Find does, so the line changed here is the one Find
            // reads.
            if (section_line != std::u16string::npos) break;
            if (EqualsNoCase(*name, section)) {
                section_line = i;
                insert_at = i + 1;
            }
            continue;
        }
        if (section_line == std::u16string::npos) continue;
        std::u16string_view k, v;
        if (KeyOf(lines_[i], k, v)) {
            if (EqualsNoCase(k, key)) {
                std::u16string_view t = Trim(lines_[i]);
                // Keeps the spelling of the key in the file, while blanks around the equals sign
                // go. It has to be a copy, since t is a view into the line that is about to be
                // replaced.
                std::u16string original_key(Trim(t.substr(0, t.find(u'='))));
                lines_[i] = original_key + u"=" + std::u16string(value);
                return;
            }
            insert_at = i + 1;
        }
    }
    std::u16string line = std::u16string(key) + u"=" + std::u16string(value);
    if (section_line == std::u16string::npos) {
        lines_.push_back(u"[" + std::u16string(section) + u"]");
        lines_.push_back(line);
    } else {
        lines_.insert(lines_.begin() + static_cast<ptrdiff_t>(insert_at), line);
    }
    // Reached only when a line was added; replacing a value returns earlier and keeps the file's
    // old ending.
    final_newline_ = true;
}

std::string ProfileFile::ToBytes() const {
    std::u16string text;
    const char16_t* eol = crlf_ ? u"\r\n" : u"\n";
    for (size_t i = 0; i < lines_.size(); ++i) {
        text += lines_[i];
        if (i + 1 < lines_.size() || final_newline_) text += eol;
    }
    // A U+FEFF that begins the text is a character of the first line (the
    // mark of the file it came from has gone); written bare it would read
    // as the mark of a UTF-8 file, so it goes behind one.
    if (!text.empty() && text.front() == u'\uFEFF') return "\xEF\xBB\xBF" + Utf16ToUtf8(text);
    return Utf16ToUtf8(text);
}

bool ProfileFile::Save(std::u16string_view path) const { return ReplaceFileAtomically(path, ToBytes()); }

std::u16string ReadProfileString(std::u16string_view section, std::u16string_view key, std::u16string_view fallback,
                                 std::u16string_view path) {
    // The file is read and parsed again on each call; code that needs many values can load one
    // ProfileFile and query that.
    return ProfileFile::Load(path).Get(section, key, fallback);
}

bool WriteProfileString(std::u16string_view section, std::u16string_view key, std::u16string_view value,
                        std::u16string_view path) {
    auto bytes = ReadWholeFile(path);
    // Stays empty when the file does not exist, so the first write creates it.
    ProfileFile f;
    if (bytes) {
        f = ProfileFile::FromBytes(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    } else if (::access(NativePath(path).c_str(), F_OK) == 0) {
        return false;  // there but unreadable: rewriting would lose it
    }
    f.Set(section, key, value);
    return f.Save(path);
}

namespace {

std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

// The file that `path` names once its symbolic links are followed: a link
// is replaced by what it points at (a relative target counts from the
// link's folder), also when that is missing, which the write then creates.
// False (ELOOP) after 40 links.
bool FollowLinks(std::string& path) {
    for (int links = 0; links < 40; ++links) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        std::string target(PATH_MAX, '\0');
        ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0) return false;
        target.resize(static_cast<size_t>(n));
        if (target.empty()) return true;
        path = target.front() == '/' ? target : FolderOf(path) + "/" + target;
    }
    errno = ELOOP;
    return false;
}

// Writes of this process in progress.
std::atomic<int> WritesInProgress{0};

// The temporary files of writes to `target` that ended without renaming
// theirs (the writer was killed): "<name>.tmp<pid>_<n>" beside it, whose
// process is gone, or is this one while no other write of it runs.
void RemoveLeftoverTemporaries(const std::string& target) {
    const std::string folder = FolderOf(target);
    const size_t slash = target.rfind('/');
    const std::string prefix = (slash == std::string::npos ? target : target.substr(slash + 1)) + ".tmp";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const bool alone = WritesInProgress.load() == 1;
    std::vector<std::string> leftovers;
    while (const dirent* e = ::readdir(dir)) {
        std::string_view name = e->d_name;
        if (name.substr(0, prefix.size()) != prefix) continue;
        name.remove_prefix(prefix.size());
        const size_t underscore = name.find('_');
        if (underscore == 0 || underscore == std::string_view::npos || underscore > 9 ||
            underscore + 1 == name.size())
            continue;
        auto digits = [](std::string_view d) {
            return d.find_first_not_of("0123456789") == std::string_view::npos;
        };
        if (!digits(name.substr(0, underscore)) || !digits(name.substr(underscore + 1))) continue;
        const pid_t pid = static_cast<pid_t>(std::stol(std::string(name.substr(0, underscore))));
        const bool gone = pid == ::getpid() ? alone : ::kill(pid, 0) != 0 && errno == ESRCH;
        if (gone) leftovers.push_back(folder + "/" + e->d_name);
    }
    ::closedir(dir);
    for (const std::string& f : leftovers) ::unlink(f.c_str());
}

bool ReplaceFollowedFile(const std::string& target, std::string_view bytes) {
    RemoveLeftoverTemporaries(target);

    // The temporary file gets the old file's permissions, or the usual
    // ones of a new file (0666 less the umask).
    struct stat st {};
    bool existed = ::stat(target.c_str(), &st) == 0;
    static std::atomic<unsigned> counter{0};
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = target + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    UniqueFd file(fd);
    if (existed) ::fchmod(fd, st.st_mode & 07777);
    bool ok = WriteAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    int error = errno;
    if (::close(file.release()) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        errno = error;
        return false;
    }
    int dir = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace

bool ReplaceFileAtomically(std::u16string_view path, std::string_view bytes) {
    std::string target = NativePath(path);
    if (!FollowLinks(target)) return false;
    ++WritesInProgress;
    const bool ok = ReplaceFollowedFile(target, bytes);
    const int error = errno;
    --WritesInProgress;
    errno = error;
    return ok;
}

}  // namespace nesu::platform
