// Fixed-width COM-style identifiers, result codes and the IUnknown shape.
//
// Every COM-style object of the engine (archives, archive members, mapped
// files, sound stream readers, database wrappers) is reached through an
// interface that begins with IUnknown's three calls:
//
//   void* p = nullptr;
//   if (obj->QueryInterface(IID_IArchive, &p) == S_OK) {
//       auto* archive = static_cast<IArchive*>(p);   // one more reference
//       ...
//       archive->Release();
//   }
//
// Objects are destroyed only by their last Release, never by delete: the
// destructors of the interfaces are protected.
#pragma once

#include <cstdint>
#include <cstring>

namespace nesu {

// A 128-bit interface identifier, laid out as the classic GUID record.
struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];

    friend bool operator==(const GUID& a, const GUID& b) {
        return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
               std::memcmp(a.Data4, b.Data4, sizeof a.Data4) == 0;
    }
};
static_assert(sizeof(GUID) == 16);

// Result of QueryInterface: 0 success, negative failure.
using HRESULT = int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);

// The standard identifier of IUnknown itself.
inline constexpr GUID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

class IUnknown {
public:
    // Answers an identifier this object implements with itself (or the
    // object it stands for) and one more reference; otherwise stores null
    // and returns E_NOINTERFACE.
    virtual HRESULT QueryInterface(const GUID& iid, void** out) = 0;
    // Adds a reference; returns the new count.
    virtual uint32_t AddRef() = 0;
    // Drops a reference; returns the new count. The last one destroys the
    // object.
    virtual uint32_t Release() = 0;

protected:
    virtual ~IUnknown() = default;
};

}  // namespace nesu
