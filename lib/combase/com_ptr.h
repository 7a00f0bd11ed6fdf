// ComPtr<T>: holds one reference to a COM-style object and releases it.
//
// Constructed from a raw pointer it takes that reference over without
// AddRef (the creator's first reference passes into it):
//
//   ComPtr<IArchive> archive(OpenSafArchive(u"system.saf"));
//   if (!archive) return;
//   ComPtr<IArchiveFile> file(archive->OpenFile(u"bgm/title.ogg"));
//
// Copies add a reference; moves pass it on.
#pragma once

#include <cstddef>
#include <utility>

namespace nesu {

template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}  // NOLINT(google-explicit-constructor)
    explicit ComPtr(T* p) : p_(p) {}
    ComPtr(const ComPtr& o) : p_(o.p_) {
        if (p_) p_->AddRef();
    }
    ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    ComPtr& operator=(ComPtr o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    ~ComPtr() {
        if (p_) p_->Release();
    }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

    // Releases the held object and takes over p (no AddRef).
    void reset(T* p = nullptr) {
        T* old = std::exchange(p_, p);
        if (old) old->Release();
    }
    // Gives the reference to the caller; the holder becomes empty.
    T* detach() { return std::exchange(p_, nullptr); }
    // For out parameters: releases the held object and returns the slot.
    T** put() {
        reset();
        return &p_;
    }

private:
    T* p_ = nullptr;
};

}  // namespace nesu
