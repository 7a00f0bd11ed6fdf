// Byte sources of sound streams: a plain file or an archive member.
//
//   IStreamReader* r = CreateStreamArchiveReader(sound_archive);  // or CreateStreamFileReader()
//   if (r && r->Open(u"bgm/title.ogg")) { ...Read, Seek, Tell... }
//   r->Release();
//
// Positions are byte offsets from the stream's start. Seek takes origin 0
// (start), 1 (current) or 2 (end: the size plus the offset, for both
// kinds) and answers the new position, or -1 (position kept) when the
// target is before the start (or, in a member, past its end) or the
// origin is unknown.
#pragma once

#include <cstdint>
#include <string_view>

#include "lib/archive/archive.h"
#include "lib/combase/com_base.h"

namespace nesu {

class IStreamReader : public IUnknown {
public:
    // Closes what was open, then opens the stream; false when it cannot.
    virtual int Open(std::u16string_view name) = 0;
    virtual int Close() = 0;
    // The bytes read: 0 at the end, on failure or while closed.
    virtual uint32_t Read(void* buffer, uint32_t bytes) = 0;
    virtual int64_t Seek(int64_t offset, int origin) = 0;
    virtual int64_t Tell() = 0;
    virtual uint64_t GetSize() = 0;

protected:
    ~IStreamReader() override = default;
};

// A closed reader over plain files (paths as the disk has them); null when
// memory runs out.
IStreamReader* CreateStreamFileReader();
// A closed reader over members of `archive`, which it holds a reference
// on; null when memory runs out or there is no archive.
IStreamReader* CreateStreamArchiveReader(IArchive* archive);

}  // namespace nesu
