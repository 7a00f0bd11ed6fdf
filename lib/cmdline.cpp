#include "lib/cmdline.h"

#include <cstdlib>

#include "lib/debug.h"
#include "lib/file.h"
#include "lib/format.h"
#include "lib/text.h"

namespace nesu {
CmdLine::CmdLine(std::u16string_view command_line, MissingFileHandler on_missing_file)
    : line_(command_line), on_missing_file_(std::move(on_missing_file)) {}

CmdLine::~CmdLine() = default;

void CmdLine::Put(char16_t c) {
    if (length_ < kTokenCapacity - 1) buffer_[length_++] = c;
}

const char16_t* CmdLine::NextArg() {
    for (;;) {
        if (state_ == 0) return nullptr;
        if (state_ == 2) {
            if (const char16_t* token = ReadFileToken()) return token;
            file_.clear();
            file_cursor_ = 0;
            state_ = 1;
            continue;
        }
        const char16_t* token = NextToken();
        if (!token) return nullptr;
        if (token[0] != u'@') return token;
        std::u16string name(token + 1);
        auto data = ReadWholeFile(name);
        if (!data) {
            char16_t text[256];
            FormatString(text, 256, u"File not found '%s'", name);
            if (on_missing_file_) on_missing_file_(text);
            else DebugPrintf(u"%s\n", std::u16string_view(text));
            std::exit(1);
        }
        // Text mode: CR LF reads as LF.
        std::u16string text = Cp932ToUtf16(std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
        file_.clear();
        file_.reserve(text.size());
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
            file_.push_back(text[i]);
        }
        file_cursor_ = 0;
        state_ = 2;
    }
}

namespace {

// Stands for the end of the text: no UTF-16 unit has this value, so every
// unit of an argument (U+FFFF too) is read as itself.
constexpr char32_t kEnd = 0x10000;

// Reads one token of text from position i on, by the token rules; a
// response file also ends tokens and quoted runs at a line feed and takes
// CR as a blank. Returns false when only blanks were left. *hit_end tells
// whether the end of the text ended the token.
template <class Put>
bool ScanToken(std::u16string_view text, size_t& i, bool response_file, Put put, bool* hit_end) {
    auto at = [&](size_t k) -> char32_t {
        if (k >= text.size()) return kEnd;
        // On the command line a NUL ends the text as the terminator would.
        if (!response_file && text[k] == 0) return kEnd;
        return text[k];
    };
    auto separates = [&](char32_t c) {
        return c == u' ' || c == u'\t' || (response_file && (c == u'\r' || c == u'\n'));
    };
    while (separates(at(i))) ++i;
    *hit_end = at(i) == kEnd;
    if (*hit_end) return false;
    for (;;) {
        const char32_t c = at(i);
        if (c == kEnd) {
            *hit_end = true;
            return true;
        }
        if (separates(c)) {
            ++i;
            return true;
        }
        if (c == u'"') {
            ++i;
            while (at(i) != kEnd && at(i) != u'"' && !(response_file && at(i) == u'\n')) put(text[i++]);
            if (at(i) == u'"') ++i;
            continue;
        }
        if (c == u'\\' && at(i + 1) == u'"') {
            put(u'"');
            i += 2;
            continue;
        }
        put(text[i]);
        ++i;
    }
}

}  // namespace

const char16_t* CmdLine::NextToken() {
    length_ = 0;
    bool hit_end = false;
    bool got = ScanToken(line_, cursor_, false, [this](char16_t c) { Put(c); }, &hit_end);
    if (hit_end) state_ = 0;
    if (!got) return nullptr;
    buffer_[length_] = 0;
    return buffer_;
}

const char16_t* CmdLine::ReadFileToken() {
    length_ = 0;
    bool hit_end = false;
    if (!ScanToken(file_, file_cursor_, true, [this](char16_t c) { Put(c); }, &hit_end)) return nullptr;
    buffer_[length_] = 0;
    return buffer_;
}

std::u16string QuoteArgument(std::u16string_view arg) {
    // Runs without a double quote go inside a quoted run, where every
    // character is taken as it is; each double quote is written as \"
    // outside any run.
    std::u16string out;
    if (arg.empty()) return u"\"\"";
    size_t i = 0;
    while (i < arg.size()) {
        if (arg[i] == u'"') {
            out += u"\\\"";
            ++i;
            continue;
        }
        size_t j = i;
        while (j < arg.size() && arg[j] != u'"') ++j;
        out += u'"';
        out.append(arg.substr(i, j - i));
        out += u'"';
        i = j;
    }
    return out;
}

std::u16string JoinCommandLine(std::u16string_view program, const std::vector<std::u16string>& args) {
    std::u16string line = QuoteArgument(program);
    for (const auto& a : args) {
        line += u' ';
        line += QuoteArgument(a);
    }
    return line;
}

}  // namespace nesu
