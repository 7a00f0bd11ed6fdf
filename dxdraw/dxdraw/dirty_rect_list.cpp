/*
 * Collects screen rectangles into a fixed array allocated once, either merged into the first entry
 * or kept apart, with Reset choosing the mode and starting a new round.
 */
#include "dxdraw/dxdraw/dirty_rect_list.h"

#include <algorithm>

#include "dxdraw/rect_ops.h"

namespace nesu {

DirtyRectList::DirtyRectList(int32_t capacity)
    : m_nCapacity(capacity),
      // The first entry always exists, even in a list made with no room.
      m_pRects(std::make_unique<RECT[]>(static_cast<size_t>(std::max(capacity, 1)))) {}

void DirtyRectList::Reset(uint32_t mode) {
    m_nMode = mode;
    m_nCount = 0;
    m_pRects[0] = RECT{};
}

int32_t DirtyRectList::Add(const RECT* r) {
    if (m_nCount >= m_nCapacity) return m_nCount;
    RECT* e = m_pRects.get();
    if (m_nMode == 0) {
        e[0] = DxDraw::UnionRects(e[0], *r);
        m_nCount = 1;
        return m_nCount;
    }
    for (int32_t i = 0; i < m_nCount; ++i)
        if (e[i].left <= r->left && e[i].top <= r->top && e[i].right >= r->right && e[i].bottom >= r->bottom)
            return m_nCount;
    // Runs after the covered test, so a duplicate is dropped rather than replacing its twin.
    // Emptied entries still count: adding (0,0,20,20) over (0,0,10,10) gives count 2.
    for (int32_t i = 0; i < m_nCount; ++i)
        if (e[i].left >= r->left && e[i].top >= r->top && e[i].right <= r->right && e[i].bottom <= r->bottom)
            e[i] = RECT{};
    e[m_nCount++] = *r;
    return m_nCount;
}

}  // namespace nesu
