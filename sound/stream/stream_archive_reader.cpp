/*
 * Serves one archive member at a time as a byte stream. Open and Seek decide whether the position
 * counts as the end, and Read and Tell consult that flag before they ask the member. Seek works
 * out absolute offsets itself, so the member is only given positions from its start.
 */
#include "sound/stream/stream_archive_reader.h"

#include <new>

namespace nesu {

IStreamReader* CreateStreamArchiveReader(IArchive* archive) {
    if (!archive) return nullptr;
    return new (std::nothrow) CStreamArchiveReader(archive);
}

CStreamArchiveReader::CStreamArchiveReader(IArchive* archive) : m_pArchive(archive->Clone()) {}

CStreamArchiveReader::~CStreamArchiveReader() {
    Close();
    if (m_pArchive) m_pArchive->Release();
}

HRESULT CStreamArchiveReader::QueryInterface(const GUID& iid, void** out) {
    return AnswerInterface(this, iid, out, {&IID_IUnknown});
}

int CStreamArchiveReader::Open(std::u16string_view name) {
    Close();
    if (!m_pArchive) return 0;
    m_pFile = m_pArchive->OpenFile(name);
    if (!m_pFile) return 0;
    // An empty member is at its end from the outset.
    m_bAtEnd = m_pFile->GetSize() == 0;
    return 1;
}

int CStreamArchiveReader::Close() {
    if (m_pFile) m_pFile->Release();
    m_pFile = nullptr;
    m_bAtEnd = false;
    return 1;
}

uint32_t CStreamArchiveReader::Read(void* buffer, uint32_t bytes) {
    if (!m_pFile || m_bAtEnd) return 0;
    const uint64_t size = m_pFile->GetSize();
    const int64_t at = m_pFile->Tell();
    // Keeps the subtraction below from wrapping. With 1000 bytes and the position at 900, a
    // request for 4096 is cut to 100.
    if (at < 0 || static_cast<uint64_t>(at) >= size) return 0;
    const uint64_t rest = size - static_cast<uint64_t>(at);
    return static_cast<uint32_t>(m_pFile->Read(buffer, bytes < rest ? bytes : rest));
}

int64_t CStreamArchiveReader::Seek(int64_t offset, int origin) {
    if (!m_pFile) return -1;
    const int64_t size = static_cast<int64_t>(m_pFile->GetSize());
    int64_t base;
    switch (origin) {
        case kSeekBegin: base = 0; break;
        case kSeekCurrent: base = Tell(); break;
        case kSeekEnd: base = size; break;
        default: return -1;
    }
    // Compares before adding, so a huge offset cannot overflow the sum. From the end of a
    // 1000-byte member, offsets -1000 to 0 pass.
    if (base < 0 || offset < -base || offset > size - base) return -1;
    const int64_t target = base + offset;
    if (target == size) {
        // The member cannot stand at its end; keep that position here.
        m_bAtEnd = true;
        return target;
    }
    if (m_pFile->Seek(target, kSeekBegin) != target) return -1;
    // Cleared only after the member has moved, so a failed seek leaves an end position in force.
    m_bAtEnd = false;
    return target;
}

int64_t CStreamArchiveReader::Tell() {
    if (!m_pFile) return -1;
    if (m_bAtEnd) return static_cast<int64_t>(m_pFile->GetSize());
    return m_pFile->Tell();
}

uint64_t CStreamArchiveReader::GetSize() { return m_pFile ? m_pFile->GetSize() : 0; }

}  // namespace nesu
