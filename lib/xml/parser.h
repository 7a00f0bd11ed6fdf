// XML::Parser: the event-driven reader of a practical XML subset (elements,
// attributes, text, comments, processing instructions, CDATA sections, a
// DOCTYPE whose internal subset declares entities, named references).
//
//   XML::Callbacks cb = {};
//   cb.start_element = [](XML::Parser*, void* user, const std::u16string& name,
//                         const XML::AttributeList& attrs) { ...; return true; };
//   XML::Tokenizer tk;
//   XML::CMemoryReaderSJIS in(bytes, length);
//   int result = XML::Parser().Parse(tk, &in, &cb, user, XML::kTrimText);
//
// Results: 0 the whole text was read, 1 a callback returned false, 2 a
// syntax error. Rules of its own: names are digits, ASCII letters, '_',
// ':' and characters from U+0100 on ('-' and '.' are not name characters);
// end tags are not compared with the open element; unknown entities read as
// "?"; there are no numeric character references; text before the first
// element is dropped.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "lib/xml/tokenizer.h"

namespace nesu::XML {

using Attribute = std::pair<std::u16string, std::u16string>;
using AttributeList = std::vector<Attribute>;

class Parser;

// Each callback may be null; returning false stops the parse (result 1).
struct Callbacks {
    bool (*start_document)(Parser* parser, void* user);
    bool (*text)(Parser* parser, void* user, const std::u16string& text);
    bool (*start_element)(Parser* parser, void* user, const std::u16string& name, const AttributeList& attributes);
    bool (*end_element)(Parser* parser, void* user, const std::u16string& name);
    // A processing instruction or comment, delimiters included.
    bool (*instruction)(Parser* parser, void* user, const std::u16string& text);
};

inline constexpr int kParseDone = 0;
inline constexpr int kParseStopped = 1;
inline constexpr int kParseError = 2;

// Flags bit 0: text lines are trimmed of blanks and empty lines dropped.
inline constexpr uint32_t kTrimText = 1;

class Parser {
public:
    int Parse(Tokenizer& tokenizer, IReader* reader, const Callbacks* callbacks, void* user, uint32_t flags);
};

// Removes spaces, tabs and LFs (not CRs) at both ends.
void TrimBlanks(std::u16string& text);

}  // namespace nesu::XML
