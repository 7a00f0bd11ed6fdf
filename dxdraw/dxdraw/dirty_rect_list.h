// The rectangles of the screen to clear and redraw at the next presented
// frame.
//
// In union mode the list holds one bounding rectangle; in list mode it keeps
// separate rectangles, drops one that an entry already covers and empties
// (but keeps) the entries a new one covers. A full list drops what is added.
#pragma once

#include <cstdint>
#include <memory>

#include "lib/geometry.h"

namespace nesu {

class DirtyRectList {
public:
    explicit DirtyRectList(int32_t capacity);
    DirtyRectList(const DirtyRectList&) = delete;
    DirtyRectList& operator=(const DirtyRectList&) = delete;

    // mode 0 union, anything else list; count 0, first entry (0, 0, 0, 0).
    void Reset(uint32_t mode);
    // Answers the new count.
    int32_t Add(const RECT* r);

    int32_t capacity() const { return m_nCapacity; }
    int32_t count() const { return m_nCount; }
    uint32_t mode() const { return m_nMode; }
    RECT* rects() { return m_pRects.get(); }
    const RECT* rects() const { return m_pRects.get(); }

private:
    int32_t m_nCapacity;
    int32_t m_nCount = 0;
    std::unique_ptr<RECT[]> m_pRects;
    uint32_t m_nMode = 0;
};

}  // namespace nesu
