/*
 * Builds, links and frees the binary trees that hold argument values. Both Create forms keep a
 * private copy of the text, so callers still own what they passed in and FreeTree can release the
 * copy with delete[]. Create sets a child's parent link together with the matching left or right
 * link, and Unlink clears both sides.
 */
#include "script/textscript/expr_node.h"

#include <cstring>

namespace nesu::TextScript {

char16_t* DuplicateText(std::u16string_view text) {
    auto* copy = new char16_t[text.size() + 1];
    if (!text.empty()) std::memcpy(copy, text.data(), text.size() * sizeof(char16_t));
    copy[text.size()] = 0;
    return copy;
}

ExprNode* ExprNode::Create(int kind, const char16_t* text, ExprNode* left, ExprNode* right) {
    auto* node = new ExprNode;
    node->kind = kind;
    if (text) node->text = DuplicateText(std::u16string_view(text));
    if (left) {
        node->left = left;
        left->parent = node;
    }
    if (right) {
        node->right = right;
        right->parent = node;
    }
    return node;
}

ExprNode* ExprNode::Create(int kind, std::u16string_view text) {
    auto* node = new ExprNode;
    node->kind = kind;
    node->text = DuplicateText(text);
    return node;
}

void ExprNode::Unlink() {
    if (!parent) return;
    if (parent->left == this) parent->left = nullptr;
    if (parent->right == this) parent->right = nullptr;
    parent = nullptr;
}

// Recurses into the subtrees but loops along next, so a long chain costs no stack. A root still
// linked below a parent must be unlinked first, or that parent keeps a dangling pointer.
void ExprNode::FreeTree(ExprNode* node) {
    while (node) {
        // Every text is a copy made by Create, so it is freed whatever the kind.
        delete[] node->text;
        node->text = nullptr;
        if (node->left) {
            ExprNode* l = node->left;
            l->Unlink();
            FreeTree(l);
        }
        if (node->right) {
            ExprNode* r = node->right;
            r->Unlink();
            FreeTree(r);
        }
        ExprNode* following = node->next;
        delete node;
        node = following;
    }
}

}  // namespace nesu::TextScript
