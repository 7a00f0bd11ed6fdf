// XML::Parse on arbitrary bytes in both text modes, then a walk of the tree.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "lib/xml/node.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The low bit of the first byte selects the mode and the rest is the document.
    const uint32_t flags = data[0] & 1;
    std::unique_ptr<nesu::XML::Node> root(nesu::XML::Parse(data + 1, static_cast<uint32_t>(size - 1), flags));
    if (!root) return 0;
    // An explicit stack keeps deep nesting from using up the call stack here. The pointers are
    // borrowed; root keeps the tree alive.
    std::vector<const nesu::XML::Node*> work{root.get()};
    while (!work.empty()) {
        const nesu::XML::Node* n = work.back();
        work.pop_back();
        if (n->kind == nesu::XML::kElementNode && n->name.empty()) __builtin_trap();
        (void)n->GetText();
        for (const auto& a : n->attributes)
            if (n->FindAttribute(a.first) == nullptr) __builtin_trap();
        for (const nesu::XML::Node* c : n->children) {
            if (c->parent != n) __builtin_trap();
            // Siblings may share a name, so only a null result is wrong, not a different node.
            if (c->kind == nesu::XML::kElementNode && n->FindChild(c->name) == nullptr) __builtin_trap();
            work.push_back(c);
        }
    }
    return 0;
}
