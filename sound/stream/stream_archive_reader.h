// CStreamArchiveReader: a sound stream read from an archive member.
//
// The member's own positioning cannot stand at its end and counts origin 2
// from its last byte; this reader keeps end positions itself, so that it
// answers as a file would (vorbisfile seeks to the end to find a stream's
// length).
#pragma once

#include "sound/stream/stream_reader.h"

namespace nesu {

class CStreamArchiveReader final : public CComImpl<IStreamReader> {
public:
    // Holds `archive` through its Clone (one reference more).
    explicit CStreamArchiveReader(IArchive* archive);

    HRESULT QueryInterface(const GUID& iid, void** out) override;
    int Open(std::u16string_view name) override;
    int Close() override;
    uint32_t Read(void* buffer, uint32_t bytes) override;
    int64_t Seek(int64_t offset, int origin) override;
    int64_t Tell() override;
    uint64_t GetSize() override;

private:
    ~CStreamArchiveReader() override;

    IArchive* m_pArchive;
    IArchiveFile* m_pFile = nullptr;  // the open member, null while closed
    bool m_bAtEnd = false;            // positioned at the member's end
};

}  // namespace nesu
