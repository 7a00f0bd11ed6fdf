// The XML tree: XML::Parse reads Shift-JIS bytes into XML::Node objects.
//
//   uint32_t size = 0;
//   void* bytes = ReadArchiveText(archive, u"config.xml", nullptr, &size);
//   std::unique_ptr<XML::Node> root(XML::Parse(bytes, size, XML::kTrimText));
//   free(bytes);
//   if (!root) { ...syntax error or no element... }
//   for (XML::Node* item : root->FindChildren(u"item")) {
//       if (const XML::Attribute* a = item->FindAttribute(u"name")) use(a->second);
//       std::u16string text = item->GetText();
//   }
//
// Names are compared exactly (case-sensitive). A node owns its children;
// deleting the root frees the whole tree (without recursion, so deep trees
// are fine).
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "lib/xml/parser.h"

namespace nesu::XML {

inline constexpr int32_t kElementNode = 0;
inline constexpr int32_t kTextNode = 1;

class Node {
public:
    Node() = default;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    ~Node();

    Node* parent = nullptr;
    int32_t kind = kElementNode;
    std::u16string name;        // empty for text nodes
    AttributeList attributes;   // document order, duplicates kept
    std::vector<Node*> children;  // owned, document order
    std::u16string text;        // text nodes

    // The first child of that name, or null.
    Node* FindChild(std::u16string_view child_name) const;
    std::vector<Node*> FindChildren(std::u16string_view child_name) const;
    // The first attribute of that name, or null.
    const Attribute* FindAttribute(std::u16string_view attribute_name) const;
    // The texts of the text children, joined in order.
    std::u16string GetText() const;
};

// Callbacks that build a tree from the parser's events.
class TreeBuilder {
public:
    TreeBuilder() = default;
    TreeBuilder(const TreeBuilder&) = delete;
    TreeBuilder& operator=(const TreeBuilder&) = delete;
    ~TreeBuilder() { delete root_; }

    static const Callbacks kCallbacks;

    // Hands the tree over to the caller.
    Node* TakeRoot() {
        Node* r = root_;
        root_ = nullptr;
        open_.clear();
        return r;
    }

private:
    static bool OnStart(Parser*, void* user, const std::u16string& name, const AttributeList& attributes);
    static bool OnText(Parser*, void* user, const std::u16string& text);
    static bool OnEnd(Parser*, void* user, const std::u16string& name);

    std::deque<Node*> open_;
    Node* root_ = nullptr;
};

// Parses CP932 bytes into a tree that the caller deletes. Null on a syntax
// error, or when the text holds no element. Two top-level elements give
// the second. flags: kTrimText (every caller in the program passes it).
Node* Parse(const void* bytes, uint32_t length, uint32_t flags);

}  // namespace nesu::XML
