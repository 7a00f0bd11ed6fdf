// Intrusive, doubly linked owner lists.
//
// Every element derives from a node class that carries its own links and a
// pointer to the group that owns it; a group is itself a node, so groups
// nest. A group owns its members: destroying it deletes them (first to
// last), and deleting a member takes it out of its group. There are two
// separate families with the same layout, ListNode/ListGroup and
// DoubleListNode/DoubleListGroup; a node of one family never goes into a
// group of the other. The typed templates CListNode/CListGroup and
// CDoubleListNode/CDoubleListGroup only give typed views of the links.
#pragma once

#include <cstdint>

namespace nesu {

namespace list_detail {

template <int Family>
class Group;

template <int Family>
class Node {
public:
    Node() = default;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    // Removes the node from its owner.
    virtual ~Node();

    Node* prev = nullptr;
    Node* next = nullptr;
    Group<Family>* owner = nullptr;
};

template <int Family>
class Group : public Node<Family> {
public:
    using NodeType = Node<Family>;

    Group() = default;
    // Deletes the members, first to last, then leaves its own owner.
    ~Group() override;

    // Links the run of free nodes that starts at chain (following next)
    // before pos, or at the end when pos is null; returns the run's last
    // node. A null chain changes nothing and returns null.
    NodeType* InsertBefore(NodeType* pos, NodeType* chain);
    // Unlinks a member and returns it with its links and owner cleared;
    // null (and nothing changed) when node is null, the group is empty or
    // the node belongs to another group.
    NodeType* Remove(NodeType* node);
    // The member at index; negative indexes count from the end (-1 last);
    // null when out of range.
    NodeType* GetAt(int index) const;

    NodeType* first = nullptr;
    NodeType* last = nullptr;
    int32_t count = 0;
    // Counts every insertion and removal, so that what is derived from the
    // members (an index of them) can tell that the list has changed.
    uint32_t changes = 0;
};

template <int Family>
Node<Family>::~Node() {
    if (owner) owner->Remove(this);
}

template <int Family>
Group<Family>::~Group() {
    while (count > 0 && first) delete first;  // the member's destructor unlinks it
}

template <int Family>
Node<Family>* Group<Family>::InsertBefore(NodeType* pos, NodeType* chain) {
    if (!chain) return nullptr;
    ++changes;
    auto walk = [this](NodeType* n) {
        for (;;) {
            ++count;
            n->owner = this;
            if (!n->next) return n;
            n = n->next;
        }
    };
    if (!pos) {
        if (!first) {
            first = chain;
        } else {
            last->next = chain;
            chain->prev = last;
        }
        NodeType* end = walk(chain);
        last = end;
        return end;
    }
    if (!pos->prev) {
        first = chain;
    } else {
        pos->prev->next = chain;
        chain->prev = pos->prev;
    }
    NodeType* end = walk(chain);
    end->next = pos;
    pos->prev = end;
    return end;
}

template <int Family>
Node<Family>* Group<Family>::Remove(NodeType* node) {
    if (!node || count == 0 || node->owner != this) return nullptr;
    ++changes;
    if (node->next) node->next->prev = node->prev;
    else last = node->prev;
    if (node->prev) node->prev->next = node->next;
    else first = node->next;
    node->prev = nullptr;
    node->next = nullptr;
    node->owner = nullptr;
    --count;
    return node;
}

template <int Family>
Node<Family>* Group<Family>::GetAt(int index) const {
    const int n = count;
    const int half = n / 2;
    NodeType* p;
    if (index >= 0) {
        if (index >= n) return nullptr;
        if (index <= half) {
            p = first;
            for (int i = 0; i < index; ++i) p = p->next;
        } else {
            p = last;
            for (int i = 0; i < n - index - 1; ++i) p = p->prev;
        }
        return p;
    }
    const int k = -1 - index;
    if (k >= n) return nullptr;
    if (k <= half) {
        p = last;
        for (int i = 0; i < k; ++i) p = p->prev;
    } else {
        p = first;
        for (int i = 0; i < n - k - 1; ++i) p = p->next;
    }
    return p;
}

}  // namespace list_detail

using ListNode = list_detail::Node<0>;
using ListGroup = list_detail::Group<0>;
using DoubleListNode = list_detail::Node<1>;
using DoubleListGroup = list_detail::Group<1>;

// Typed views over the first family.
template <class NodeT, class GroupT>
class CListNode : public ListNode {
public:
    NodeT* GetNext() const { return static_cast<NodeT*>(next); }
    NodeT* GetPrev() const { return static_cast<NodeT*>(prev); }
    GroupT* GetOwner() const { return static_cast<GroupT*>(owner); }
};

template <class GroupT, class NodeT, class Base = ListGroup>
class CListGroup : public Base {
public:
    NodeT* GetFirst() const { return static_cast<NodeT*>(this->first); }
    NodeT* GetLast() const { return static_cast<NodeT*>(this->last); }
    NodeT* GetAtTyped(int index) const { return static_cast<NodeT*>(this->GetAt(index)); }
    NodeT* Append(NodeT* node) { return static_cast<NodeT*>(this->InsertBefore(nullptr, node)); }
};

// Typed views over the second family.
template <class NodeT, class GroupT>
class CDoubleListNode : public DoubleListNode {
public:
    NodeT* GetNext() const { return static_cast<NodeT*>(next); }
    NodeT* GetPrev() const { return static_cast<NodeT*>(prev); }
    GroupT* GetOwner() const { return static_cast<GroupT*>(owner); }
};

template <class GroupT, class NodeT>
class CDoubleListGroup : public DoubleListGroup {
public:
    NodeT* GetFirst() const { return static_cast<NodeT*>(first); }
    NodeT* GetLast() const { return static_cast<NodeT*>(last); }
    NodeT* Append(NodeT* node) { return static_cast<NodeT*>(InsertBefore(nullptr, node)); }
};

// Singly linked chains whose link is the element's first pointer-sized
// field (the argument chains of script commands).
// Appends tail to the end of head; returns head, or tail when head is null.
void* ChainAppend(void* head, void* tail);
// The element n links after head (head itself for n = 0); null when the
// chain ends first.
void* ChainNth(void* head, int n);

}  // namespace nesu
