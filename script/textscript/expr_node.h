// Argument values of compiled commands.
//
// Every argument of a command is an ArgItem in the node's chain; its value
// is an ExprNode. The compiler makes only leaves of kind 1 that hold the
// token text; the tree links (parent, left, right, next) are there for
// expression values. Both records live in fixed-size block heaps.
#pragma once

#include <string_view>

#include "lib/fixheap.h"

namespace nesu::TextScript {

// A new NUL-terminated copy of text (new[]); free it with delete[].
char16_t* DuplicateText(std::u16string_view text);

struct ExprNode {
    NESU_FIXHEAP_ALLOCATED(ExprNode)

    // A new node of the given kind holding a copy of text (none when text is
    // null); a non-null left or right is linked below it.
    static ExprNode* Create(int kind, const char16_t* text, ExprNode* left = nullptr, ExprNode* right = nullptr);
    static ExprNode* Create(int kind, std::u16string_view text);
    // Frees the node with its text, its next chain and both subtrees.
    static void FreeTree(ExprNode* node);
    // Takes the node out of its parent's left or right link.
    void Unlink();

    ExprNode* parent = nullptr;
    ExprNode* left = nullptr;
    ExprNode* right = nullptr;
    ExprNode* next = nullptr;  // a chain of further nodes
    int kind = 0;
    char16_t* text = nullptr;  // owned
};

// One argument. `next` must stay the first field: the chain is walked with
// ChainAppend/ChainNth.
struct ArgItem {
    NESU_FIXHEAP_ALLOCATED(ArgItem)

    ArgItem* next = nullptr;
    ExprNode* value = nullptr;
    ExprNode* second = nullptr;  // never set by the compiler
};

}  // namespace nesu::TextScript
