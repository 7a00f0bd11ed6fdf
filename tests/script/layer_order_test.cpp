// The folders of script/ stand in the order script/CMakeLists.txt builds
// them (NESU_SCRIPT_LAYERS), and each includes only its own folder and the
// folders before it. Every library has the project root as its include
// folder, so a header-only include that runs upward would still compile:
// this reads every `#include "script/<folder>/..."` instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/temp_folder.h"

namespace nesu::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> BuiltOrder() {
    std::vector<std::string> order;
    std::istringstream in(NESU_SCRIPT_LAYERS);
    for (std::string folder; in >> folder;) order.push_back(folder);
    return order;
}

// An `#include "script/<folder>/..."` (or with angle brackets, blanks
// allowed around the `#`): the path named and its folder under script/.
struct ScriptInclude {
    std::string path;
    std::string folder;
};
std::optional<ScriptInclude> ReadScriptInclude(std::string_view line) {
    auto skip_blanks = [&line] {
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    };
    auto take = [&line](std::string_view word) {
        if (!line.starts_with(word)) return false;
        line.remove_prefix(word.size());
        return true;
    };
    skip_blanks();
    if (!take("#")) return std::nullopt;
    skip_blanks();
    if (!take("include")) return std::nullopt;
    skip_blanks();
    if (line.empty() || (line.front() != '"' && line.front() != '<')) return std::nullopt;
    const char close = line.front() == '"' ? '"' : '>';
    line.remove_prefix(1);
    const size_t end = line.find(close);
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view path = line.substr(0, end);
    if (!path.starts_with("script/")) return std::nullopt;
    const size_t slash = path.find('/', 7);
    if (slash == std::string_view::npos || slash == 7) return std::nullopt;
    return ScriptInclude{std::string(path), std::string(path.substr(7, slash - 7))};
}

// What breaks the order in the tree under root, sorted, one line each:
// a file directly in script/ other than its CMakeLists.txt, a folder the
// order does not name, and every include of a folder the order does not
// name or of one after the including file's own ("path:line: ...").
std::vector<std::string> OrderFaults(const fs::path& root, const std::vector<std::string>& order) {
    auto rank = [&](const std::string& folder) {
        const auto at = std::find(order.begin(), order.end(), folder);
        return at == order.end() ? -1 : static_cast<int>(at - order.begin());
    };
    std::vector<std::string> faults;
    const fs::path script = root / "script";
    for (const fs::directory_entry& entry : fs::directory_iterator(script)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory()) {
            if (rank(name) < 0) faults.push_back("script/" + name + "/: a folder that the order does not name");
        } else if (name != "CMakeLists.txt") {
            faults.push_back("script/" + name + ": a file outside the folders");
        }
    }
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(script)) {
        if (!entry.is_regular_file()) continue;
        const fs::path relative = entry.path().lexically_relative(root);
        const auto part = std::next(relative.begin());  // the folder under script/
        if (std::next(part) == relative.end()) continue;  // a loose file, named above
        const std::string own = part->string();
        std::ifstream in(entry.path());
        int number = 0;
        for (std::string line; std::getline(in, line);) {
            ++number;
            const std::optional<ScriptInclude> include = ReadScriptInclude(line);
            if (!include) continue;
            const std::string where = relative.generic_string() + ":" + std::to_string(number) + ": " +
                                      include->path;
            const std::string& target = include->folder;
            if (rank(target) < 0)
                faults.push_back(where + " is in a folder that the order does not name");
            else if (rank(own) >= 0 && rank(target) > rank(own))
                faults.push_back(where + " runs upward: script/" + target + "/ stands above script/" + own + "/");
        }
    }
    std::sort(faults.begin(), faults.end());
    return faults;
}

std::string Lines(const std::vector<std::string>& faults) {
    std::string text;
    for (const std::string& f : faults) text += f + "\n";
    return text;
}

TEST(LayerOrder, TheGameLayerIncludesOnlyTheFoldersBelowEachFolder) {
    const std::vector<std::string> order = BuiltOrder();
    ASSERT_GE(order.size(), 2u);
    const std::vector<std::string> faults = OrderFaults(NESU_SOURCE_ROOT, order);
    EXPECT_TRUE(faults.empty()) << Lines(faults);
}

// Small trees with the order {low, high}: each fault is named by its file
// and line, and what keeps the order passes.
TEST(LayerOrder, EachFaultIsNamedByItsFileAndLine) {
    struct File {
        std::string path;
        std::string text;
    };
    const struct {
        const char* what;
        std::vector<File> files;
        std::vector<std::string> faults;
    } cases[] = {
        {"an include of the folder above",
         {{"script/low/a.cpp", "#include \"script/low/a.h\"\n\n#include \"script/high/b.h\"\n"}},
         {"script/low/a.cpp:3: script/high/b.h runs upward: script/high/ stands above script/low/"}},
        {"an include with blanks and angle brackets, in a deeper folder",
         {{"script/low/part/a.h", "#pragma once\n  #  include <script/high/b.h>\n"}},
         {"script/low/part/a.h:2: script/high/b.h runs upward: script/high/ stands above script/low/"}},
        {"the own folder, the folder below, the layers below the game and comments",
         {{"script/high/b.cpp",
           "#include \"script/high/b.h\"\n#include \"script/low/a.h\"\n#include \"lib/text.h\"\n"
           "// #include \"script/high/c.h\"\n"},
          {"script/low/a.h", "// see script/high/b.h\n#include \"sound/volume.h\"\n"},
          {"script/CMakeLists.txt", "add_subdirectory(low)\n"}},
         {}},
        {"a folder that the order does not name, and an include of it",
         {{"script/odd/c.h", "#pragma once\n"}, {"script/high/b.cpp", "#include \"script/odd/c.h\"\n"}},
         {"script/high/b.cpp:1: script/odd/c.h is in a folder that the order does not name",
          "script/odd/: a folder that the order does not name"}},
        {"a file directly in script/",
         {{"script/loose.cpp", "#include \"script/high/b.h\"\n"}, {"script/low/a.h", ""}},
         {"script/loose.cpp: a file outside the folders"}},
    };
    for (const auto& c : cases) {
        TempFolder tree;
        for (const File& f : c.files) tree.Write(f.path, f.text);
        EXPECT_EQ(Lines(OrderFaults(tree.path(), {"low", "high"})), Lines(c.faults)) << c.what;
    }
}

}  // namespace
}  // namespace nesu::test
