// Character sources of the XML reader.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nesu::XML {

class IReader {
public:
    virtual ~IReader() = default;
    // The next character, or 0 at the end of the text.
    virtual char16_t GetChar() = 0;
};

// Shift-JIS (CP932) bytes in memory. A lead byte takes the next byte as its
// pair, whatever it is; a lead byte with nothing after it, and a NUL byte,
// end the text (for good: every later call returns 0 too).
class CMemoryReaderSJIS final : public IReader {
public:
    CMemoryReaderSJIS(const void* bytes, size_t length)
        : cursor_(static_cast<const uint8_t*>(bytes)), remaining_(bytes ? length : 0) {}
    char16_t GetChar() override;

private:
    const uint8_t* cursor_;
    size_t remaining_;
};

}  // namespace nesu::XML
