// safpack: packs a folder into a SAF archive.
//
//   safpack [options] FOLDER OUTPUT
//     --generation 5|6       archive generation (default 6)
//     --pack none|zlib|lzss  how members are packed (default none; lzss
//                            needs generation 6)
//     --store PATTERN        keep files whose name matches stored (repeatable,
//                            e.g. '*.ogg')
//     --scramble             scramble the directory
//     --pad blank|nul        padding of generation-5 names (default blank)
//     --nest PATH=FOLDER     pack FOLDER with the same options and store it as
//                            the member PATH (repeatable)
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "lib/text.h"
#include "tools/safpack/folder_tree.h"
#include "tools/safpack/saf_writer.h"

namespace {

using namespace nesu::safpack;

// Returns 2 for a bad command line, which lets scripts tell it from the 1 that Fail returns when
// the work itself goes wrong.
int Usage() {
    std::fputs(
        "usage: safpack [--generation 5|6] [--pack none|zlib|lzss] [--store PATTERN]...\n"
        "               [--scramble] [--pad blank|nul] [--nest PATH=FOLDER]... FOLDER OUTPUT\n",
        stderr);
    return 2;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "safpack: %s\n", message.c_str());
    return 1;
}

// A nested archive is built wholly in memory by the same two steps as the outer one, so it gets
// the same packing, generation and scrambling. When nothing is returned, error holds the message
// of the step that failed.
std::optional<std::vector<uint8_t>> PackFolder(const std::string& folder, const FolderRules& rules,
                                               const SafOptions& options, std::string* error) {
    std::optional<SafNode> root = ReadFolderTree(folder, rules, error);
    if (!root) return std::nullopt;
    return BuildSafArchive(*root, options, error);
}

}  // namespace

// The whole command line is parsed before a folder is read, so the options apply to each nest
// wherever they stand. The output file is opened only at the very end; an earlier failure leaves
// an existing one untouched.
int main(int argc, char** argv) {
    SafOptions options;
    FolderRules rules;
    std::vector<std::pair<std::string, std::string>> nests;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the next argument and moves i past it, even when it begins with '-'. Null means
        // that the option stood last.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (arg == "--generation") {
            const char* v = value();
            if (!v || (std::strcmp(v, "5") != 0 && std::strcmp(v, "6") != 0)) return Usage();
            options.generation = v[0] - '0';
        } else if (arg == "--pack") {
            const char* v = value();
            if (!v) return Usage();
            std::string kind = v;
            if (kind == "none") {
                rules.pack = false;
            } else if (kind == "zlib") {
                rules.pack = true;
                options.lzss = false;
            } else if (kind == "lzss") {
                rules.pack = true;
                // Whether LZSS suits the generation is not checked here, since --generation may
                // still follow; BuildSafArchive refuses the pair with generation 5.
                options.lzss = true;
            } else {
                return Usage();
            }
        } else if (arg == "--store") {
            const char* v = value();
            if (!v) return Usage();
            rules.store_patterns.emplace_back(v);
        } else if (arg == "--scramble") {
            options.scramble = true;
        } else if (arg == "--pad") {
            const char* v = value();
            if (!v) return Usage();
            if (std::strcmp(v, "blank") == 0) options.gen5_padding = ' ';
            else if (std::strcmp(v, "nul") == 0) options.gen5_padding = '\0';
            else return Usage();
        } else if (arg == "--nest") {
            const char* v = value();
            // Splits at the first '=', so only the folder may contain one: "a.saf=in=x" gives the
            // path "a.saf" and the folder "in=x". Both sides must be non-empty.
            const char* eq = v ? std::strchr(v, '=') : nullptr;
            if (!eq || eq == v || eq[1] == 0) return Usage();
            nests.emplace_back(std::string(v, eq), std::string(eq + 1));
        } else if (!arg.empty() && arg[0] == '-') {
            // A folder whose name begins with '-' has to be given as "./-name".
            return Usage();
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 2) return Usage();

    std::string error;
    std::optional<SafNode> root = ReadFolderTree(positional[0], rules, &error);
    if (!root) return Fail(error);
    // Nests go in as ordered on the command line. A later PATH can share folders made for an
    // earlier one, but cannot lead into a nested archive, which is a file node in this tree.
    for (const auto& [path, folder] : nests) {
        std::optional<std::vector<uint8_t>> inner = PackFolder(folder, rules, options, &error);
        if (!inner) return Fail(error);
        // The empty name is filled in by InsertAt. File defaults to Stored, so the inner archive
        // is not packed a second time.
        if (!InsertAt(*root, nesu::Utf8ToUtf16(path), File(u"", std::move(*inner)), &error)) return Fail(error);
    }
    std::optional<std::vector<uint8_t>> bytes = BuildSafArchive(*root, options, &error);
    if (!bytes) return Fail(error);
    if (!WriteFileBytes(positional[1], *bytes)) return Fail("cannot write " + positional[1]);
    return 0;
}
