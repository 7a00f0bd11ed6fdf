// Reading the layout file "config.xml" of the script archive, and the
// lookups its readers share.
//
// Every reader reads the file afresh, walks the tree and drops it; nothing
// of the tree outlives a reader. The file is game data: a file that is
// missing or does not parse, and an element or attribute that a reader
// needs and does not find, raise the error exception with a message that
// names config.xml and what is missing. Lists (elements that may repeat)
// may be absent or empty.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "lib/xml/node.h"

namespace nesu {

class IArchive;

inline constexpr std::u16string_view kConfigFileName = u"config.xml";

// The document element of config.xml in the archive (the script archive
// when none is given), parsed with every text line trimmed.
std::unique_ptr<XML::Node> ReadConfigFile(IArchive* archive = nullptr);

// The first child element of that name; throws when there is none. `path`
// names the parent in the message ("system", "cgalbum/page").
const XML::Node& RequireElement(const XML::Node& parent, std::u16string_view name, std::u16string_view path);
// The value of the attribute; throws when the element has none.
const std::u16string& RequireAttribute(const XML::Node& element, std::u16string_view name,
                                       std::u16string_view path);
// Reads `count` numbers of the "%d,%d,..." attribute into fields; throws
// when fewer than `count` could be read.
void RequireIntList(const XML::Node& element, std::u16string_view name, std::u16string_view path, int* fields,
                    int count);

}  // namespace nesu
