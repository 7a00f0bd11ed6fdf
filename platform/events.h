// Events of the main window and the queue they wait in.
//
// Toolkit callbacks never run program code: they only append an Event to
// the queue. The program's message pump takes events from the front with
// Window::PollEvent and dispatches them from its own code, so exceptions
// never unwind through the toolkit. An event leaves the queue before it is
// handed out; a pump running inside the dispatch of another event (a menu
// command that runs frames) simply takes the next ones, and an exception
// leaving such a nested pump leaves the rest of the queue as it was.
#pragma once

#include <cstdint>
#include <deque>

#include "lib/geometry.h"

namespace nesu::platform {

enum class EventType : uint8_t {
    kClose,         // the user asked to close the main window
    kActivate,      // the application came to the foreground
    kDeactivate,    // the application went to the background
    kChar,          // a typed character: `character`, `scanCode`
    kCommand,       // a menu item or an accelerator: `command`
    kPaint,         // part of the window must be drawn again: `area`
    kPointerMove,   // pointer motion over the window: `x`, `y`, flags
    kPointerLeave,  // the pointer left the window
    kQuit,          // the program must end now, without asking
};

struct Event {
    EventType type = EventType::kQuit;
    int command = 0;
    // One UTF-16 unit (characters outside the BMP come as two events), and
    // the scan code of the key that typed it (0 when an input method did).
    char16_t character = 0;
    uint8_t scanCode = 0;
    RECT area;  // frame coordinates
    // Pointer position in frame coordinates (outside 0..799 x 0..599 over
    // the letterbox border of full screen), whether it is over the frame,
    // and whether it touches the top two pixel rows of the monitor (only in
    // full screen).
    int x = 0;
    int y = 0;
    bool overFrame = false;
    bool atScreenTop = false;

    static Event Simple(EventType t) { Event e; e.type = t; return e; }
    static Event Command(int id) { Event e; e.type = EventType::kCommand; e.command = id; return e; }
    static Event Char(char16_t c, uint8_t scan = 0) {
        Event e; e.type = EventType::kChar; e.character = c; e.scanCode = scan; return e;
    }
    static Event Paint(const RECT& r) { Event e; e.type = EventType::kPaint; e.area = r; return e; }
    static Event PointerMove(int x, int y, bool over_frame, bool at_top) {
        Event e; e.type = EventType::kPointerMove; e.x = x; e.y = y; e.overFrame = over_frame;
        e.atScreenTop = at_top; return e;
    }
};

// First in, first out. Main thread only.
class EventQueue {
public:
    void Push(const Event& e) { events_.push_back(e); }
    // Takes the front event; false when the queue is empty.
    bool Pop(Event& out) {
        if (events_.empty()) return false;
        out = events_.front();
        events_.pop_front();
        return true;
    }
    bool empty() const { return events_.empty(); }
    size_t size() const { return events_.size(); }
    void clear() { events_.clear(); }

private:
    std::deque<Event> events_;
};

}  // namespace nesu::platform
