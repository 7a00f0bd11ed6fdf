// Arbitrary command lines, response files and Options values. The input
// holds up to three parts separated by NUL bytes: the command line (UTF-8),
// the bytes of the response file, and the Options value of nesu.ini
// (UTF-8). The response file is written to the scratch folder, and "@r" in
// the command line and the Options value stands for "@" and its path.
//
// - The command line as it stands, through CmdLine with its response files:
//   every token at most 255 units, and no token after the first null.
// - Its lines as an argument vector, joined as the program joins its argv
//   and split again: the same arguments come back (cut at 255 units).
// - The command line with the Options value appended, through the program's
//   own ParseProgramPath and ParseCommandLine. A response file that cannot
//   be opened ends the process there after its box; here the box throws, so
//   the run goes on.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/support.h"
#include "lib/cmdline.h"
#include "lib/debug.h"
#include "lib/text.h"
#include "main/command_line.h"
#include "platform/headless/headless_platform.h"
#include "platform/platform.h"
#include "script/state/game_state.h"

namespace {

using namespace nesu;

struct MissingFile {};

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

// The headless platform whose message boxes throw instead of answering.
class ThrowingBoxes : public platform::Dialogs {
public:
    platform::Answer MessageBox(platform::Owner, const platform::MessageBoxParams& box) override {
        if (box.caption != u"Error" || box.text.rfind(u"File not found '", 0) != 0) __builtin_trap();
        throw MissingFile{};
    }
    int RunDialog(platform::Owner, const platform::DialogTemplate&, platform::DialogController&) override {
        return -1;
    }
};

class BoxPlatform : public platform::HeadlessPlatform {
public:
    platform::Dialogs& dialogs() override { return boxes_; }

private:
    ThrowingBoxes boxes_;
};

std::string_view NextField(std::string_view& rest) {
    const size_t nul = rest.find('\0');
    std::string_view field = rest.substr(0, nul);
    rest = nul == std::string_view::npos ? std::string_view{} : rest.substr(nul + 1);
    return field;
}

std::string ResponseFile() { return fuzz::ScratchFolder("nesu_fuzz_cmdline") + "/r"; }

// The text with "@r" standing for the response file's path.
std::u16string WithResponseFile(std::u16string text) {
    const std::u16string path = u"@" + Utf8ToUtf16(ResponseFile());
    for (size_t at = text.find(u"@r"); at != std::u16string::npos; at = text.find(u"@r", at + path.size()))
        text.replace(at, 2, path);
    return text;
}

std::vector<std::u16string> Tokens(std::u16string_view line) {
    std::vector<std::u16string> tokens;
    CmdLine args(line, [](std::u16string_view) { throw MissingFile{}; });
    try {
        while (const char16_t* arg = args.NextArg()) {
            tokens.emplace_back(arg);
            Check(tokens.back().size() < CmdLine::kTokenCapacity);
        }
        Check(args.NextArg() == nullptr);
    } catch (const MissingFile&) {
    }
    return tokens;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetDebugSink([](std::u16string_view) {});
    static BoxPlatform platform;
    platform::SetCurrentPlatform(&platform);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    const std::u16string line = WithResponseFile(Utf8ToUtf16(NextField(rest)));
    const std::string_view response = NextField(rest);
    const std::u16string options = WithResponseFile(Utf8ToUtf16(NextField(rest)));
    if (std::FILE* f = std::fopen(ResponseFile().c_str(), "wb")) {
        std::fwrite(response.data(), 1, response.size(), f);
        std::fclose(f);
    }

    (void)Tokens(line);

    // The lines of the command line as the program's arguments.
    std::vector<std::u16string> args;
    for (size_t start = 0; start <= line.size();) {
        const size_t nl = line.find(u'\n', start);
        const size_t end = nl == std::u16string::npos ? line.size() : nl;
        args.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    const std::u16string joined = JoinCommandLine(u"/prog/nesu", args);
    {
        CmdLine split(joined);
        Check(split.NextToken() == std::u16string_view(u"/prog/nesu"));
        for (const std::u16string& a : args) {
            const char16_t* token = split.NextToken();
            Check(token != nullptr && std::u16string_view(token) == a.substr(0, CmdLine::kTokenCapacity - 1));
        }
        Check(split.NextToken() == nullptr);
    }

    ResetCommandLine();
    DebugOption = 0;
    ConfigData.fullScreen = 1;
    const std::u16string whole = AppendOptions(line, options);
    try {
        ParseProgramPath(whole);
        ParseCommandLine(whole);
    } catch (const MissingFile&) {
    }
    Check(DebugOption >= 0 && DebugOption <= 2 && SoundSwitch >= 0 && SoundSwitch <= 1);
    return 0;
}
