// The program's own place on the disk and the user's folders.
//
// Paths are UTF-16 with '/' separators; folders end with '/'. The program
// path comes from /proc/self/exe, so it names the real executable whatever
// argv[0] says (the shell puts it first when it joins the arguments into
// the command line). File existence is lib/file.h's FileExists.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nesu::platform {

// The running executable's full path, e.g. "/opt/nesu/bin/nesu".
std::u16string ProgramPath();
// Its folder with a closing '/', e.g. "/opt/nesu/bin/".
std::u16string ProgramFolder();

// The user's documents folder with a closing '/': the NESU_DOCUMENTS
// variable when it is set and not empty (tests and scripted runs; a
// relative one counts from the current folder), else the
// XDG documents folder (created when it is missing). nullopt when neither
// is set or the folder cannot be made; callers then keep their files in
// the program folder.
std::optional<std::u16string> DocumentsFolder();

// Creates every missing folder of `path` (mode 0755). True when the whole
// path is a folder afterwards.
bool CreateFolders(std::u16string_view path);

// A relative path (a native one, as the environment gives it) joined to the
// current folder as it is now, so that it keeps naming the same file after
// the program changes its folder; an absolute or empty path stays as it is
// (and so does a relative one when the current folder cannot be told).
std::string AbsolutePath(std::string path);

}  // namespace nesu::platform
