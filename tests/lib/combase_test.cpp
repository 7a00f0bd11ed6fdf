/*
 * Checks the reference counting and interface lookup of CComImpl and CComBaseT, and the ownership
 * rules of ComPtr. Two small classes add one to a counter in the test when they are destroyed, so
 * a test can tell the release that merely lowers the count from the one that ends the object. The
 * expected return values of AddRef and Release trace the count step by step, so the order of the
 * calls matters.
 */
#include "lib/combase/com_base.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "lib/combase/com_ptr.h"
#include "lib/debug.h"

namespace nesu {
namespace {

// The two identifiers differ in their last byte alone, so a comparison that skipped the tail would
// mix them up.
constexpr GUID IID_IThing = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr GUID IID_Other = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 9}};

class IThing : public IUnknown {
public:
    virtual int Value() = 0;
};

// Counts destructions so that tests see exactly when an object goes.
class CThing final : public CComImpl<IThing> {
public:
    explicit CThing(int* destroyed) : destroyed_(destroyed) {}
    HRESULT QueryInterface(const GUID& iid, void** out) override {
        return AnswerInterface(this, iid, out, {&IID_IUnknown, &IID_IThing});
    }
    int Value() override { return 7; }
    // Sets the inherited count directly, to get a live object with a count of zero, which balanced
    // calls cannot give.
    void SetCountForTest(int32_t n) { count_ = n; }

private:
    // Private, so a test cannot put a CThing on the stack or delete it through its own type; it
    // has to go by Release.
    ~CThing() override { ++*destroyed_; }
    // Belongs to the test and must outlive the object, since the destructor writes through it.
    int* destroyed_;
};

class CBaseThing final : public CComBaseT<IUnknown> {
public:
    explicit CBaseThing(int* destroyed, IUnknown* outer = nullptr) : CComBaseT(outer), destroyed_(destroyed) {}
    // Public, unlike that of CThing, because a test deletes an inner object directly.
    ~CBaseThing() override { ++*destroyed_; }
    void SetCountForTest(int32_t n) { count_ = n; }
    HRESULT InternalQueryInterface(const GUID& iid, void** out) override {
        return AnswerInterface(this, iid, out, {&IID_IUnknown, &IID_IThing});
    }

private:
    int* destroyed_;
};

TEST(CComImpl, CountsFromOneAndTheLastReleaseDestroys) {
    int destroyed = 0;
    IThing* t = new CThing(&destroyed);
    EXPECT_EQ(t->AddRef(), 2u);
    EXPECT_EQ(t->Release(), 1u);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(t->Release(), 0u);
    EXPECT_EQ(destroyed, 1);
}

TEST(CComImpl, ReleaseAtZeroAssertsAndDeletesNothing) {
    int destroyed = 0;
    auto* t = new CThing(&destroyed);
    t->SetCountForTest(0);
    AssertionCapture asserts;
    EXPECT_EQ(t->Release(), 0u);
    EXPECT_EQ(destroyed, 0);
    ASSERT_EQ(asserts.count(), 1u);
    const AssertionReport r = asserts.reports()[0];
    EXPECT_EQ(r.expression, u"0");
    EXPECT_EQ(r.source, u"lib/combase");
    EXPECT_EQ(r.line, 33);
    // Puts the one reference back, so that the next Release destroys the object and nothing leaks.
    t->SetCountForTest(1);
    EXPECT_EQ(t->Release(), 0u);
    EXPECT_EQ(destroyed, 1);
}

TEST(CComImpl, QueryInterfaceAnswersItsOwnIdentifiersOnly) {
    int destroyed = 0;
    ComPtr<IThing> t(new CThing(&destroyed));
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(t->QueryInterface(IID_IThing, &p), S_OK);
    EXPECT_EQ(p, t.get());
    EXPECT_EQ(t->Release(), 1u);  // QueryInterface added one
    EXPECT_EQ(t->QueryInterface(IID_IUnknown, &p), S_OK);
    t->Release();
    // p is still set from the successful call before, so the null afterwards shows that a refusal
    // clears it.
    EXPECT_EQ(t->QueryInterface(IID_Other, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(t->QueryInterface(IID_IThing, nullptr), E_POINTER);
}

TEST(CComImpl, CountsStayExactUnderThreads) {
    int destroyed = 0;
    IThing* t = new CThing(&destroyed);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([t] {
            // Every AddRef is paired with a Release in the same thread while the test keeps its
            // own reference, so the count never falls below one and ends at one. A lost update
            // would show as an early destruction or a wrong last count.
            for (int k = 0; k < 20000; ++k) {
                t->AddRef();
                t->Release();
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(t->Release(), 0u);
    EXPECT_EQ(destroyed, 1);
}

TEST(CComBaseT, InternalCallsWithoutAnOuterObject) {
    int destroyed = 0;
    auto* b = new CBaseThing(&destroyed);
    EXPECT_EQ(b->AddRef(), 2u);
    void* p = nullptr;
    EXPECT_EQ(b->QueryInterface(IID_IThing, &p), S_OK);
    EXPECT_EQ(p, b);
    // The count went 1 at creation, 2 by AddRef and 3 by QueryInterface, so three releases lead to
    // zero.
    EXPECT_EQ(b->Release(), 2u);
    EXPECT_EQ(b->Release(), 1u);
    EXPECT_EQ(b->Release(), 0u);
    EXPECT_EQ(destroyed, 1);
}

TEST(CComBaseT, ForwardsToTheOuterObject) {
    int outer_destroyed = 0, inner_destroyed = 0;
    auto* outer = new CBaseThing(&outer_destroyed);
    {
        // The inner object's life is its owner's business: it is deleted
        // directly, never through its forwarded Release.
        auto* inner = new CBaseThing(&inner_destroyed, outer);
        EXPECT_EQ(inner->AddRef(), 2u);  // the outer object's count
        void* p = nullptr;
        EXPECT_EQ(inner->QueryInterface(IID_IThing, &p), S_OK);
        EXPECT_EQ(p, outer);
        // AddRef and QueryInterface through the inner object raised the outer count from one to
        // three. Two releases leave the reference from its creation, so the outer object outlives
        // the inner one.
        EXPECT_EQ(inner->Release(), 2u);
        EXPECT_EQ(inner->Release(), 1u);
        delete inner;
    }
    EXPECT_EQ(inner_destroyed, 1);
    EXPECT_EQ(outer_destroyed, 0);
    outer->Release();
    EXPECT_EQ(outer_destroyed, 1);
}

TEST(CComBaseT, BaseQueryInterfaceAnswersNothing) {
    // Has no InternalQueryInterface of its own, so even IID_IUnknown is refused. The non-null
    // start value of out shows that the pointer is cleared.
    struct Plain final : CComBaseT<IUnknown> {};
    auto* p = new Plain;
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(p->QueryInterface(IID_IUnknown, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(p->Release(), 0u);
}

TEST(CComBaseT, InternalReleaseAtZeroDoesNothing) {
    int destroyed = 0;
    auto* b = new CBaseThing(&destroyed);
    b->SetCountForTest(0);
    AssertionCapture asserts;
    EXPECT_EQ(b->Release(), 0u);
    EXPECT_EQ(destroyed, 0);
    // Here a release at zero is silent, while the same call on a CComImpl object raises an
    // assertion.
    EXPECT_EQ(asserts.count(), 0u);
    b->SetCountForTest(1);
    EXPECT_EQ(b->Release(), 0u);
    EXPECT_EQ(destroyed, 1);
}

TEST(ComPtr, TakesOverWithoutAddRefAndReleasesOnce) {
    int destroyed = 0;
    {
        ComPtr<IThing> a(new CThing(&destroyed));
        ComPtr<IThing> b = a;  // copy adds one
        EXPECT_EQ(a->AddRef(), 3u);
        a->Release();
        // A move passes the reference on without changing the count, which stays at two for a and
        // c. The reset of c leaves one, and the end of the scope releases that through a.
        ComPtr<IThing> c = std::move(b);
        EXPECT_FALSE(b);
        EXPECT_EQ(c->Value(), 7);
        c.reset();
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);

    ComPtr<IThing> d(new CThing(&destroyed));
    // detach gives up the pointer without a release, so the count is still one and the caller now
    // owes the Release.
    IThing* raw = d.detach();
    EXPECT_FALSE(d);
    EXPECT_EQ(raw->Release(), 0u);
    EXPECT_EQ(destroyed, 2);
}

}  // namespace
}  // namespace nesu
