/*
 * Builds a tree of owned nodes from the parser's events and looks up children, attributes and text
 * in it. Parse puts reader, tokenizer, builder and parser together on its stack; the static
 * handlers get the builder back through the user pointer. The stack of open elements decides where
 * a new node hangs: a start tag pushes, an end tag pops, and text goes under the top.
 */
#include "lib/xml/node.h"

#include "lib/xml/char_reader.h"

namespace nesu::XML {

Node::~Node() {
    // Frees the descendants from a work list instead of recursing.
    std::vector<Node*> work;
    work.swap(children);
    while (!work.empty()) {
        Node* n = work.back();
        work.pop_back();
        work.insert(work.end(), n->children.begin(), n->children.end());
        // Must be emptied before the delete, or the destructor of n would free the nodes just
        // queued in work.
        n->children.clear();
        delete n;
    }
}

Node* Node::FindChild(std::u16string_view child_name) const {
    for (Node* c : children)
        if (c->name == child_name) return c;
    return nullptr;
}

std::vector<Node*> Node::FindChildren(std::u16string_view child_name) const {
    std::vector<Node*> found;
    for (Node* c : children)
        if (c->name == child_name) found.push_back(c);
    return found;
}

const Attribute* Node::FindAttribute(std::u16string_view attribute_name) const {
    for (const Attribute& a : attributes)
        if (a.first == attribute_name) return &a;
    return nullptr;
}

std::u16string Node::GetText() const {
    std::u16string all;
    for (const Node* c : children)
        if (c->kind == kTextNode) all += c->text;
    return all;
}

namespace {
bool Accept(Parser*, void*) { return true; }
bool AcceptText(Parser*, void*, const std::u16string&) { return true; }
}  // namespace

// The order follows the members of Callbacks. Comments and processing instructions end in
// AcceptText and leave no node.
const Callbacks TreeBuilder::kCallbacks = {Accept, TreeBuilder::OnText, TreeBuilder::OnStart, TreeBuilder::OnEnd,
                                           AcceptText};

bool TreeBuilder::OnStart(Parser*, void* user, const std::u16string& name, const AttributeList& attributes) {
    auto* self = static_cast<TreeBuilder*>(user);
    auto* node = new Node;
    node->name = name;
    node->attributes = attributes;
    if (self->open_.empty()) {
        // open_ is empty here, so it holds no pointer into the tree being freed.
        delete self->root_;
        self->root_ = node;
    } else {
        node->parent = self->open_.back();
        node->parent->children.push_back(node);
    }
    self->open_.push_back(node);
    return true;
}

bool TreeBuilder::OnText(Parser*, void* user, const std::u16string& text) {
    auto* self = static_cast<TreeBuilder*>(user);
    // CDATA outside the root also arrives here and is dropped.
    if (self->open_.empty()) return true;
    auto* node = new Node;
    node->kind = kTextNode;
    node->text = text;
    node->parent = self->open_.back();
    node->parent->children.push_back(node);
    return true;
}

bool TreeBuilder::OnEnd(Parser*, void* user, const std::u16string&) {
    auto* self = static_cast<TreeBuilder*>(user);
    // The innermost element is closed whatever the tag's name.
    if (!self->open_.empty()) self->open_.pop_back();
    return true;
}

Node* Parse(const void* bytes, uint32_t length, uint32_t flags) {
    CMemoryReaderSJIS reader(bytes, length);
    Tokenizer tokenizer;
    TreeBuilder builder;
    Parser parser;
    // The handlers all return true, so kParseStopped cannot come back.
    const int result = parser.Parse(tokenizer, &reader, &TreeBuilder::kCallbacks, &builder, flags);
    if (result == kParseError) return nullptr;  // the builder frees what it made
    return builder.TakeRoot();
}

}  // namespace nesu::XML
