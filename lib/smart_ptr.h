// The engine's reference-counted and scoped pointers with type-erased
// deleters.
//
// A deleter_base<T> knows how to dispose of a T; deleter_impl<T, D> is the
// one for a policy D:
//   array_deleter<T>    array delete (arrays of points, rectangles, menu
//                       entries, sprite frames, sprite pointers: only the
//                       pointer array is freed, never the pointees)
//   release_deleter<T>  the object's own release: release_traits<T>::Release,
//                       which calls p->Release() unless a type specialises it
//                       (a sprite's release runs its destroy slot: detach
//                       from the parent group, then delete)
//
//   SharedPtr<POINT> points(new POINT[4], array_deleter<POINT>());
//   SharedPtr<POINT> copy = points;   // count 2
//   points.Release();                 // count 1, nothing freed
//   // the last copy going away frees the array
//
//   ScopedHolder<RECT, array_deleter<RECT>> rects(new RECT[8]);
//   rects.Reset(new RECT[16]);        // the first array is freed
//
// The count of a SharedPtr changes atomically; one SharedPtr object itself
// is used by one thread at a time.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace nesu {

template <class T>
class deleter_base {
public:
    virtual ~deleter_base() = default;
    // Disposes of p (nothing when p is null).
    virtual void Destroy(T* p) = 0;
    // A new deleter of the same kind.
    virtual deleter_base* Clone() const = 0;
};

template <class T>
struct array_deleter {
    void operator()(T* p) const { delete[] p; }
};

// How release_deleter lets go of one object; specialise for types whose
// release is not a member Release().
template <class T>
struct release_traits {
    static void Release(T* p) { p->Release(); }
};

template <class T>
struct release_deleter {
    void operator()(T* p) const { release_traits<T>::Release(p); }
};

template <class T, class D>
class deleter_impl final : public deleter_base<T> {
public:
    void Destroy(T* p) override {
        if (p) D()(p);
    }
    deleter_base<T>* Clone() const override { return new deleter_impl; }
};

template <class T>
class SharedPtr {
public:
    SharedPtr() = default;
    // Takes p over with a new count block (count 1) and a deleter of policy D.
    template <class D>
    SharedPtr(T* p, D /*policy*/) : p_(p), block_(new CountBlock{{1}, new deleter_impl<T, D>}) {}

    SharedPtr(const SharedPtr& o) : p_(o.p_), block_(o.block_) {
        if (block_) block_->count.fetch_add(1, std::memory_order_relaxed);
    }
    SharedPtr(SharedPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)), block_(std::exchange(o.block_, nullptr)) {}
    SharedPtr& operator=(SharedPtr o) noexcept {
        std::swap(p_, o.p_);
        std::swap(block_, o.block_);
        return *this;
    }
    ~SharedPtr() { Release(); }

    // Drops this copy's share; the last one destroys the pointee through the
    // deleter, then frees the deleter and the count block. The holder is
    // empty afterwards.
    void Release() {
        CountBlock* b = std::exchange(block_, nullptr);
        T* p = std::exchange(p_, nullptr);
        if (!b) return;
        if (b->count.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            if (p) b->deleter->Destroy(p);
            delete b->deleter;
            delete b;
        }
    }

    T* get() const { return p_; }
    T& operator*() const { return *p_; }
    T* operator->() const { return p_; }
    T& operator[](size_t i) const { return p_[i]; }
    explicit operator bool() const { return p_ != nullptr; }
    // The number of copies sharing the pointee (0 for an empty holder).
    int32_t use_count() const { return block_ ? block_->count.load(std::memory_order_relaxed) : 0; }

private:
    struct CountBlock {
        std::atomic<int32_t> count;
        deleter_base<T>* deleter;
    };
    T* p_ = nullptr;
    CountBlock* block_ = nullptr;
};

template <class T, class D>
class ScopedHolder {
public:
    ScopedHolder() = default;
    explicit ScopedHolder(T* p) { Reset(p); }
    ScopedHolder(const ScopedHolder&) = delete;
    ScopedHolder& operator=(const ScopedHolder&) = delete;
    ~ScopedHolder() { Reset(); }

    // Holds p instead: nothing when p is the held pointer; otherwise the old
    // pointee is destroyed and p stored. The deleter is made with the first
    // non-null pointer.
    void Reset(T* p) {
        if (p == p_) return;
        if (p_ && deleter_) deleter_->Destroy(p_);
        p_ = p;
        if (!deleter_ && p) deleter_ = new deleter_impl<T, D>;
    }
    // Destroys the pointee and the deleter; the holder is empty.
    void Reset() {
        if (p_ && deleter_) deleter_->Destroy(p_);
        p_ = nullptr;
        delete deleter_;
        deleter_ = nullptr;
    }

    T* get() const { return p_; }
    T& operator*() const { return *p_; }
    T* operator->() const { return p_; }
    T& operator[](size_t i) const { return p_[i]; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
    deleter_base<T>* deleter_ = nullptr;
};

}  // namespace nesu
