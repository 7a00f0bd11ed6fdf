/*
 * Serves a plain file as a byte stream over a POSIX descriptor. A descriptor of -1 marks the
 * closed state, in which reads give 0 and positions -1. The size is taken once in Open, so GetSize
 * does not follow later changes to the file.
 */
#include "sound/stream/stream_file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "lib/file.h"

namespace nesu {

IStreamReader* CreateStreamFileReader() { return new (std::nothrow) CStreamFileReader; }

CStreamFileReader::~CStreamFileReader() {
    if (m_hFile >= 0) ::close(m_hFile);
}

HRESULT CStreamFileReader::QueryInterface(const GUID& iid, void** out) {
    return AnswerInterface(this, iid, out, {&IID_IUnknown});
}

int CStreamFileReader::Open(std::u16string_view path) {
    Close();
    std::string native = NativePath(path);
    if (native.empty()) return 0;
    int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    struct stat st;
    // Opening a directory read-only can succeed, so the type is checked too.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return 0;
    }
    // Stored only after the checks, so a failed Open leaves the reader closed.
    m_hFile = fd;
    m_nSize = static_cast<uint64_t>(st.st_size);
    return 1;
}

int CStreamFileReader::Close() {
    if (m_hFile >= 0) ::close(m_hFile);
    m_hFile = -1;
    m_nSize = 0;
    return 1;
}

uint32_t CStreamFileReader::Read(void* buffer, uint32_t bytes) {
    if (m_hFile < 0) return 0;
    auto* p = static_cast<uint8_t*>(buffer);
    uint32_t done = 0;
    while (done < bytes) {
        ssize_t n = ::read(m_hFile, p + done, bytes - done);
        // A signal can interrupt the read before any byte arrives; that is no end of data. Other
        // errors stop the loop but keep the bytes already read.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<uint32_t>(n);
    }
    return done;
}

int64_t CStreamFileReader::Seek(int64_t offset, int origin) {
    if (m_hFile < 0) return -1;
    return SetFilePointer64(m_hFile, offset, origin);
}

int64_t CStreamFileReader::Tell() {
    if (m_hFile < 0) return -1;
    return SetFilePointer64(m_hFile, 0, kFileCurrent);
}

}  // namespace nesu
