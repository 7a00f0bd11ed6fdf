// The main window: an 800 x 600 frame under a menu bar, its events, its
// menu and accelerators.
//
// The window is centred on the desktop, cannot be resized, and shows the
// frame that its Presenter is given. Its events (events.h) queue up until
// the program's pump takes them. PollEvent lets the toolkit run what is
// pending and then returns the front event, if any; while a menu of the bar
// is open it does not return at all (no frame advances, as under a modal
// menu loop). WaitEvent blocks until an event is queued; the frame loop
// uses it while the application is in the background.
//
// In full screen (display.h) the program may take the menu bar off the
// window (AttachMenu(false)) and bring it back while the pointer is at the
// top of the monitor (the kPointerMove event says when it is).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/events.h"
#include "platform/menu.h"
#include "platform/presenter.h"

namespace nesu::platform {

inline constexpr int kFrameWidth = 800;
inline constexpr int kFrameHeight = 600;

struct WindowOptions {
    std::u16string title;
    // The class name of the program's windows; also names the toolkit's
    // application id and the single-instance lock.
    std::string windowClass = "NESU";
    int width = kFrameWidth;  // the frame (client area) size
    int height = kFrameHeight;
};

// What the pointer looks like over the frame.
enum class PointerShape : uint8_t { kArrow, kHidden };

class Window {
public:
    virtual ~Window() = default;

    // Creates and shows the window, then queues a paint of the whole frame.
    // False when it cannot be made (no display); the program then stops
    // after telling the user.
    virtual bool Create(const WindowOptions& desc) = 0;
    virtual bool IsOpen() const = 0;
    virtual void SetTitle(std::u16string_view title) = 0;
    // Where frames go; presenting before Create does nothing.
    virtual Presenter& presenter() = 0;

    virtual bool PollEvent(Event& out) = 0;
    virtual void WaitEvent() = 0;
    // Queues a kCommand event behind the waiting ones, as an accelerator
    // does: the program's way of giving its own window procedure a command.
    virtual void PostCommand(int id) = 0;

    // The menu bar to show (not owned; it must outlive its use), or null.
    virtual void SetMenu(Menu* menu) = 0;
    // Puts the bar on the window or takes it off (it stays set).
    virtual void AttachMenu(bool attached) = 0;
    virtual bool IsMenuAttached() const = 0;
    virtual void SetAccelerators(std::vector<Accelerator> table) = 0;

    // Shows the pointer over the frame as the toolkit's arrow (the shape
    // at first) or hides it there.
    virtual void SetPointerShape(PointerShape shape) { pointer_shape_ = shape; }
    PointerShape pointerShape() const { return pointer_shape_; }

private:
    PointerShape pointer_shape_ = PointerShape::kArrow;
};

}  // namespace nesu::platform
