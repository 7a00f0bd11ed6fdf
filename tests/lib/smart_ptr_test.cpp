#include "lib/smart_ptr.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "lib/geometry.h"

namespace nesu {
namespace {

// Stand-in for an object whose release is its own (a sprite detaching from
// its group): counts the releases and deletes itself.
struct Releasable {
    explicit Releasable(int* released) : released_(released) {}
    void Release() {
        ++*released_;
        delete this;
    }
    int* released_;
};

// A type whose release goes through a specialised release_traits.
struct Detachable {
    bool* detached;
    int* deleted;
};

}  // namespace

template <>
struct release_traits<Detachable> {
    static void Release(Detachable* p) {
        *p->detached = true;  // detach first, then delete
        ++*p->deleted;
        delete p;
    }
};

namespace {

// Counts array constructions and destructions.
struct Counted {
    static inline int alive = 0;
    Counted() { ++alive; }
    ~Counted() { --alive; }
};

TEST(SharedPtr, LastCopyDestroysThroughTheDeleter) {
    int released = 0;
    SharedPtr<Releasable> a(new Releasable(&released), release_deleter<Releasable>());
    EXPECT_EQ(a.use_count(), 1);
    SharedPtr<Releasable> b = a;
    SharedPtr<Releasable> c = b;
    EXPECT_EQ(a.use_count(), 3);
    a.Release();
    EXPECT_FALSE(a);
    b.Release();
    EXPECT_EQ(released, 0);  // earlier releases only count down
    EXPECT_EQ(c.use_count(), 1);
    c.Release();
    EXPECT_EQ(released, 1);
    c.Release();  // an empty holder does nothing
    EXPECT_EQ(released, 1);
}

TEST(SharedPtr, SpecialisedReleaseDetachesThenDeletes) {
    bool detached = false;
    int deleted = 0;
    {
        SharedPtr<Detachable> s(new Detachable{&detached, &deleted}, release_deleter<Detachable>());
        SharedPtr<Detachable> t = std::move(s);
        EXPECT_FALSE(s);
        EXPECT_EQ(t.use_count(), 1);
    }
    EXPECT_TRUE(detached);
    EXPECT_EQ(deleted, 1);
}

TEST(SharedPtr, ArraysAreFreedOnceWithAllElements) {
    {
        SharedPtr<Counted> a(new Counted[5], array_deleter<Counted>());
        EXPECT_EQ(Counted::alive, 5);
        SharedPtr<Counted> b;
        b = a;
        SharedPtr<Counted> c;
        c = std::move(b);
        EXPECT_EQ(a.use_count(), 2);
    }
    EXPECT_EQ(Counted::alive, 0);

    SharedPtr<POINT> points(new POINT[3], array_deleter<POINT>());
    points[2] = POINT{4, 5};
    EXPECT_EQ(points.get()[2], (POINT{4, 5}));
    // A null pointer still gets a count block; nothing is destroyed.
    SharedPtr<RECT> none(nullptr, array_deleter<RECT>());
    EXPECT_EQ(none.use_count(), 1);
}

TEST(SharedPtr, CopiesOnManyThreadsFreeOnce) {
    SharedPtr<Counted> shared(new Counted[2], array_deleter<Counted>());
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([copy = shared]() mutable {
            for (int k = 0; k < 5000; ++k) {
                SharedPtr<Counted> local = copy;
                local.Release();
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(shared.use_count(), 1);
    shared.Release();
    EXPECT_EQ(Counted::alive, 0);
}

TEST(ScopedHolder, ResetDestroysTheOldPointeeOnly) {
    {
        ScopedHolder<Counted, array_deleter<Counted>> h(new Counted[2]);
        EXPECT_EQ(Counted::alive, 2);
        Counted* same = h.get();
        h.Reset(same);  // the held pointer again: nothing happens
        EXPECT_EQ(Counted::alive, 2);
        h.Reset(new Counted[3]);
        EXPECT_EQ(Counted::alive, 3);
        h.Reset(nullptr);
        EXPECT_EQ(Counted::alive, 0);
        EXPECT_FALSE(h);
        h.Reset(new Counted[1]);  // the kept deleter serves again
        EXPECT_EQ(Counted::alive, 1);
    }
    EXPECT_EQ(Counted::alive, 0);  // destruction resets

    ScopedHolder<Counted, array_deleter<Counted>> empty;
    empty.Reset();  // nothing held, nothing made
    EXPECT_FALSE(empty);
}

TEST(DeleterImpl, CloneMakesADeleterOfTheSameKind) {
    int released = 0;
    deleter_impl<Releasable, release_deleter<Releasable>> d;
    deleter_base<Releasable>* copy = d.Clone();
    copy->Destroy(new Releasable(&released));
    copy->Destroy(nullptr);  // null is left alone
    EXPECT_EQ(released, 1);
    delete copy;
}

}  // namespace
}  // namespace nesu
