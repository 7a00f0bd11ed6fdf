/*
 * Produces a member's unpacked bytes in one call, by plain copy, zlib inflate or LZSS. The shared
 * base holds a reference on the stored member and the recorded unpacked size. Each ReadAll rewinds
 * the member first, so repeated calls do not depend on where it stood, but they do move its
 * position. Zlib members from kStreamThreshold packed bytes upward are inflated piece by piece;
 * smaller ones and LZSS data are read whole.
 */
#include "lib/archive/compressed_file.h"

#include <zlib.h>

#include <memory>
#include <new>

#include "lib/archive/lzss.h"

namespace nesu {
namespace {

// Zero bytes still allocates one, so null always means failure. The limit check matters where
// size_t is narrower than 64 bits.
std::unique_ptr<uint8_t[]> AllocateBytes(uint64_t n) {
    if (n > SIZE_MAX) return nullptr;
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[n ? static_cast<size_t>(n) : 1]);
}

// Reads the whole member from its start into a new buffer; null when it
// cannot be allocated or reads short.
std::unique_ptr<uint8_t[]> ReadPacked(IArchiveFile* member, uint64_t packed) {
    auto buffer = AllocateBytes(packed);
    if (!buffer) return nullptr;
    if (packed == 0) return buffer;
    member->Seek(0, kSeekBegin);
    if (member->Read(buffer.get(), packed) != packed) return nullptr;
    return buffer;
}

// Ends the zlib stream on every return path, but only if it was started. Copying is disabled
// because two copies would both end the same stream.
class InflateState {
public:
    InflateState() { ok_ = inflateInit(&zs_) == Z_OK; }
    ~InflateState() {
        if (ok_) inflateEnd(&zs_);
    }
    InflateState(const InflateState&) = delete;
    InflateState& operator=(const InflateState&) = delete;
    bool ok() const { return ok_; }
    z_stream* operator->() { return &zs_; }
    z_stream* get() { return &zs_; }

private:
    // Zeroed fields make zlib use its default allocator, and leave avail_in and avail_out at 0,
    // which InflateStream relies on for its first pass.
    z_stream zs_{};
    bool ok_ = false;
};

}  // namespace

CCompressedFileBase::CCompressedFileBase(IArchiveFile* member, uint64_t size) : member_(member), size_(size) {
    member_->AddRef();
}

CCompressedFileBase::~CCompressedFileBase() { member_->Release(); }

HRESULT CCompressedFileBase::QueryInterface(const GUID& iid, void** out) {
    if (out && iid == IID_IArchiveFile) return member_->QueryInterface(iid, out);
    return AnswerInterface(this, iid, out, {&IID_IUnknown, &IID_ICompressedFile});
}

uint64_t CFlatFile::ReadAll(void* destination) {
    const uint64_t packed = GetPackedSize();
    if (packed == 0) return 0;
    member_->Seek(0, kSeekBegin);
    // A short read shows up as a count below the packed size.
    return member_->Read(destination, packed);
}

uint64_t CZipFile::ReadAll(void* destination) {
    const uint64_t packed = GetPackedSize();
    if (size_ > UINT32_MAX) return 0;  // zlib counts output in 32 bits
    if (packed >= kStreamThreshold) return InflateStream(destination);

    auto input = ReadPacked(member_, packed);
    if (!input) return 0;
    InflateState zs;
    if (!zs.ok()) return 0;
    zs->next_in = input.get();
    zs->avail_in = static_cast<uInt>(packed);
    zs->next_out = static_cast<Bytef*>(destination);
    zs->avail_out = static_cast<uInt>(size_);
    const int rc = inflate(zs.get(), Z_NO_FLUSH);
    // The stream may end early; the count then is less than size_, and the caller has to compare.
    if (rc == Z_STREAM_END) return zs->total_out;
    // Z_OK with a full destination is normal: inflate can stop there before it has processed the
    // end of the stream.
    if (rc != Z_OK || zs->total_out != size_) return 0;
    // The destination is full: the stream must have nothing more to give.
    uint8_t spare = 0;
    zs->next_out = &spare;
    zs->avail_out = 1;
    const int more = inflate(zs.get(), Z_NO_FLUSH);
    if (zs->avail_out == 0) return 0;  // it would produce more than its size
    // Z_BUF_ERROR means no progress was possible, as when the trailer is cut off; every content
    // byte has been delivered by then.
    return more == Z_STREAM_END || more == Z_OK || more == Z_BUF_ERROR ? size_ : 0;
}

// Alternates between refilling input and handing out output room until the stream ends. It relies
// on ReadAll having limited size_ to 32 bits.
uint64_t CZipFile::InflateStream(void* destination) {
    auto input = AllocateBytes(kStreamThreshold);
    if (!input) return 0;
    InflateState zs;
    if (!zs.ok()) return 0;
    auto* out = static_cast<uint8_t*>(destination);
    uint64_t left = GetPackedSize();
    uint64_t produced = 0;
    // Once the destination is full, one spare byte of room shows whether the
    // stream would produce more than its recorded size.
    uint8_t spare = 0;
    bool full = false;
    member_->Seek(0, kSeekBegin);
    for (;;) {
        if (zs->avail_in == 0 && left > 0) {
            const uint64_t want = left < kStreamThreshold ? left : kStreamThreshold;
            const uint64_t got = member_->Read(input.get(), want);
            // Packed bytes are still due, so the member is shorter than recorded or cannot be
            // read.
            if (got == 0) return 0;
            // Subtracting what was really read lets a short read be continued on a later pass.
            left -= got;
            zs->next_in = input.get();
            zs->avail_in = static_cast<uInt>(got);
        }
        if (zs->avail_out == 0) {
            if (full) return 0;  // the spare byte was written
            const uint64_t room = size_ - produced;
            // With size_ 10 and produced 10, room is 0 and output switches to the spare byte.
            if (room == 0) {
                full = true;
                zs->next_out = &spare;
                zs->avail_out = 1;
            } else {
                zs->next_out = out + produced;
                zs->avail_out = static_cast<uInt>(room < UINT32_MAX ? room : UINT32_MAX);
            }
        }
        const uInt before = zs->avail_out;
        const int rc = inflate(zs.get(), Z_NO_FLUSH);
        // The spare byte is a probe and never counts as content.
        if (!full) produced += before - zs->avail_out;
        if (full && zs->avail_out == 0) return 0;
        if (rc == Z_STREAM_END) return produced;
        // A stream cut after its last byte (no trailer) still gave every byte.
        if (full && rc == Z_BUF_ERROR && zs->avail_in == 0 && left == 0) return produced;
        // This also ends a stream that runs out of input before the destination is full: inflate
        // then reports Z_BUF_ERROR, so the loop cannot spin.
        if (rc != Z_OK) return 0;
    }
}

uint64_t CEggFile::ReadAll(void* destination) {
    const uint64_t packed = GetPackedSize();
    // DecodeLzss takes both sizes as 32-bit values, so larger ones are refused before the casts
    // could cut them.
    if (size_ > UINT32_MAX || packed > UINT32_MAX) return 0;
    auto input = ReadPacked(member_, packed);
    if (!input) return 0;
    return DecodeLzss(destination, static_cast<uint32_t>(size_), input.get(), static_cast<uint32_t>(packed));
}

}  // namespace nesu
