// The view tree: the children ring, passes that survive changes to the
// ring, activity, message delivery and the mended link checks.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dxdraw/view/draw_view.h"
#include "dxdraw/view/view.h"
#include "lib/debug.h"

namespace nesu {
namespace {

using Log = std::vector<std::string>;

// Messages carry pointers as plain words. Where a word is compared with a returned view, the
// caller casts to ssView* first, because a base part may have another address than the whole
// object.
template <class T>
ViewWord W(T* p) {
    return reinterpret_cast<ViewWord>(p);
}

// A drawable view that writes what happens to it into a shared log and can
// run an action when it is updated or drawn.
class Probe : public DrawView {
public:
    // The optional counter goes up here and down in the destructor, so a test can tell a view that
    // was freed from one that was only unlinked.
    Probe(std::string name, Log* log, int* alive = nullptr) : name_(std::move(name)), log_(log), alive_(alive) {
        if (alive_) ++*alive_;
    }
    ~Probe() override {
        if (alive_) --*alive_;
    }
    void Update() override {
        log_->push_back("update " + name_);
        // The action runs after the log entry and as the last step, so a view that destroys itself
        // is still logged.
        if (onUpdate) onUpdate();
    }
    void Draw(DxDraw::DRAWCONTEXT*) override {
        log_->push_back("draw " + name_);
        // Drawing runs the same action as updating, so one test body can cover both passes.
        if (onUpdate) onUpdate();
    }
    uint32_t OnMessage(uint32_t msg, ViewWord a, ViewWord b) override {
        if (msg == VIEWMSG_HITTEST) log_->push_back("hit " + name_);
        if (msg == VIEWMSG_DETACHING) log_->push_back("detaching " + name_);
        // Answering 0 here bypasses DrawView, which is how a test makes this view the one that
        // SENDMODE_FIND looks for. The default value matches no message sent in these tests.
        if (msg == answerZeroTo) {
            log_->push_back("asked " + name_);
            return 0;
        }
        // 0x7777 is a message made up for these tests; its entries show who received it and in
        // which order.
        if (msg == 0x7777) log_->push_back("told " + name_);
        return DrawView::OnMessage(msg, a, b);
    }
    void SetFlags(uint16_t mask, bool on) override {
        // Sign and mask are joined, so "-1" means that mask 1 was switched off, not minus one.
        log_->push_back("flags " + name_ + (on ? " +" : " -") + std::to_string(mask));
        DrawView::SetFlags(mask, on);
    }

    std::function<void()> onUpdate;
    uint32_t answerZeroTo = 0xFFFFFFFF;

private:
    std::string name_;
    Log* log_;
    int* alive_;
};

class ProbeGroup : public DrawGroup {
public:
    ProbeGroup(std::string name, Log* log) : name_(std::move(name)), log_(log) {}
    uint32_t OnMessage(uint32_t msg, ViewWord a, ViewWord b) override {
        if (msg == 0x7777) log_->push_back("told " + name_);
        return DrawGroup::OnMessage(msg, a, b);
    }

private:
    std::string name_;
    Log* log_;
};

// Keeps the entries that begin with the prefix; rfind from position 0 can match only at the start.
// The passes also log flag changes and detaching, which most checks do not want.
Log Only(const Log& log, const std::string& prefix) {
    Log out;
    for (const auto& e : log)
        if (e.rfind(prefix, 0) == 0) out.push_back(e);
    return out;
}

// A group with the children A, B and C, added in that order, so A is the oldest and C the newest.
// The views are on the heap because the tree frees them. A test that unlinks one without freeing
// it must delete it itself.
struct Abc {
    Log log;
    int alive = 0;
    DrawGroup* group = new DrawGroup;
    Probe* a = new Probe("A", &log, &alive);
    Probe* b = new Probe("B", &log, &alive);
    Probe* c = new Probe("C", &log, &alive);
    Abc() {
        group->AddChild(a);
        group->AddChild(b);
        group->AddChild(c);
        // Drops whatever adding the children logged, so a test starts with an empty log.
        log.clear();
    }
    // Runs before log and alive go away, which the remaining probes still write to while they are
    // destroyed.
    ~Abc() { group->Destroy(); }
    // Clears the log, runs one pass and returns only the entries of that kind. In the hit test no
    // probe reports a hit, so every child gets asked.
    Log Pass(const std::string& kind) {
        log.clear();
        if (kind == "update") group->Update();
        if (kind == "draw") group->Draw(nullptr);
        if (kind == "hit") {
            POINT p{0, 0};
            DxDraw::DxSprite* hit = nullptr;
            group->OnMessage(VIEWMSG_HITTEST, reinterpret_cast<ViewWord>(&p), reinterpret_cast<ViewWord>(&hit));
        }
        return Only(log, kind);
    }
};

TEST(ViewRing, OrderOfPassesHitTestsAndSiblings) {
    Abc t;
    EXPECT_EQ(t.Pass("update"), (Log{"update A", "update B", "update C"}));
    EXPECT_EQ(t.Pass("draw"), (Log{"draw A", "draw B", "draw C"}));
    // Hit tests go the opposite way to drawing, so the view drawn last, on top, is asked first.
    EXPECT_EQ(t.Pass("hit"), (Log{"hit C", "hit B", "hit A"}));
    EXPECT_EQ(t.group->GetFirstChild(), static_cast<ssView*>(t.a));
    EXPECT_EQ(t.group->GetNewestChild(), static_cast<ssView*>(t.c));
    EXPECT_EQ(t.a->GetNextSibling(), static_cast<ssView*>(t.b));
    EXPECT_EQ(t.b->GetNextSibling(), static_cast<ssView*>(t.c));
    // Although the children form a ring, the sibling calls stop at its ends: nothing follows the
    // newest and nothing precedes the oldest.
    EXPECT_EQ(t.c->GetNextSibling(), nullptr);
    EXPECT_EQ(t.c->GetPrevSibling(), static_cast<ssView*>(t.b));
    EXPECT_EQ(t.a->GetPrevSibling(), nullptr);
}

TEST(ViewRing, RemoveChildKeepsTheRestOfTheRingInOrder) {
    struct Case {
        const char* removed;
        Log order;
    };
    const Case cases[] = {
        {"C", {"update A", "update B"}},
        {"A", {"update B", "update C"}},
        {"B", {"update A", "update C"}},
        {"stranger", {"update A", "update B", "update C"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.removed);
        Abc t;
        // Never added to the group, so removing it must change nothing. It is on the stack, hence
        // the exception at the delete below.
        Probe stranger("S", &t.log);
        std::string name = k.removed;
        Probe* v = name == "A" ? t.a : name == "B" ? t.b : name == "C" ? t.c : &stranger;
        t.group->RemoveChild(v);
        EXPECT_EQ(t.Pass("update"), k.order);
        Log hits;  // newest first
        // Cutting the six letters of "update" leaves " A", which becomes "hit A".
        for (auto it = k.order.rbegin(); it != k.order.rend(); ++it) hits.push_back("hit" + it->substr(6));
        EXPECT_EQ(t.Pass("hit"), hits);
        if (v != &stranger) delete v;  // the removed view can still be deleted safely
        // Whichever child is now the newest must end the list, also when C, the former newest, was
        // removed.
        EXPECT_EQ(t.group->GetNewestChild()->GetNextSibling(), nullptr);
    }
}

TEST(ViewRing, AddingALinkedViewIsRefused) {
    AssertionCapture asserts;
    Abc t;
    auto* other = new DrawGroup;
    // B still belongs to the first group. The call must raise one assertion and leave both groups
    // as they were; a view linked into two rings would break the passes of both.
    other->AddChild(t.b);
    EXPECT_EQ(asserts.count(), 1u);
    EXPECT_EQ(t.b->GetParent(), static_cast<ssGroup*>(t.group));
    EXPECT_EQ(other->GetFirstChild(), nullptr);
    EXPECT_EQ(t.Pass("update"), (Log{"update A", "update B", "update C"}));
    other->Destroy();
}

TEST(ViewRing, DeletingALinkedViewUnlinksItFirst) {
    Abc t;
    t.group->SetActiveChild(t.b);
    delete t.b;
    EXPECT_EQ(t.Pass("update"), (Log{"update A", "update C"}));
    // Deleting the active child hands activity to the next one in the ring, here from B to C.
    EXPECT_EQ(t.group->GetActiveChild(), static_cast<ssView*>(t.c));

    auto* g = new DrawGroup;
    auto* inner = new Probe("I", &t.log, &t.alive);
    g->AddChild(inner);
    t.group->AddChild(g);
    delete g;  // takes its child with it and leaves the ring
    // Three probes, less B, plus the inner one, less the inner one again when its group is
    // deleted: 2.
    EXPECT_EQ(t.alive, 2);
    EXPECT_EQ(t.Pass("update"), (Log{"update A", "update C"}));
}

TEST(ViewRing, DetachingTheActiveChildHandsActivityOnInRingOrder) {
    struct Case {
        const char* active;
        const char* then;  // the active child after it leaves
    };
    // Activity goes to the next newer child; after C, the newest, it wraps round to A.
    const Case cases[] = {{"C", "A"}, {"A", "B"}, {"B", "C"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.active);
        Abc t;
        Probe* views[] = {t.a, t.b, t.c};
        Probe* active = views[k.active[0] - 'A'];
        Probe* then = views[k.then[0] - 'A'];
        t.group->SetActiveChild(active);
        EXPECT_TRUE(active->GetFlags() & VIEW_ACTIVE);
        active->Destroy();
        EXPECT_EQ(t.group->GetActiveChild(), static_cast<ssView*>(then));
        EXPECT_TRUE(then->GetFlags() & VIEW_ACTIVE);
    }
    Log log;
    DrawGroup g;
    auto* only = new Probe("O", &log);
    g.AddChild(only);
    g.SetActiveChild(only);
    only->Destroy();
    // With no sibling left to take over, the group ends up without an active child instead of
    // pointing at the one that left.
    EXPECT_EQ(g.GetActiveChild(), nullptr);
    EXPECT_EQ(g.GetFirstChild(), nullptr);
}

TEST(ViewRing, DetachSendsDetachingThenHidesThenUnlinks) {
    Abc t;
    t.b->Detach();
    // The message goes out first, while the view is still linked and shown.
    EXPECT_EQ(t.log, (Log{"detaching B", "flags B -1"}));
    EXPECT_EQ(t.b->GetParent(), nullptr);
    EXPECT_EQ(t.b->GetNextSibling(), nullptr);
    t.log.clear();
    t.b->Hide();  // already hidden: no SetFlags
    t.b->Show();
    t.b->Show();
    EXPECT_EQ(t.log, (Log{"flags B +1"}));
    // Detach only unlinks, so the view is still the test's to free.
    delete t.b;
}

TEST(ViewRing, GroupDetachHidesAllThenDestroysNewestFirst) {
    Abc t;
    t.group->Detach();
    // All the children are hidden before the first one is told that it is leaving. They are hidden
    // by then, so no second flag change is logged as each one detaches.
    EXPECT_EQ(t.log, (Log{"flags C -1", "flags B -1", "flags A -1", "detaching C", "detaching B",
                          "detaching A"}));
    // Detaching a group frees its children but not the group, which the fixture destroys later.
    EXPECT_EQ(t.alive, 0);
    EXPECT_EQ(t.group->GetFirstChild(), nullptr);
}

// ---- passes that change the ring ----

TEST(ViewPass, ChildrenThatDestroyViewsDuringAPass) {
    struct Case {
        const char* what;
        // The actor's action destroys the victim in the middle of the pass.
        char actor;
        char victim;
        Log order;
    };
    // A victim that the pass has not reached is skipped; one already visited, or the actor itself,
    // has its entry in the log. The views after the victim must still get their turn.
    const Case cases[] = {
        {"itself, middle", 'B', 'B', {"update A", "update B", "update C"}},
        {"itself, newest", 'C', 'C', {"update A", "update B", "update C"}},
        {"its next sibling", 'A', 'B', {"update A", "update C"}},
        {"the newest, ahead", 'A', 'C', {"update A", "update B"}},
        {"an older sibling", 'C', 'A', {"update A", "update B", "update C"}},
    };
    for (const Case& k : cases) {
        for (const char* kind : {"update", "draw"}) {
            SCOPED_TRACE(std::string(k.what) + " " + kind);
            Abc t;
            Probe* views[] = {t.a, t.b, t.c};
            Probe* victim = views[k.victim - 'A'];
            // Shared, so that copies of the action see the same flag. The actor may live on into
            // the second pass, when the victim pointer is no longer valid, and the flag keeps the
            // action from using it again.
            auto fired = std::make_shared<bool>(false);
            views[k.actor - 'A']->onUpdate = [victim, fired] {
                if (*fired) return;
                *fired = true;
                victim->Destroy();
            };
            Log expected;
            for (auto e : k.order) expected.push_back(std::string(kind) + e.substr(6));
            EXPECT_EQ(t.Pass(kind), expected);
            EXPECT_EQ(t.alive, 2);
            // A further pass checks that the ring is still whole after the victim was freed.
            EXPECT_EQ(t.Pass("update").size(), 2u);
        }
    }
}

TEST(ViewPass, ChildAddedDuringAPassWaitsForTheNextPass) {
    Abc t;
    bool added = false;
    t.b->onUpdate = [&t, &added] {
        // Without this guard the second pass would add yet another view.
        if (added) return;
        added = true;
        t.group->AddChild(new Probe("D", &t.log, &t.alive));
    };
    // D becomes the newest child while B is being updated, yet this pass still ends at C, so a
    // view that adds a child on every update cannot keep a pass going for ever.
    EXPECT_EQ(t.Pass("update"), (Log{"update A", "update B", "update C"}));
    EXPECT_EQ(t.Pass("update"), (Log{"update A", "update B", "update C", "update D"}));
}

TEST(ViewPass, DestroyedViewsAreFreedWhenThePassEnds) {
    Abc t;
    bool fired = false;
    t.a->onUpdate = [&t, &fired] {
        if (fired) return;
        fired = true;
        t.c->Destroy();
        // The pointer to C can still be used here only because freeing waits for the end of the
        // pass.
        EXPECT_EQ(t.alive, 3);  // detached at once, freed later
        EXPECT_EQ(t.c->GetParent(), nullptr);
    };
    t.Pass("update");
    EXPECT_EQ(t.alive, 2);
}

TEST(ViewPass, GroupWhoseCallbackDestroysItOrWhoseChildDestroysIt) {
    Log log;
    int alive = 0;
    DrawGroup root;
    auto* g = new DrawGroup;
    auto* child = new Probe("K", &log, &alive);
    g->AddChild(child);
    root.AddChild(g);
    // The group's own callback runs before its children are updated, so K never logs an update,
    // and K is freed together with the group.
    g->m_pfnUpdate = [](DrawView* v) { v->Destroy(); };
    root.Update();
    EXPECT_EQ(root.GetFirstChild(), nullptr);
    EXPECT_EQ(alive, 0);
    EXPECT_TRUE(Only(log, "update").empty());

    auto* g2 = new DrawGroup;
    auto* k1 = new Probe("K1", &log, &alive);
    auto* k2 = new Probe("K2", &log, &alive);
    g2->AddChild(k1);
    g2->AddChild(k2);
    root.AddChild(g2);
    // The child destroys the group whose pass is running. K2 must not be updated after that, and
    // both children are freed by the time the root's pass returns.
    k1->onUpdate = [g2] { g2->Destroy(); };
    log.clear();
    root.Update();
    EXPECT_EQ(Only(log, "update"), (Log{"update K1"}));
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(root.GetFirstChild(), nullptr);
}

// ---- messages ----

TEST(ViewMessages, CountAddsTheWholeSubtree) {
    Log log;
    DrawGroup top;
    auto* inner = new DrawGroup;
    for (int i = 0; i < 3; ++i) inner->AddChild(new Probe("n", &log));
    top.AddChild(new Probe("x", &log));
    top.AddChild(inner);
    int32_t count = 0;
    top.OnMessage(VIEWMSG_COUNT, reinterpret_cast<ViewWord>(&count), 0);
    // The group counts itself: top, x and inner make 3, and the three views inside make 6.
    EXPECT_EQ(count, 6);
    // Starting from 10 shows that the message adds to the count and does not set it.
    count = 10;
    top.Send(SENDMODE_BROADCAST, VIEWMSG_COUNT, reinterpret_cast<ViewWord>(&count), 0);
    // A broadcast tells every view, and every group counts its subtree again.
    EXPECT_EQ(count, 10 + 6 + 1 + 4 + 3);
}

TEST(ViewMessages, SendModes) {
    Log log;
    ProbeGroup top("top", &log);
    auto* mid = new ProbeGroup("mid", &log);
    auto* x = new Probe("x", &log);
    auto* y = new Probe("y", &log);
    auto* z = new Probe("z", &log);
    mid->AddChild(y);
    mid->AddChild(z);
    top.AddChild(x);
    top.AddChild(mid);

    // Mode 1 without an active child: 1, nobody told.
    EXPECT_EQ(top.Send(SENDMODE_ACTIVE, 0x7777, 0, 0), 1u);
    EXPECT_TRUE(log.empty());
    // Mode 1 down the active chain: only its last view is told.
    top.SetActiveChild(mid);
    mid->SetActiveChild(z);
    // Drops anything that activating the views has logged.
    log.clear();
    top.Send(SENDMODE_ACTIVE, 0x7777, 0, 0);
    EXPECT_EQ(Only(log, "told"), (Log{"told z"}));
    log.clear();
    top.Send(SENDMODE_OLDEST, 0x7777, 0, 0);
    EXPECT_EQ(Only(log, "told"), (Log{"told x"}));
    log.clear();
    EXPECT_EQ(top.Send(SENDMODE_BROADCAST, 0x7777, 0, 0), 1u);
    // Each group is told before its children, and the children from oldest to newest.
    EXPECT_EQ(Only(log, "told"), (Log{"told top", "told x", "told mid", "told y", "told z"}));
    log.clear();
    EXPECT_EQ(top.Send(SENDMODE_SELF, 0x7777, 0, 0), 1u);
    EXPECT_EQ(Only(log, "told"), (Log{"told top"}));
    // An unknown mode answers 1, the same as a message that nobody took.
    EXPECT_EQ(top.Send(9, 0x7777, 0, 0), 1u);

    // Mode 4: the first view in pre-order whose OnMessage answers 0.
    y->answerZeroTo = 0x5555;
    // Both would answer 0, but y comes first, and the search must end there without asking z.
    z->answerZeroTo = 0x5555;
    log.clear();
    EXPECT_EQ(top.Send(SENDMODE_FIND, 0x5555, 0, 0), W(static_cast<ssView*>(y)));
    EXPECT_EQ(Only(log, "asked"), (Log{"asked y"}));
    EXPECT_EQ(top.Send(SENDMODE_FIND, 0x5556, 0, 0), 0u);
    // A group that answers 0 itself is the answer (DrawGroup answers 0 to
    // VIEWMSG_UPDATE).
    EXPECT_EQ(top.Send(SENDMODE_FIND, VIEWMSG_UPDATE, 0, 0), W(static_cast<ssView*>(&top)));
    EXPECT_EQ(x->Send(SENDMODE_FIND, 0x5555, 0, 0), 0u);
}

TEST(ViewMessages, HitTestStopsAtTheFirstHitAndKeepsThePointLocal) {
    Abc t;
    // The fraction of the position is dropped before the point is made local: 15 - 10 = 5, where
    // 15 - 10.9 would come to 4 once cut to an integer.
    t.group->m_vPos = {10.9f, 20.0f, 0.0f};
    // M, between B and C, marks itself hit with a stand-in pointer.
    struct Marker : Probe {
        using Probe::Probe;
        // Logs through Probe and then reports itself as hit. The pointer is compared with null and
        // not followed, so it need not be a real sprite.
        uint32_t OnMessage(uint32_t msg, ViewWord a, ViewWord b) override {
            Probe::OnMessage(msg, a, b);
            if (msg == VIEWMSG_HITTEST)
                *reinterpret_cast<DxDraw::DxSprite**>(b) = reinterpret_cast<DxDraw::DxSprite*>(this);
            return 1;
        }
    };
    auto* m = new Marker("M", &t.log, &t.alive);
    // C is taken out and a new one added after M, which makes the order A, B, M, C.
    t.group->RemoveChild(t.c);
    delete t.c;
    t.group->AddChild(m);
    t.group->AddChild(t.c = new Probe("C", &t.log, &t.alive));
    POINT p{15, 25};
    DxDraw::DxSprite* hit = nullptr;
    t.log.clear();
    EXPECT_EQ(t.group->OnMessage(VIEWMSG_HITTEST, W(&p), W(&hit)), 1u);
    EXPECT_EQ(Only(t.log, "hit"), (Log{"hit C", "hit M"}));
    // After a hit the point stays in the group's coordinates, and the older views B and A were not
    // asked.
    EXPECT_EQ(p, (POINT{5, 5}));
    EXPECT_NE(hit, nullptr);

    t.group->RemoveChild(m);
    delete m;
    p = {15, 25};
    // The variable still holds the pointer from the first call, so finding null afterwards shows
    // that a pass without a hit clears it. The point, too, is back in its original coordinates.
    EXPECT_EQ(t.group->OnMessage(VIEWMSG_HITTEST, W(&p), W(&hit)), 0u);
    EXPECT_EQ(p, (POINT{15, 25}));
    EXPECT_EQ(hit, nullptr);
    // A hidden group reports no hit.
    t.group->Hide();
    EXPECT_EQ(t.group->OnMessage(VIEWMSG_HITTEST, W(&p), W(&hit)), 0u);
}

}  // namespace
}  // namespace nesu
