// The monitors, their display modes and full screen.
//
// Monitors stand in for display drivers: the primary monitor comes first,
// each with a description. Each offers 800 x 600 at 16, 24 and 32 bits per
// pixel and its own native mode, all at the monitor's refresh rate. The
// desktop mode never changes: full screen puts the main window over the
// whole monitor and shows the 800 x 600 frame scaled to fit, keeping its
// shape (black borders where the shapes differ); the pointer is mapped back
// to frame coordinates; the menu bar, while it is attached, lies over the
// top of the frame there and does not move it. Leaving full screen puts the
// window back where it was, or, when it went full screen before it ever
// stood on the desktop, centred as a window is at its start.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "lib/geometry.h"

namespace nesu::platform {

struct DisplayMode {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    int refreshRate = 0;  // Hz
    friend bool operator==(const DisplayMode&, const DisplayMode&) = default;
};

struct Monitor {
    std::u16string description;  // for people, e.g. "Acme 24E (1920 x 1080)"
    std::u16string name;         // the system's name of the output, e.g. "HDMI-1"
    RECT area;                   // in desktop coordinates
    int refreshRate = 60;        // Hz
    std::vector<DisplayMode> modes;
};

class Display {
public:
    virtual ~Display() = default;
    // The monitors, primary first; never empty while a display is open.
    virtual std::vector<Monitor> Monitors() = 0;
    // Puts the main window into full screen on the monitor with this index
    // of Monitors(). False when that cannot be done (the window stays as
    // it was).
    virtual bool EnterFullScreen(size_t monitor) = 0;
    // Back to the window, at the position it had before (centred when it
    // had none).
    virtual void LeaveFullScreen() = 0;
    virtual bool IsFullScreen() const = 0;
};

// The modes a monitor offers: 800 x 600 at 16, 24 and 32 bits, then the
// native size at 32 bits (left out when it is 800 x 600 itself).
std::vector<DisplayMode> MonitorModes(int native_width, int native_height, int refresh_rate);

// Where the frame lies inside an area of the window: scaled to fit, kept in
// shape, centred.
struct FrameFit {
    double scale = 1.0;
    int left = 0;  // window pixels
    int top = 0;
    int width = 0;
    int height = 0;

    // A window point in frame coordinates (rounded towards minus infinity).
    POINT ToFrame(double x, double y) const;
    // A frame rectangle in window pixels, grown to whole pixels.
    RECT ToWindow(const RECT& frame_rect) const;
};
FrameFit FitFrame(int area_width, int area_height, int frame_width, int frame_height);

}  // namespace nesu::platform
