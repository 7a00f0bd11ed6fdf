// Writes 16-bit stereo PCM to a RIFF WAVE file; the sizes in the header are
// filled in when the writer closes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace nesu::platform {

class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter() { Close(); }
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    bool Open(const std::string& path, int rate);
    void Write(const int16_t* samples, size_t frames);
    void Close();
    bool isOpen() const { return file_ != nullptr; }

private:
    FILE* file_ = nullptr;
    uint64_t data_bytes_ = 0;
};

}  // namespace nesu::platform
