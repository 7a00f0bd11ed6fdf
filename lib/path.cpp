/*
 * Cuts a path into drive, folder, name and extension by shrinking one view from the front and then
 * the back, and joins parts into a path again. ReplacePathParts runs both halves, choosing for
 * each part the caller's text or the path's own, and copies the result into a fixed buffer.
 */
#include "lib/path.h"

#include "lib/text.h"

namespace nesu {
namespace {

constexpr size_t kPartCapacity = 255;

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

std::u16string Cut(std::u16string_view s, size_t n) { return std::u16string(s.substr(0, n)); }

}  // namespace

PathParts SplitPath(std::u16string_view path) {
    PathParts parts;
    if (path.size() >= 2 && path[1] == u':') {
        parts.drive = Cut(path, 2);
        path.remove_prefix(2);
    }
    size_t last_sep = std::u16string_view::npos;
    for (size_t i = 0; i < path.size(); ++i)
        if (IsSeparator(path[i])) last_sep = i;
    if (last_sep != std::u16string_view::npos) {
        parts.dir = Cut(path.substr(0, last_sep + 1), kPartCapacity);
        path.remove_prefix(last_sep + 1);
    }
    // The folder is already gone here, so a dot in a folder name starts no extension: "a.b/c" has
    // none. The last dot counts: "x.tar.gz" gives "x.tar" and ".gz".
    size_t dot = path.rfind(u'.');
    if (dot != std::u16string_view::npos) {
        parts.ext = Cut(path.substr(dot), kPartCapacity);
        path = path.substr(0, dot);
    }
    parts.name = Cut(path, kPartCapacity);
    return parts;
}

std::u16string MakePath(std::u16string_view drive, std::u16string_view dir, std::u16string_view name,
                        std::u16string_view ext) {
    std::u16string out;
    if (!drive.empty()) {
        // Just the first unit is used, so "C" and "C:" both give "C:".
        out.push_back(drive[0]);
        out.push_back(u':');
    }
    if (!dir.empty()) {
        out.append(dir);
        if (!IsSeparator(dir.back())) out.push_back(u'/');
    }
    out.append(name);
    if (!ext.empty()) {
        if (ext[0] != u'.') out.push_back(u'.');
        out.append(ext);
    }
    return out;
}

bool ReplacePathParts(char16_t* out, const char16_t* path, const char16_t* drive, const char16_t* dir,
                      const char16_t* name, const char16_t* ext) {
    if (!out) return false;
    PathParts p = SplitPath(path ? std::u16string_view(path, StrLen16(path)) : std::u16string_view());
    auto pick = [](const char16_t* given, const std::u16string& own) {
        return given ? std::u16string_view(given, StrLen16(given)) : std::u16string_view(own);
    };
    std::u16string result = MakePath(pick(drive, p.drive), pick(dir, p.dir), pick(name, p.name), pick(ext, p.ext));
    CopyString(out, kMaxPath, result);
    // 259 units still fit with the terminator; 260 do not.
    return result.size() < kMaxPath;
}

std::u16string BareName(std::u16string_view path) { return SplitPath(path).name; }

}  // namespace nesu
