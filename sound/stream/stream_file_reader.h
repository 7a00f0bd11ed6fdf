// CStreamFileReader: a sound stream read from a plain file.
#pragma once

#include "sound/stream/stream_reader.h"

namespace nesu {

class CStreamFileReader final : public CComImpl<IStreamReader> {
public:
    CStreamFileReader() = default;

    HRESULT QueryInterface(const GUID& iid, void** out) override;
    int Open(std::u16string_view path) override;
    int Close() override;
    uint32_t Read(void* buffer, uint32_t bytes) override;
    int64_t Seek(int64_t offset, int origin) override;
    int64_t Tell() override;
    uint64_t GetSize() override { return m_nSize; }

private:
    ~CStreamFileReader() override;

    int m_hFile = -1;  // the descriptor, -1 while closed
    uint64_t m_nSize = 0;
};

}  // namespace nesu
