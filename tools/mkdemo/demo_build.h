// Building the demo's data: the three archives the program reads
// (system.saf, script.saf, sound.saf) and, on request, the loose folders
// of development mode (script/data, script/sound) beside them.
#pragma once

#include <string>

namespace nesu::mkdemo {

struct BuildOptions {
    std::string source;  // the demo/ folder
    std::string output;  // where the archives go
    bool loose = false;  // also write script/data and script/sound
};

struct BuildReport {
    int pictures = 0;
    int sounds = 0;
    size_t system_bytes = 0, script_bytes = 0, sound_bytes = 0;
};

// Throws std::runtime_error with a message naming the file and line at fault.
BuildReport BuildDemo(const BuildOptions& options);

}  // namespace nesu::mkdemo
