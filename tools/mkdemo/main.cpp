// mkdemo: builds the demo game's data from the sources in demo/.
//
//   mkdemo [--loose] SOURCE OUTPUT
//
// writes OUTPUT/system.saf, script.saf and sound.saf; with --loose also the
// folders OUTPUT/script/data and OUTPUT/script/sound that the program
// reads instead of the two archives in development mode.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "tools/mkdemo/demo_build.h"

// The glyph renderer asks fontconfig for the faces; fontconfig keeps its
// parsed configuration for the life of the process where LeakSanitizer
// cannot see a pointer to it. Leaks of the tool's own still count.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

int main(int argc, char** argv) {
    nesu::mkdemo::BuildOptions options;
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--loose") == 0) {
            options.loose = true;
        } else if (argv[i][0] == '-') {
            std::fprintf(stderr, "mkdemo: unknown option %s\n", argv[i]);
            return 2;
        } else if (positional == 0) {
            options.source = argv[i];
            ++positional;
        } else if (positional == 1) {
            options.output = argv[i];
            ++positional;
        } else {
            positional = 3;
        }
    }
    if (positional != 2) {
        std::fprintf(stderr, "usage: mkdemo [--loose] SOURCE OUTPUT\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    try {
        const nesu::mkdemo::BuildReport r = nesu::mkdemo::BuildDemo(options);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("mkdemo: %d pictures, %d sounds in %.1f s; system.saf %zu, script.saf %zu, sound.saf %zu bytes\n",
                    r.pictures, r.sounds, seconds, r.system_bytes, r.script_bytes, r.sound_bytes);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mkdemo: %s\n", e.what());
        return 1;
    }
    return 0;
}
