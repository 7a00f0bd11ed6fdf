/*
 * Turns a directory on disk into a tree of SafNode in memory and grafts further nodes into such a
 * tree by path. ReadFolderTree checks the starting folder and gives an unnamed root to ReadInto,
 * which recurses, loads whole files and picks the packing of each from the rules. InsertAt walks
 * down a finished tree, and InsertInOrder keeps siblings in the byte order that ReadInto sorts by.
 * That order carries over into the archive, whose records follow the order of children.
 */
#include "tools/safpack/folder_tree.h"

#include <fnmatch.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "lib/text.h"

namespace nesu::safpack {
namespace {

namespace fs = std::filesystem;

// Patterns are tried on the bare file name, without its folders, and ignore case: '*.ogg' also
// keeps TITLE.OGG stored. With no patterns nothing is kept.
bool KeepStored(const std::string& name, const FolderRules& rules) {
    for (const std::string& pattern : rules.store_patterns)
        if (::fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0) return true;
    return false;
}

bool ReadInto(const fs::path& folder, SafNode& into, const FolderRules& rules, int depth, std::string* error) {
    // The top folder has depth 0, so 64 levels below it are read. Links to folders are followed,
    // and this limit also ends a loop of links.
    if (depth > 64) {
        if (error) *error = "folders nested too deep: " + folder.string();
        return false;
    }
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    // The error_code form of increment reports a failure in ec where ++ would throw.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
    if (ec) {
        if (error) *error = "cannot read " + folder.string() + ": " + ec.message();
        return false;
    }
    // Directory iteration has no fixed order; sorting makes the result depend on the names alone.
    std::sort(entries.begin(), entries.end(), [](const fs::directory_entry& a, const fs::directory_entry& b) {
        return a.path().filename().string() < b.path().filename().string();
    });
    for (const fs::directory_entry& e : entries) {
        const std::string name = e.path().filename().string();
        if (e.is_directory(ec)) {
            SafNode sub = Folder(Utf8ToUtf16(name), {});
            if (!ReadInto(e.path(), sub, rules, depth + 1, error)) return false;
            into.children.push_back(std::move(sub));
        } else if (e.is_regular_file(ec)) {
            std::ifstream in(e.path(), std::ios::binary);
            std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // Catches a file that could not be opened: failbit is then set without eofbit.
            if (!in.good() && !in.eof()) {
                if (error) *error = "cannot read " + e.path().string();
                return false;
            }
            const Packing packing = rules.pack && !KeepStored(name, rules) ? Packing::Packed : Packing::Stored;
            into.children.push_back(File(Utf8ToUtf16(name), std::move(data), packing));
        }
    }
    return true;
}

// Inserts node among dir's children in name order, as a folder's own
// entries are.
std::vector<SafNode>::iterator InsertInOrder(SafNode& dir, SafNode node) {
    const std::string key = Utf16ToUtf8(node.name);
    // Stops at the first greater name, so a node with an equal name goes after the existing one.
    // The insertion invalidates iterators into dir.children.
    auto at = std::find_if(dir.children.begin(), dir.children.end(),
                           [&](const SafNode& c) { return Utf16ToUtf8(c.name) > key; });
    return dir.children.insert(at, std::move(node));
}

}  // namespace

std::optional<SafNode> ReadFolderTree(const std::string& native_folder, const FolderRules& rules,
                                      std::string* error) {
    std::error_code ec;
    if (!fs::is_directory(native_folder, ec)) {
        if (error) *error = "not a folder: " + native_folder;
        return std::nullopt;
    }
    SafNode root = Folder(u"", {});
    if (!ReadInto(native_folder, root, rules, 0, error)) return std::nullopt;
    return root;
}

// The node's own name is replaced by the last part of path. Existing names are compared without
// case, so "BGM/a.ogg" lands in a folder "bgm". Folders made before a failure stay in the tree.
bool InsertAt(SafNode& root, std::u16string_view path, SafNode node, std::string* error) {
    SafNode* dir = &root;
    for (;;) {
        const size_t slash = path.find(u'/');
        const std::u16string_view part = path.substr(0, slash);
        auto it = std::find_if(dir->children.begin(), dir->children.end(),
                               [&](const SafNode& c) { return EqualsNoCase(c.name, part); });
        if (slash == std::u16string_view::npos) {
            if (it != dir->children.end() || part.empty()) {
                if (error) *error = "cannot place " + Utf16ToUtf8(path) + ": the name is taken or empty";
                return false;
            }
            node.name = std::u16string(part);
            InsertInOrder(*dir, std::move(node));
            return true;
        }
        if (it == dir->children.end()) {
            it = InsertInOrder(*dir, Folder(std::u16string(part), {}));
        } else if (!it->directory) {
            if (error) *error = Utf16ToUtf8(part) + " is a file, not a folder";
            return false;
        }
        // Stays valid on the next round, because later insertions change only the children of this
        // folder, not the vector that holds it.
        dir = &*it;
        path.remove_prefix(slash + 1);
    }
}

}  // namespace nesu::safpack
