// Building SAF archives in memory (the packer's core, also used by tests to
// make their fixtures).
//
//   using namespace nesu::safpack;
//   SafNode root = Folder(u"", {
//       File(u"config.xml", Bytes("<a/>"), Packing::Packed),
//       Folder(u"bgm", {File(u"title.ogg", ogg_bytes)}),
//   });
//   SafOptions options;              // generation 6, zlib, not scrambled
//   std::string error;
//   auto bytes = BuildSafArchive(root, options, &error);
//
// Records are laid out breadth first, so every folder's children are
// consecutive records in the order given; member data follow the tables,
// each from a sector boundary.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nesu::safpack {

enum class Packing {
    Stored,  // as it is (an empty file is always stored)
    Packed,  // zlib, or LZSS in a generation-6 archive with lzss set
};

struct SafNode {
    std::u16string name;
    bool directory = false;
    std::vector<uint8_t> data;  // file content
    Packing packing = Packing::Stored;
    std::vector<SafNode> children;  // folder content, in record order

    // Fixture hooks: the member's stored bytes and unpacked size written as
    // given instead of packing data.
    std::optional<std::vector<uint8_t>> raw_stored;
    uint32_t raw_unpacked_size = 0;
};

struct SafOptions {
    int generation = 6;            // 5 or 6
    bool scramble = false;         // flags bit 0
    bool lzss = false;             // generation 6: packed members are LZSS (flags bit 1)
    char gen5_padding = ' ';       // ' ' or '\0' after generation-5 names
    int zlib_level = 9;
};

SafNode File(std::u16string name, std::vector<uint8_t> data, Packing packing = Packing::Stored);
SafNode Folder(std::u16string name, std::vector<SafNode> children);
std::vector<uint8_t> Bytes(std::string_view text);

// The archive's bytes; nothing (and a message in *error) when a name or
// size does not fit the format.
std::optional<std::vector<uint8_t>> BuildSafArchive(const SafNode& root, const SafOptions& options,
                                                    std::string* error);

// A zlib stream (RFC 1950) of data.
std::vector<uint8_t> DeflateBytes(const std::vector<uint8_t>& data, int level = 9);

// Writes bytes to a file; false on failure.
bool WriteFileBytes(const std::string& native_path, const std::vector<uint8_t>& bytes);

}  // namespace nesu::safpack
