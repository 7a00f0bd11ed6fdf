// The numbered messages by which views talk, and the delivery modes of Send.
#pragma once

#include <cstdint>

namespace nesu {

// A message argument or answer: a number or a pointer, as the message fixes.
using ViewWord = uintptr_t;

enum ViewMessage : uint32_t {
    VIEWMSG_COUNT = 0,               // a: int32_t* counter; every view adds 1
    VIEWMSG_ATTACHED = 1,            // sent after AddChild linked the view
    VIEWMSG_DETACHING = 2,           // sent by Detach before the view is unlinked
    VIEWMSG_UPDATE = 0x4001,         // runs the update callback
    VIEWMSG_GETTRANSFORM = 0x4002,   // a: MATRIX** or 0, b: TRANSFORMDATA* or 0
    VIEWMSG_WORLDTRANSFORM = 0x4003, // a: MATRIX*, b: TRANSFORMDATA*
    VIEWMSG_HITTEST = 0x4004,        // a: POINT* in parent coordinates, b: DxDraw::DxSprite**
    VIEWMSG_COLLECTDIRTY = 0x4065,   // a: DxDraw::DxScreenSurface*, b: DirtyRectList*
    VIEWMSG_ENDFRAME = 0x4066,
    VIEWMSG_INVALIDATE = 0x4067,     // a: dirty flags to add
    VIEWMSG_ADDDIRTYRECT = 0x4068,   // a: const RECT* in screen coordinates
    VIEWMSG_PAINT = 0x4069,          // a: const RECT* to repaint, b: platform::Presenter*
};

// The first argument of Send.
enum SendMode : uint32_t {
    SENDMODE_SELF = 0,       // the view's own OnMessage
    SENDMODE_ACTIVE = 1,     // down the active-child chain; only its last view is told
    SENDMODE_OLDEST = 2,     // down the oldest-child chain
    SENDMODE_BROADCAST = 3,  // pre-order to the whole subtree, oldest first; answers 1
    SENDMODE_FIND = 4,       // the first view in pre-order whose OnMessage answers 0
};

}  // namespace nesu
