#include "lib/act.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/exception.h"

namespace nesu {
namespace {

// Records every message as "<name>:<msg>" (with the child's name for
// ACTMSG_CHILDREMOVED). param points at the record's name.
std::vector<std::string>* g_log;

int Recorder(ACT* act, int msg, intptr_t a, intptr_t) {
    std::string name = reinterpret_cast<const char*>(act->param);
    std::string entry = name + ":" + std::to_string(msg);
    if (msg == ACTMSG_CHILDREMOVED) entry += ":" + std::string(reinterpret_cast<const char*>(reinterpret_cast<ACT*>(a)->param));
    g_log->push_back(entry);
    return 0;
}

// Appends child as the newest member of parent's ring, the way AttachACT
// does for a root, so that trees deeper than one level can be built.
void AdoptChild(ACT* parent, ACT* child) {
    child->parent = parent;
    if (ACT* tail = parent->lastChild) {
        child->next = tail->next;
        tail->next = child;
    } else {
        child->next = child;
    }
    parent->lastChild = child;
}

class ActTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_log = &log_;
        InitACT();
    }
    void TearDown() override {
        FreeAllACT();
        g_log = nullptr;
    }
    ACT* Make(const char* name) { return MakeACT(Recorder, reinterpret_cast<intptr_t>(name)); }
    std::vector<std::string> log_;
};

TEST_F(ActTest, PoolAndRoots) {
    EXPECT_EQ(CountFreeACT(), 112);
    ACT* root = GetRootACT(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->flags, 1);
    EXPECT_EQ(root->handler, nullptr);
    ACT* a = Make("a");
    EXPECT_EQ(log_, std::vector<std::string>{"a:1"});
    EXPECT_EQ(a->flags, 1);
    EXPECT_EQ(a->parent, nullptr);
    FreeACT(a);
    EXPECT_EQ(Make("again"), a);  // last in, first out
}

TEST_F(ActTest, RunOrderAndActiveBit) {
    ACT* a = Make("a");
    ACT* b = Make("b");
    ACT* c = Make("c");
    AttachACT(3, a);
    AttachACT(3, b);
    AttachACT(3, c);
    ACT* grandchild = Make("g");
    // A child of b, attached by hand the way a root ring is built.
    AdoptChild(b, grandchild);
    log_.clear();
    RunACTRoots(3, 3);
    EXPECT_EQ(log_, (std::vector<std::string>{"a:5", "a:6", "b:5", "g:5", "g:6", "b:6", "c:5", "c:6"}));

    b->flags = 0;
    log_.clear();
    RunACTRoots(0, -1);
    EXPECT_EQ(log_, (std::vector<std::string>{"a:5", "a:6", "c:5", "c:6"}));
    log_.clear();
    RunACT(b);  // run directly: runs whatever its active bit
    EXPECT_EQ(log_, (std::vector<std::string>{"b:5", "g:5", "g:6", "b:6"}));

    log_.clear();
    RunACTRoots(3, 2);
    EXPECT_TRUE(log_.empty());
}

TEST_F(ActTest, RootSlotRanges) {
    const char* names[16] = {"s0", "s1", "s2", "s3", "s4", "s5", "s6", "s7",
                             "s8", "s9", "s10", "s11", "s12", "s13", "s14", "s15"};
    for (int slot = 0; slot < 16; ++slot) AttachACT(slot, Make(names[slot]));
    log_.clear();
    RunACTRoots(5, 14);
    ASSERT_EQ(log_.size(), 20u);
    EXPECT_EQ(log_.front(), "s5:5");
    EXPECT_EQ(log_.back(), "s14:6");
    log_.clear();
    RunACTRoots(15, -1);
    EXPECT_EQ(log_, (std::vector<std::string>{"s15:5", "s15:6"}));
}

TEST_F(ActTest, DestroyOrderNewestFirst) {
    AttachACT(0, Make("a"));
    AttachACT(0, Make("b"));
    AttachACT(0, Make("c"));
    log_.clear();
    FreeAllACT();
    // The root has no handler, so it hears nothing of its children going.
    EXPECT_EQ(log_, (std::vector<std::string>{"c:2", "b:2", "a:2"}));
    log_.clear();
    RunACTRoots(0, -1);  // nothing after FreeAllACT
    EXPECT_TRUE(log_.empty());
    InitACT();
}

TEST_F(ActTest, FreeingKeepsTheRingConsistent) {
    // A parent with a handler, holding three children in its ring.
    ACT* parent = Make("p");
    AttachACT(1, parent);
    ACT* kids[3] = {Make("x"), Make("y"), Make("z")};
    for (ACT* k : kids) AdoptChild(parent, k);
    ACT* sub = Make("sub");  // a child of y
    AdoptChild(kids[1], sub);
    int free_before = CountFreeACT();

    log_.clear();
    FreeACT(kids[2]);  // the tail: its predecessor becomes the tail
    EXPECT_EQ(parent->lastChild, kids[1]);
    EXPECT_EQ(kids[1]->next, kids[0]);
    EXPECT_EQ(log_, (std::vector<std::string>{"p:3:z", "z:2"}));

    log_.clear();
    FreeACT(kids[1]);  // with a child of its own: the whole subtree goes
    EXPECT_EQ(log_, (std::vector<std::string>{"y:3:sub", "sub:2", "p:3:y", "y:2"}));
    EXPECT_EQ(parent->lastChild, kids[0]);
    EXPECT_EQ(kids[0]->next, kids[0]);

    FreeACT(kids[0]);  // the only child: the ring becomes empty
    EXPECT_EQ(parent->lastChild, nullptr);
    EXPECT_EQ(CountFreeACT(), free_before + 4);

    UnlinkACT(parent, kids[0]);  // not there: nothing happens
    EXPECT_EQ(parent->lastChild, nullptr);
}

TEST_F(ActTest, FreeingAMiddleChildJoinsItsNeighbours) {
    ACT* parent = Make("p");
    AttachACT(1, parent);
    ACT* kids[3] = {Make("x"), Make("y"), Make("z")};
    for (ACT* k : kids) AdoptChild(parent, k);
    log_.clear();
    FreeACT(kids[1]);
    EXPECT_EQ(log_, (std::vector<std::string>{"p:3:y", "y:2"}));
    EXPECT_EQ(parent->lastChild, kids[2]);
    EXPECT_EQ(kids[0]->next, kids[2]);
    EXPECT_EQ(kids[2]->next, kids[0]);
    log_.clear();
    RunACT(parent);
    EXPECT_EQ(log_, (std::vector<std::string>{"p:5", "x:5", "x:6", "z:5", "z:6", "p:6"}));
}

TEST_F(ActTest, ExhaustedPoolThrows) {
    for (int i = 0; i < 112; ++i) MakeACT(nullptr, 0);
    try {
        MakeACT(nullptr, 0);
        FAIL() << "no exception";
    } catch (const ExceptionHandle& e) {
        EXPECT_EQ(e.message_view(), u"MakeACT: Empty Memory!!");
        EXPECT_EQ(e.source_view(), u"act");
        EXPECT_EQ(e.line, 224);
        EXPECT_EQ(e.type, 0);
    }
}

}  // namespace
}  // namespace nesu
