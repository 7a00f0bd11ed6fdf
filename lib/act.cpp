/*
 * Keeps task records in one fixed array and builds, runs and tears down the trees they form. A
 * record's next field links either a sibling ring or the free list, so a record must leave its
 * ring before PushFree takes it. InitACT has to run first: on the zeroed pool MakeACT finds no
 * free record and throws, and AttachACT finds no root and does nothing. Handlers are called in the
 * middle of these operations, so the order of link changes and messages decides what they see.
 */
#include "lib/act.h"

#include <cstring>

#include "lib/exception.h"
#include "lib/report_sites.h"

namespace nesu {
namespace {

struct ActPool {
    ACT records[kActPoolSize];
    ACT* free_head;
    ACT* roots[kActRootCount];
};

ActPool g_pool;  // zero at program start

void Clear(ACT* act) { std::memset(act, 0, sizeof *act); }

void PushFree(ACT* act) {
    act->next = g_pool.free_head;
    g_pool.free_head = act;
}

ACT* PopFree() {
    ACT* act = g_pool.free_head;
    if (act) g_pool.free_head = act->next;
    return act;
}

}  // namespace

void InitACT() {
    std::memset(&g_pool, 0, sizeof g_pool);
    // Chain the records in array order; the head is record 0.
    for (int i = 0; i < kActPoolSize; ++i) g_pool.records[i].next = i + 1 < kActPoolSize ? &g_pool.records[i + 1] : nullptr;
    g_pool.free_head = &g_pool.records[0];
    // The roots take records 0 to 15, which leaves 112 for MakeACT.
    for (int slot = 0; slot < kActRootCount; ++slot) {
        ACT* root = PopFree();
        Clear(root);
        root->flags = ACTFLAG_ACTIVE;
        g_pool.roots[slot] = root;
    }
}

ACT* MakeACT(ACTHANDLER handler, intptr_t param) {
    ACT* act = PopFree();
    if (!act) throw MakeException(sites::kActPoolEmpty, kExceptionError, u"MakeACT: Empty Memory!!");
    act->parent = nullptr;
    act->next = nullptr;
    act->lastChild = nullptr;
    act->work = 0;
    act->state = 0;
    act->handler = handler;
    act->param = param;
    act->flags = ACTFLAG_ACTIVE;
    // Sent last, so the handler can override the defaults set above; the record has no parent yet.
    if (handler) handler(act, ACTMSG_CREATE, 0, 0);
    return act;
}

void AttachACT(int slot, ACT* act) {
    if (slot < 0 || slot >= kActRootCount || !act) return;
    ACT* root = g_pool.roots[slot];
    if (!root) return;
    if (ACT* tail = root->lastChild) {
        // The new tail takes over the link to the oldest child before the old tail is redirected:
        // with A, B and tail B, adding C gives A, B, C and back to A.
        act->next = tail->next;
        tail->next = act;
    } else {
        act->next = act;
    }
    root->lastChild = act;
    act->parent = root;
    if (act->handler) act->handler(act, ACTMSG_ATTACH, 0, 0);
}

void SendACT(ACT* act, int msg, intptr_t a, intptr_t b) {
    if (act && act->handler) act->handler(act, msg, a, b);
}

void RunACT(ACT* act) {
    if (!act) return;
    if (act->handler) act->handler(act, ACTMSG_RUN, 0, 0);
    if (ACT* stop = act->lastChild) {
        ACT* child = stop->next;
        for (;;) {
            // Read before the child runs, because a child that frees itself has its next field
            // overwritten. Since stop was also fixed beforehand, children attached during the pass
            // wait for the next one.
            ACT* following = child->next;
            if (child->flags & ACTFLAG_ACTIVE) RunACT(child);
            if (child == stop) break;
            child = following;
        }
    }
    if (act->handler) act->handler(act, ACTMSG_POSTRUN, 0, 0);
}

void RunACTRoots(int first, int last) {
    if (last == -1) last = kActRootCount - 1;
    if (first < 0) first = 0;
    if (last >= kActRootCount) last = kActRootCount - 1;
    for (int slot = first; slot <= last; ++slot)
        if (g_pool.roots[slot]) RunACT(g_pool.roots[slot]);
}

void UnlinkACT(ACT* parent, ACT* child) {
    if (!parent) return;
    ACT* tail = parent->lastChild;
    if (!tail) return;
    if (tail->next == tail) {
        if (tail == child) parent->lastChild = nullptr;
        return;
    }
    // The search needs the predecessor. In A, B, C with tail C, removing C walks C, A, B; B then
    // links to A and becomes the tail.
    ACT* p = tail;
    do {
        if (p->next == child) {
            p->next = child->next;
            if (child == tail) parent->lastChild = p;
            return;
        }
        p = p->next;
    } while (p != tail);
}

void DestroyACT(ACT* act) {
    if (!act) return;
    // Newest child first: destroying the tail unlinks it, which makes its
    // predecessor in the ring the new tail.
    while (ACT* tail = act->lastChild) {
        DestroyACT(tail);
        Clear(tail);
        PushFree(tail);
    }
    if (ACT* parent = act->parent) {
        // The parent hears of it while the child is still linked and its fields are intact.
        if (parent->handler) parent->handler(parent, ACTMSG_CHILDREMOVED, reinterpret_cast<intptr_t>(act), 0);
        UnlinkACT(parent, act);
        act->parent = nullptr;
        act->next = nullptr;
    }
    if (act->handler) act->handler(act, ACTMSG_DESTROY, 0, 0);
}

void FreeACT(ACT* act) {
    if (!act) return;
    DestroyACT(act);
    // Cleared only now, as the DESTROY handler may still need param and state.
    Clear(act);
    PushFree(act);
}

void FreeAllACT() {
    for (int slot = 0; slot < kActRootCount; ++slot) {
        ACT* root = g_pool.roots[slot];
        if (!root) continue;
        // A root has no parent, so no CHILDREMOVED is sent for it.
        DestroyACT(root);
        Clear(root);
        PushFree(root);
        g_pool.roots[slot] = nullptr;
    }
}

ACT* GetRootACT(int slot) { return slot >= 0 && slot < kActRootCount ? g_pool.roots[slot] : nullptr; }

int CountFreeACT() {
    int n = 0;
    // The bound ends the walk even if the list loops; the result is then 129, one more than the
    // pool holds.
    for (ACT* p = g_pool.free_head; p && n <= kActPoolSize; p = p->next) ++n;
    return n;
}

}  // namespace nesu
