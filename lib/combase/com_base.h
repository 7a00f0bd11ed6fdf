// Reference counting of the COM-style objects.
//
// CComImpl<I> implements AddRef and Release of an interface I for archive,
// member and sound objects; the class adds its own QueryInterface:
//
//   class CThing : public CComImpl<IThing> {
//   public:
//       HRESULT QueryInterface(const GUID& iid, void** out) override {
//           return AnswerInterface(this, iid, out, {&IID_IUnknown, &IID_IThing});
//       }
//   };
//   IThing* t = new CThing;   // count 1: the creator's reference
//   t->Release();             // destroys it
//
// CComBaseT<IUnknown> is the aggregatable base of the database wrappers:
// its three IUnknown calls go to an outer object when one is given, else to
// the Internal* calls, which a class overrides (usually only
// InternalQueryInterface).
//
// Counts change atomically, so AddRef and Release are safe from any thread.
// A Release on a count that is already 0 changes nothing: CComImpl reports
// it as an internal assertion, CComBaseT ignores it.
#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>

#include "lib/combase/com_types.h"
#include "lib/debug.h"
#include "lib/report_sites.h"

namespace nesu {

// QueryInterface helper: when iid is one of ids, stores self in *out, adds a
// reference and returns S_OK; otherwise null and E_NOINTERFACE.
template <class T>
HRESULT AnswerInterface(T* self, const GUID& iid, void** out, std::initializer_list<const GUID*> ids) {
    if (!out) return E_POINTER;
    for (const GUID* id : ids) {
        if (*id == iid) {
            *out = self;
            self->AddRef();
            return S_OK;
        }
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

namespace combase_detail {
// Decrements count unless it is already 0. Returns the count before the
// decrement (0 when nothing changed).
inline int32_t DecrementAboveZero(std::atomic<int32_t>& count) {
    int32_t c = count.load(std::memory_order_relaxed);
    while (c > 0 && !count.compare_exchange_weak(c, c - 1, std::memory_order_acq_rel, std::memory_order_relaxed)) {
    }
    return c > 0 ? c : 0;
}
}  // namespace combase_detail

template <class I>
class CComImpl : public I {
public:
    uint32_t AddRef() override { return static_cast<uint32_t>(count_.fetch_add(1, std::memory_order_relaxed) + 1); }

    uint32_t Release() override {
        int32_t before = combase_detail::DecrementAboveZero(count_);
        if (before == 0) {
            NESU_ASSERT_SITE(false, u"0", sites::kComReleaseAtZero);
            return 0;
        }
        if (before == 1) {
            delete this;
            return 0;
        }
        return static_cast<uint32_t>(before - 1);
    }

protected:
    CComImpl() = default;
    ~CComImpl() override = default;
    CComImpl(const CComImpl&) = delete;
    CComImpl& operator=(const CComImpl&) = delete;

    // The reference count; only AddRef and Release change it.
    std::atomic<int32_t> count_{1};
};

template <class Base = IUnknown>
class CComBaseT : public Base {
public:
    explicit CComBaseT(IUnknown* outer = nullptr) : outer_(outer) {}
    CComBaseT(const CComBaseT&) = delete;
    CComBaseT& operator=(const CComBaseT&) = delete;

    HRESULT QueryInterface(const GUID& iid, void** out) override {
        return outer_ ? outer_->QueryInterface(iid, out) : InternalQueryInterface(iid, out);
    }
    uint32_t AddRef() override { return outer_ ? outer_->AddRef() : InternalAddRef(); }
    uint32_t Release() override { return outer_ ? outer_->Release() : InternalRelease(); }

    ~CComBaseT() override = default;

    // Base: answers nothing.
    virtual HRESULT InternalQueryInterface(const GUID& /*iid*/, void** out) {
        if (!out) return E_POINTER;
        *out = nullptr;
        return E_NOINTERFACE;
    }
    virtual uint32_t InternalAddRef() {
        return static_cast<uint32_t>(count_.fetch_add(1, std::memory_order_relaxed) + 1);
    }
    // A count of 0 stays 0 and nothing happens; the last reference deletes
    // the object through its virtual destructor.
    virtual uint32_t InternalRelease() {
        int32_t before = combase_detail::DecrementAboveZero(count_);
        if (before == 0) return 0;
        if (before == 1) {
            delete this;
            return 0;
        }
        return static_cast<uint32_t>(before - 1);
    }

protected:
    // The reference count; only the Internal* calls change it.
    std::atomic<int32_t> count_{1};

private:
    IUnknown* outer_;
};

}  // namespace nesu
