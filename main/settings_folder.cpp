#include "main/settings_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "lib/file.h"
#include "lib/format.h"
#include "main/command_line.h"
#include "main/shell_box.h"
#include "platform/files.h"

namespace nesu {

std::u16string SettingsFolder;
std::u16string SettingsFile;

void ResetSettingsFolder() {
    SettingsFolder.clear();
    SettingsFile.clear();
}

void FindSettingsFolder() {
    if (std::optional<std::u16string> documents = platform::DocumentsFolder()) {
        SettingsFolder = *documents + std::u16string(kSettingsSubfolder);
    } else {
        SettingsFolder = AppFolder;
    }
    EnsureDirectory(SettingsFolder);
    SettingsFile = SettingsFolder + std::u16string(kSettingsFileName);
}

bool CreateFolderPath(std::u16string_view path) {
    std::string native = NativePath(path);
    // From the first separator that follows a name on; the root needs
    // nothing, and a doubled separator ends nothing.
    for (size_t i = 1; i < native.size(); ++i) {
        if (native[i] != '/' || native[i - 1] == '/') continue;
        std::string part = native.substr(0, i);
        struct stat st {};
        if (::stat(part.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) return false;  // a file stands where the folder goes
            continue;
        }
        if (errno != ENOENT) return false;
        if (::mkdir(part.c_str(), 0755) != 0) {
            // Another process may have made it meanwhile.
            if (errno != EEXIST || ::stat(part.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
        }
    }
    return true;
}

void ShowInvalidDirectory(std::u16string_view path) {
    ShowExclamationBox(u"エラー", Format(u"Error: 無効なディレクトリ名です。(%s)", path));
}

void EnsureDirectory(std::u16string_view path) {
    if (CreateFolderPath(path)) return;
    ShowInvalidDirectory(path);
    std::exit(1);
}

}  // namespace nesu
