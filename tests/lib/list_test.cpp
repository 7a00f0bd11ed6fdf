/*
 * Tests the intrusive lists, where the links, the owner pointer and the count live in the nodes
 * and groups themselves. Small node classes are linked, removed and destroyed, and helper
 * functions walk the result to compare order and links. A group deletes the members it still
 * holds, so the tests delete by hand only what they have removed or want to destroy early. The
 * last test covers a plain singly linked chain that has no group.
 */
#include "lib/list.h"

#include <gtest/gtest.h>

#include <vector>

namespace nesu {
namespace {

// Node and group name each other as template arguments, so one must be declared before it is
// complete.
class Group;

// A member that records its destruction.
class Item : public CListNode<Item, Group> {
public:
    Item(int id, std::vector<int>* log) : id(id), log(log) {}
    ~Item() override {
        // The log therefore holds ids in the order of destruction. A null log turns recording off.
        if (log) log->push_back(id);
    }
    int id;
    // Borrowed, so the vector must outlive the item.
    std::vector<int>* log;
};

class Group : public CListGroup<Group, Item> {};

std::vector<int> Ids(const ListGroup& g) {
    std::vector<int> ids;
    // The cast holds only for groups made up of Items, so a group that also contains groups must
    // not be passed here.
    for (ListNode* n = g.first; n; n = n->next) ids.push_back(static_cast<Item*>(n)->id);
    return ids;
}

// Checks the links, owners and count of a group.
void ExpectConsistent(const ListGroup& g) {
    int n = 0;
    ListNode* prev = nullptr;
    for (ListNode* p = g.first; p; p = p->next) {
        EXPECT_EQ(p->prev, prev);
        EXPECT_EQ(p->owner, &g);
        prev = p;
        ++n;
    }
    // After the walk prev is the final node, or null for an empty group, so one comparison covers
    // both cases.
    EXPECT_EQ(g.last, prev);
    EXPECT_EQ(g.count, n);
}

TEST(List, GetAtWalksFromTheNearerEnd) {
    Group g;
    for (int i = 0; i < 5; ++i) g.Append(new Item(i, nullptr));
    struct {
        // A negative index counts from the end: with five members -1 is id 4 and -3 is 5 - 3 = id
        // 2. Valid indexes run from -5 to 4.
        int index, id;
    } table[] = {{0, 0}, {2, 2}, {3, 3}, {4, 4}, {-1, 4}, {-3, 2}, {-5, 0}};
    for (auto t : table) {
        ASSERT_NE(g.GetAt(t.index), nullptr) << t.index;
        EXPECT_EQ(g.GetAtTyped(t.index)->id, t.id) << t.index;
    }
    EXPECT_EQ(g.GetAt(5), nullptr);
    EXPECT_EQ(g.GetAt(-6), nullptr);
    Group empty;
    EXPECT_EQ(empty.GetAt(0), nullptr);
    EXPECT_EQ(empty.GetAt(-1), nullptr);
}

TEST(List, InsertAndRemoveKeepTheLinks) {
    Group g;
    auto* a = new Item(1, nullptr);
    // A null position means the end of the group.
    EXPECT_EQ(g.InsertBefore(nullptr, a), a);  // empty group: first and last
    EXPECT_EQ(g.first, a);
    EXPECT_EQ(g.last, a);
    auto* b = new Item(2, nullptr);
    g.InsertBefore(a, b);  // before the first member: new first
    EXPECT_EQ(g.first, b);
    auto* c = new Item(3, nullptr);
    g.InsertBefore(a, c);  // in the middle
    EXPECT_EQ(Ids(g), (std::vector<int>{2, 3, 1}));
    ExpectConsistent(g);
    EXPECT_EQ(g.InsertBefore(nullptr, nullptr), nullptr);

    EXPECT_EQ(g.Remove(b), b);  // the first member
    EXPECT_EQ(g.first, c);
    EXPECT_EQ(c->prev, nullptr);
    EXPECT_EQ(b->owner, nullptr);
    EXPECT_EQ(b->next, nullptr);
    ExpectConsistent(g);
    // Removal hands the node back to the caller, who must delete it; the group will not.
    delete b;
    EXPECT_EQ(g.Remove(nullptr), nullptr);
    g.Remove(c);
    g.Remove(a);
    EXPECT_EQ(g.first, nullptr);
    EXPECT_EQ(g.last, nullptr);
    EXPECT_EQ(g.count, 0);
    // The node has already left, so its owner is null as well.
    EXPECT_EQ(g.Remove(a), nullptr);  // empty group
    delete a;
    delete c;
}

TEST(List, InsertsAPrelinkedRun) {
    Group g;
    g.Append(new Item(1, nullptr));
    auto* x = new Item(10, nullptr);
    auto* y = new Item(11, nullptr);
    // The two nodes are linked to each other by hand before either has an owner. One insert takes
    // in the whole run, sets both owners, raises the count by two and returns the last node of the
    // run.
    x->next = y;
    y->prev = x;
    EXPECT_EQ(g.InsertBefore(g.first, x), y);
    EXPECT_EQ(Ids(g), (std::vector<int>{10, 11, 1}));
    ExpectConsistent(g);
}

TEST(List, RemoveOfAForeignNodeChangesNothing) {
    Group g, h;
    auto* a = new Item(1, nullptr);
    auto* b = new Item(2, nullptr);
    g.Append(a);
    h.Append(b);
    // The refusal must leave both groups as they were, since unlinking here would damage h while
    // changing the count of g.
    EXPECT_EQ(g.Remove(b), nullptr);
    EXPECT_EQ(Ids(g), std::vector<int>{1});
    EXPECT_EQ(Ids(h), std::vector<int>{2});
    EXPECT_EQ(b->owner, &h);
}

TEST(List, DestructionOrderAndNestedGroups) {
    // Declared before the groups, so it is destroyed after them and can still take the ids of
    // members deleted at the end of the test.
    std::vector<int> log;
    ListGroup outer;
    {
        auto* inner = new Group;
        inner->Append(new Item(1, &log));
        inner->Append(new Item(2, &log));
        // A group is itself a node, so it can sit in another group next to plain items.
        outer.InsertBefore(nullptr, inner);
        outer.InsertBefore(nullptr, new Item(9, &log));
        EXPECT_EQ(outer.count, 2);
        delete inner;  // members first to last, then it leaves the outer group
    }
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
    EXPECT_EQ(outer.count, 1);
    ExpectConsistent(outer);

    Group g;
    auto* a = new Item(5, &log);
    g.Append(a);
    g.Append(new Item(6, &log));
    // The destructor unlinks the item first; otherwise the group would later delete it again.
    delete a;  // a member deleted directly
    EXPECT_EQ(g.count, 1);
    ExpectConsistent(g);
}

class DNode;
class DGroup : public CDoubleListGroup<DGroup, DNode> {};
class DNode : public CDoubleListNode<DNode, DGroup> {};

TEST(DoubleList, RemoveChecksMembership) {
    DGroup g, h;
    auto* a = new DNode;
    auto* b = new DNode;
    g.Append(a);
    h.Append(b);
    EXPECT_EQ(g.Remove(b), nullptr);
    EXPECT_EQ(h.count, 1);
    // The failed removal leaves the owner in place.
    EXPECT_EQ(b->GetOwner(), &h);
    EXPECT_EQ(g.GetFirst(), a);
    EXPECT_EQ(a->GetNext(), nullptr);
}

struct Link {
    Link* next;
    int v;
};

TEST(Chain, AppendAndNth) {
    // The links live on the stack and own nothing, so the chain functions only join and follow
    // pointers.
    Link c{nullptr, 3}, b{nullptr, 2}, a{nullptr, 1};
    EXPECT_EQ(ChainNth(nullptr, 0), nullptr);
    // With an empty chain the new link becomes the head; otherwise the old head is returned.
    EXPECT_EQ(ChainAppend(nullptr, &a), &a);
    EXPECT_EQ(ChainAppend(&a, &b), &a);
    ChainAppend(&a, &c);
    EXPECT_EQ(ChainNth(&a, 0), &a);
    EXPECT_EQ(ChainNth(&a, 2), &c);
    // Indexes start at zero, so 3 is just past the end of a three-link chain.
    EXPECT_EQ(ChainNth(&a, 3), nullptr);
    EXPECT_EQ(ChainNth(&a, 10), nullptr);
}

}  // namespace
}  // namespace nesu
