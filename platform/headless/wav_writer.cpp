/*
 * Streams 16-bit stereo samples into a WAVE file whose length is unknown until the end. Open
 * writes a header with both size fields zero, Write appends samples and counts bytes, and Close
 * seeks back to fill in the sizes. Skipping Close would leave those zeros in place, so the
 * destructor calls it too.
 */
#include "platform/headless/wav_writer.h"

#include <cstring>

namespace nesu::platform {

namespace {
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
constexpr size_t kHeaderSize = 44;
}  // namespace

bool WavWriter::Open(const std::string& path, int rate) {
    // Finishes a file still open, so its sizes are written and its handle is not leaked.
    Close();
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) return false;
    uint8_t h[kHeaderSize] = {};
    std::memcpy(h, "RIFF", 4);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    Put32(h + 16, 16);
    Put16(h + 20, 1);  // PCM
    Put16(h + 22, 2);  // channels
    Put32(h + 24, static_cast<uint32_t>(rate));
    // Bytes per second: two channels of two bytes make 4 per frame, so 44100 Hz gives 176400.
    Put32(h + 28, static_cast<uint32_t>(rate) * 4);
    Put16(h + 32, 4);
    Put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    data_bytes_ = 0;
    std::fwrite(h, 1, kHeaderSize, file_);
    return true;
}

void WavWriter::Write(const int16_t* samples, size_t frames) {
    if (!file_) return;
    uint8_t buf[4096];
    size_t n = 0;
    for (size_t i = 0; i < frames * 2; ++i) {
        // Stored byte by byte, low byte first, so the file does not depend on the host's byte
        // order.
        Put16(buf + n, static_cast<uint16_t>(samples[i]));
        n += 2;
        if (n == sizeof buf) {
            std::fwrite(buf, 1, n, file_);
            n = 0;
        }
    }
    if (n) std::fwrite(buf, 1, n, file_);
    data_bytes_ += frames * 4;
}

void WavWriter::Close() {
    if (!file_) return;
    // The size fields have 32 bits. Capping here also keeps data + 36 from wrapping around.
    uint32_t data = data_bytes_ > 0xFFFFFFFFu - kHeaderSize ? 0xFFFFFFFFu - kHeaderSize : static_cast<uint32_t>(data_bytes_);
    uint8_t v[4];
    // The RIFF size leaves out its first 8 bytes: 44 - 8 = 36 header bytes plus the data.
    Put32(v, data + 36);
    std::fseek(file_, 4, SEEK_SET);
    std::fwrite(v, 1, 4, file_);
    Put32(v, data);
    std::fseek(file_, 40, SEEK_SET);
    std::fwrite(v, 1, 4, file_);
    std::fclose(file_);
    file_ = nullptr;
}

}  // namespace nesu::platform
