// Act task tree.
//
// Acts are small per-frame tasks (the click-wait cursor, window effects and
// the like): fixed-size records with a handler and a few words of state,
// taken from a static pool of 128. Each record keeps its children in a ring;
// sixteen records are permanent roots (slots 0 to 15) that the frame step
// runs in a fixed order. Code that owns an act may also run it directly and
// free it when it is done. Main thread only; no locks.
#pragma once

#include <cstdint>

namespace nesu {

struct ACT;

// int handler(act, msg, a, b); the result is never used.
using ACTHANDLER = int (*)(ACT* act, int msg, intptr_t a, intptr_t b);

struct ACT {
    ACT* parent;     // the record whose ring holds this one; null when detached
    ACT* next;       // next sibling in the ring; in a free record the next free one
    ACT* lastChild;  // tail of the child ring (its next is the first child)
    ACTHANDLER handler;
    intptr_t param;  // MakeACT's value, usually the owning object
    int32_t work;    // free for the handler; 0 at creation
    int32_t flags;   // bit 0: active (run by the parent's run step); 1 at creation
    int32_t state;   // free for the handler and its owner; -1 conventionally means finished
};

enum : int {
    ACTMSG_CREATE = 1,        // MakeACT, to the new record
    ACTMSG_DESTROY = 2,       // DestroyACT, to the destroyed record, last
    ACTMSG_CHILDREMOVED = 3,  // DestroyACT, to the parent; a = the child
    ACTMSG_ATTACH = 4,        // AttachACT, to the attached record
    ACTMSG_RUN = 5,           // RunACT, before the children run
    ACTMSG_POSTRUN = 6,       // RunACT, after the children ran
};

inline constexpr int kActPoolSize = 128;
inline constexpr int kActRootCount = 16;
inline constexpr int32_t ACTFLAG_ACTIVE = 1;

// Builds the pool and gives each root slot a record (flags 1, no handler).
void InitACT();
// A new detached record; sends ACTMSG_CREATE when the handler is set.
// Throws ExceptionHandle ("act", 224, "MakeACT: Empty Memory!!") when the
// pool is exhausted.
ACT* MakeACT(ACTHANDLER handler, intptr_t param);
// Appends act as the newest child of root slot `slot` and sends
// ACTMSG_ATTACH. The record must be detached.
void AttachACT(int slot, ACT* act);
// One step of a record and its active subtree: RUN, the active children
// oldest first, POSTRUN. The record itself runs whatever its active bit.
void RunACT(ACT* act);
// Calls the handler when there is one.
void SendACT(ACT* act, int msg, intptr_t a, intptr_t b);
// Runs root slots first..last (last -1 means 15) in increasing order.
void RunACTRoots(int first, int last);
// Destroys a record's subtree (newest child first) and detaches it; the
// record itself stays out of the free list.
void DestroyACT(ACT* act);
// DestroyACT, then clears the record and returns it to the free list.
void FreeACT(ACT* act);
// Takes child out of parent's ring; nothing when it is not there.
void UnlinkACT(ACT* parent, ACT* child);
// Destroys and frees every root and empties the slots (engine shutdown).
void FreeAllACT();

// The record in a root slot (null after FreeAllACT), and the number of free
// records; for the frame step's checks and for tests.
ACT* GetRootACT(int slot);
int CountFreeACT();

}  // namespace nesu
