/*
 * Feeds a parser single characters, names and quoted values from an IReader. Get drains pushed_
 * before it asks Next, and ReadName and SkipBlanks read one character too far and hand it back
 * through Unget. Reset has to come before reading: until then there is no reader and Get gives 0.
 */
#include "lib/xml/tokenizer.h"

namespace nesu::XML {

void Tokenizer::Reset(IReader* reader) {
    reader_ = reader;
    ended_ = false;
    line_ = 1;
    pushed_.clear();
    entities_.clear();
    expanded_ = 0;
    SetEntity(u"lt", u"<");
    SetEntity(u"gt", u">");
    SetEntity(u"amp", u"&");
    SetEntity(u"quot", u"\"");
    SetEntity(u"apos", u"'");
}

char16_t Tokenizer::Get() {
    if (!pushed_.empty()) {
        char16_t c = pushed_.back();
        pushed_.pop_back();
        if (c == u'\n') ++line_;
        return c;
    }
    char16_t c = Next();
    if (c == u'\r') {
        ++line_;
        char16_t next = Next();
        if (next == u'\n') return u'\n';
        if (next != 0) pushed_.push_back(next);
        return u'\r';
    }
    if (c == u'\n') ++line_;
    return c;
}

char16_t Tokenizer::Next() {
    if (ended_ || !reader_) return 0;
    char16_t c = reader_->GetChar();
    if (c == 0) ended_ = true;
    return c;
}

void Tokenizer::Unget(char16_t c) {
    if (c == 0) return;  // the end of the text stays the end
    // Undoes the count made by Get, which counts the LF again when it comes back. A pushed-back CR
    // is not counted again, so it needs no such step.
    if (c == u'\n') --line_;
    pushed_.push_back(c);
}

void Tokenizer::SkipBlanks() {
    char16_t c;
    do {
        c = Get();
    } while (IsBlank(c));
    Unget(c);
}

std::u16string Tokenizer::ReadName() {
    std::u16string name;
    char16_t c;
    while (IsNameChar(c = Get())) name.push_back(c);
    Unget(c);
    return name;
}

void Tokenizer::ReadReference(std::u16string& out) {
    std::u16string name;
    char16_t c;
    while ((c = Get()) != 0 && c != u';') name.push_back(c);
    const std::u16string& value = GetEntity(name);
    // Counted before the append, so the value that crosses the limit is left out, and so are later
    // ones until Reset.
    expanded_ += value.size();
    if (!expansion_exceeded()) out += value;
}

std::u16string Tokenizer::ReadValue(char16_t quote) {
    std::u16string value;
    for (;;) {
        char16_t c = Get();
        // Tests only characters of the text itself: a quote out of an entity's value is appended
        // by ReadReference and does not end the value.
        if (c == quote || c == 0 || c == u'\n' || c == u'\r' || c == u'\t') break;
        if (c == u'&') ReadReference(value);
        else value.push_back(c);
    }
    return value;
}

void Tokenizer::SetEntity(const std::u16string& name, const std::u16string& value) {
    for (auto& e : entities_) {
        if (e.first == name) {
            e.second = value;
            return;
        }
    }
    entities_.emplace_back(name, value);
}

const std::u16string& Tokenizer::GetEntity(const std::u16string& name) const {
    // Static, because the caller gets a reference that must outlive the call.
    static const std::u16string kUnknown = u"?";
    for (const auto& e : entities_)
        if (e.first == name) return e.second;
    return kUnknown;
}

}  // namespace nesu::XML
