// XML::Tokenizer: characters with line ends folded, push-back and the
// entity table of one parse.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "lib/xml/char_reader.h"

namespace nesu::XML {

class Tokenizer {
public:
    // The most characters that entity references may add in one parse;
    // beyond it the parse fails (each declaration can double a value).
    static constexpr size_t kMaxEntityExpansion = size_t(8) << 20;

    Tokenizer() { pushed_.reserve(10); }

    // Starts over on reader: line 1, nothing pushed back, the five preset
    // entities (lt, gt, amp, quot, apos).
    void Reset(IReader* reader);

    // The next character: pushed-back ones first; CR LF gives one LF, a lone
    // CR stays CR. 0 at the end of the text, and from then on.
    char16_t Get();
    void Unget(char16_t c);
    // Skips spaces, tabs, LFs and CRs.
    void SkipBlanks();
    // Digits, ASCII letters, '_', ':' and characters from U+0100 on; may be
    // empty.
    std::u16string ReadName();
    // Up to the closing quote (consumed); LF, CR, tab or the end of the text
    // also end it. Entity references are replaced.
    std::u16string ReadValue(char16_t quote);
    // After '&': the name up to ';' (or the end), its value appended to out.
    void ReadReference(std::u16string& out);

    void SetEntity(const std::u16string& name, const std::u16string& value);
    // The value of an entity, "?" for an unknown name.
    const std::u16string& GetEntity(const std::u16string& name) const;

    // Whether references have added more than kMaxEntityExpansion characters.
    bool expansion_exceeded() const { return expanded_ > kMaxEntityExpansion; }
    int line() const { return line_; }

    static bool IsNameChar(char16_t c) {
        return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' ||
               c == u':' || c >= 0x100;
    }
    static bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

private:
    // The reader's next character; once it has given 0, always 0.
    char16_t Next();

    IReader* reader_ = nullptr;
    bool ended_ = false;
    int line_ = 1;
    std::vector<char16_t> pushed_;
    std::vector<std::pair<std::u16string, std::u16string>> entities_;
    size_t expanded_ = 0;
};

}  // namespace nesu::XML
