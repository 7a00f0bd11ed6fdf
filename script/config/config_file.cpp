/*
 * Loads config.xml into a node tree and gives its readers lookups that throw instead of returning
 * null. A reader holds the root from ReadConfigFile and passes nodes down through RequireElement
 * and RequireAttribute. Both return references into that tree, so the root must outlive whatever
 * they return.
 */
#include "script/config/config_file.h"

#include <cstdlib>

#include "lib/archive/archive.h"
#include "lib/exception.h"
#include "script/config/value_formats.h"
#include "script/state/game_state.h"

namespace nesu {
namespace {

constexpr std::u16string_view kSource = u"script/config/config_file";

}  // namespace

std::unique_ptr<XML::Node> ReadConfigFile(IArchive* archive) {
    if (!archive) archive = ScriptArchive;
    uint32_t size = 0;
    void* bytes = archive ? ReadArchiveText(archive, kConfigFileName, nullptr, &size) : nullptr;
    if (!bytes) throw MakeException(kSource, __LINE__, kExceptionError, u"%s: the file is missing.", kConfigFileName);
    std::unique_ptr<XML::Node> root(XML::Parse(bytes, size, XML::kTrimText));
    // The buffer is freed before root is tested, so a parse that returns null releases it too.
    std::free(bytes);
    if (!root)
        throw MakeException(kSource, __LINE__, kExceptionError, u"%s: the file does not parse.", kConfigFileName);
    return root;
}

const XML::Node& RequireElement(const XML::Node& parent, std::u16string_view name, std::u16string_view path) {
    if (const XML::Node* child = parent.FindChild(name)) return *child;
    // An empty path means the parent is the document element, and the message then names no
    // parent.
    if (path.empty())
        throw MakeException(kSource, __LINE__, kExceptionError, u"%s: the element <%s> is missing.", kConfigFileName,
                            name);
    throw MakeException(kSource, __LINE__, kExceptionError, u"%s: the element <%s> is missing in <%s>.",
                        kConfigFileName, name, path);
}

const std::u16string& RequireAttribute(const XML::Node& element, std::u16string_view name,
                                       std::u16string_view path) {
    if (const XML::Attribute* a = element.FindAttribute(name)) return a->second;
    throw MakeException(kSource, __LINE__, kExceptionError, u"%s: the attribute '%s' of <%s> is missing.",
                        kConfigFileName, name, path);
}

void RequireIntList(const XML::Node& element, std::u16string_view name, std::u16string_view path, int* fields,
                    int count) {
    // Numbers go straight into fields, so those before the bad one are already overwritten when
    // this throws: "5,x" with count 2 stores 5, reads one field and raises the error. Text after
    // the last wanted number is not looked at.
    if (ScanIntList(RequireAttribute(element, name, path), fields, count) < count)
        throw MakeException(kSource, __LINE__, kExceptionError,
                            u"%s: the attribute '%s' of <%s> needs %d numbers separated by commas.", kConfigFileName,
                            name, path, count);
}

}  // namespace nesu
