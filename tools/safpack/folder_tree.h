// Reading a folder on disk into the tree that BuildSafArchive packs.
#pragma once

#include <string>
#include <vector>

#include "tools/safpack/saf_writer.h"

namespace nesu::safpack {

struct FolderRules {
    bool pack = false;                       // pack members (zlib or LZSS)
    std::vector<std::string> store_patterns;  // shell patterns of file names kept stored
};

// The folder's files and subfolders, sorted by name (byte order of their
// UTF-8 names). Nothing, with a message, when the folder cannot be read.
std::optional<SafNode> ReadFolderTree(const std::string& native_folder, const FolderRules& rules,
                                      std::string* error);

// Puts node into root at a path of folders separated by '/', in name order
// (folders are made as needed); false when an entry of that name is already there.
bool InsertAt(SafNode& root, std::u16string_view path, SafNode node, std::string* error);

}  // namespace nesu::safpack
