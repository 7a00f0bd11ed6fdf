// Splitting and rebuilding paths. Both '/' and '\' separate folders.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace nesu {

inline constexpr size_t kMaxPath = 260;

struct PathParts {
    std::u16string drive;  // "X:" or empty (at most 2 units)
    std::u16string dir;    // up to and including the last separator (at most 255)
    std::u16string name;   // up to the last '.' after dir (at most 255)
    std::u16string ext;    // from the last '.' on (at most 255)
};

PathParts SplitPath(std::u16string_view path);
// Joins parts: a drive letter gets ':', a folder without a closing
// separator gets '/', an extension without '.' gets one.
std::u16string MakePath(std::u16string_view drive, std::u16string_view dir, std::u16string_view name,
                        std::u16string_view ext);

// Splits path and rebuilds it into out (kMaxPath units with the
// terminator), each part replaced by the matching argument when that is not
// null; an empty argument drops the part. Returns false when the result had
// to be cut to fit.
bool ReplacePathParts(char16_t* out, const char16_t* path, const char16_t* drive, const char16_t* dir,
                      const char16_t* name, const char16_t* ext);

// The bare name of a path: drive, folders and extension dropped.
std::u16string BareName(std::u16string_view path);

}  // namespace nesu
