/*
 * Finds and appends elements of chains whose types it need not know, copying each link in and out
 * of an element's leading bytes with memcpy.
 */
#include "lib/list.h"

#include <cstring>

namespace nesu {
namespace {

void* LinkOf(void* element) {
    void* link;
    std::memcpy(&link, element, sizeof link);
    return link;
}

}  // namespace

void* ChainAppend(void* head, void* tail) {
    if (!head) return tail;
    void* p = head;
    for (void* n = LinkOf(p); n; n = LinkOf(p)) p = n;
    std::memcpy(p, &tail, sizeof tail);
    return head;
}

void* ChainNth(void* head, int n) {
    void* p = head;
    for (int i = 0; i < n && p; ++i) p = LinkOf(p);
    return p;
}

}  // namespace nesu
