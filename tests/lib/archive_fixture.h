// Archive fixtures made by the packer's writer in a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "lib/archive/archive.h"
#include "lib/combase/com_ptr.h"
#include "lib/file.h"
#include "tests/support/temp_folder.h"
#include "tools/safpack/lzss_encoder.h"
#include "tools/safpack/saf_writer.h"

namespace nesu::test {

using safpack::Bytes;
using safpack::File;
using safpack::Folder;
using safpack::Packing;
using safpack::SafNode;
using safpack::SafOptions;

// With the defaults, Gen(6) asks for generation 6 with neither LZSS nor scrambling. Fields not set
// here keep the defaults of SafOptions.
inline SafOptions Gen(int generation, bool lzss = false, bool scramble = false) {
    SafOptions o;
    o.generation = generation;
    o.lzss = lzss;
    o.scramble = scramble;
    return o;
}

inline std::vector<uint8_t> BuildBytes(const SafNode& root, const SafOptions& options) {
    std::string error;
    auto bytes = safpack::BuildSafArchive(root, options, &error);
    // A failed build is reported with the writer's own text but does not stop the test. The caller
    // then gets an empty vector instead of an access to an empty optional.
    EXPECT_TRUE(bytes.has_value()) << error;
    return bytes.value_or(std::vector<uint8_t>{});
}

// Writes the archive as name in folder and returns its path.
inline std::u16string WriteSaf(const TempFolder& folder, const std::string& name, const SafNode& root,
                               const SafOptions& options) {
    folder.Write(name, BuildBytes(root, options));
    return folder.U16(name);
}

// Reproducible bytes: random (incompressible) or text-like (compressible).
inline std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
    // The output of mt19937 is fixed by the C++ standard, so a seed gives the same bytes on every
    // platform. The cast keeps the low 8 bits.
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = static_cast<uint8_t>(rng());
    return v;
}
inline std::vector<uint8_t> TextBytes(size_t n, uint32_t seed) {
    static const char* const kWords[] = {"the ", "garden ", "rain ", "said ", "\x82\xa0", "\r\n", "night ", "a "};
    std::mt19937 rng(seed);
    std::vector<uint8_t> v;
    while (v.size() < n) {
        // The 8 must match the number of entries in kWords, or the index leaves the table or
        // misses words.
        const char* w = kWords[rng() % 8];
        v.insert(v.end(), w, w + std::char_traits<char>::length(w));
    }
    // The last word may overshoot: for n = 5, a first "garden " gives 7 bytes and is cut to 5.
    v.resize(n);
    return v;
}

// A whole member through ReadArchiveMember, or nothing.
inline std::optional<std::vector<uint8_t>> ReadMember(IArchive* archive, std::u16string_view path) {
    uint32_t size = 0;
    void* p = ReadArchiveMember(archive, path, nullptr, &size);
    if (!p) return std::nullopt;
    // The bytes are copied out before the buffer is freed. The buffer belongs to the caller and
    // goes back through std::free, not delete.
    std::vector<uint8_t> v(static_cast<uint8_t*>(p), static_cast<uint8_t*>(p) + size);
    std::free(p);
    return v;
}

}  // namespace nesu::test
