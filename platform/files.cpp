/*
 * Finds the program's and the user's folders through Linux and GLib calls and creates missing
 * ones. Work on the file system is done on native byte strings, and results turn into UTF-16 on
 * the way out. DocumentsFolder and CreateFolders both strip closing slashes before they reach
 * MakeFolders.
 */
#include "platform/files.h"

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "lib/file.h"
#include "lib/text.h"

namespace nesu::platform {

namespace {

std::u16string WithSlash(std::string path) {
    if (path.empty() || path.back() != '/') path += '/';
    return Utf8ToUtf16(path);
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes each prefix that ends before a slash, then the whole path: "/a/b" tries "/a", then "/a/b".
// Starting at 1 skips the root slash.
bool MakeFolders(const std::string& path) {
    if (path.empty()) return false;
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/') continue;
        std::string part = path.substr(0, i);
        if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    // EEXIST is also reported for a plain file of that name, so the end result is checked here.
    return IsFolder(path);
}

}  // namespace

std::u16string ProgramPath() {
    std::string buf(256, '\0');
    for (;;) {
        ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) return {};
        // readlink cuts a long path without an error and adds no terminator, so a completely
        // filled buffer may be incomplete and is doubled for another try.
        if (static_cast<size_t>(n) < buf.size()) {
            buf.resize(static_cast<size_t>(n));
            return Utf8ToUtf16(buf);
        }
        buf.resize(buf.size() * 2);
    }
}

std::u16string ProgramFolder() {
    std::u16string path = ProgramPath();
    size_t slash = path.rfind(u'/');
    // Also taken when ProgramPath failed and returned an empty string.
    if (slash == std::u16string::npos) return u"./";
    return path.substr(0, slash + 1);
}

std::optional<std::u16string> DocumentsFolder() {
    std::string folder;
    if (const char* env = std::getenv("NESU_DOCUMENTS"); env && *env) {
        folder = AbsolutePath(env);
    } else if (const gchar* xdg = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS); xdg && *xdg) {
        folder = xdg;
    } else {
        return std::nullopt;
    }
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (!IsFolder(folder) && !MakeFolders(folder)) return std::nullopt;
    return WithSlash(folder);
}

std::string AbsolutePath(std::string path) {
    if (path.empty() || path.front() == '/') return path;
    std::string folder(PATH_MAX, '\0');
    if (!::getcwd(folder.data(), folder.size())) return path;
    // Drops the zero padding after the path getcwd wrote; otherwise the name would be appended
    // behind it.
    folder.resize(std::char_traits<char>::length(folder.c_str()));
    if (folder.back() != '/') folder += '/';
    return folder + path;
}

bool CreateFolders(std::u16string_view path) {
    std::string native = NativePath(path);
    while (native.size() > 1 && native.back() == '/') native.pop_back();
    return MakeFolders(native);
}

}  // namespace nesu::platform
