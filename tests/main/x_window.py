#!/usr/bin/env python3
"""What the gtk program test asks of the X display, through libX11.

  x_window.py close WINDOW
      asks the window to close, as its close box does (WM_DELETE_WINDOW)
  x_window.py pixels WINDOW X Y [X Y ...]
      prints, one a line as RRGGBB, the colours shown at those points of
      the 800 x 600 frame: the bottom 800 x 600 of the window, under the
      menu bar
  x_window.py screen X Y [X Y ...]
      the same for points of the screen
  x_window.py place WINDOW
      prints "X Y WIDTH HEIGHT LEFT RIGHT TOP BOTTOM": where the window's
      inside lies on the screen, and the window manager's frame around it
      (_NET_FRAME_EXTENTS; 0 0 0 0 without one)
  x_window.py wm
      exits with 0 when a window manager runs on the display (the root
      window names its check window), 1 otherwise
"""
import ctypes
import ctypes.util
import sys

FRAME_WIDTH, FRAME_HEIGHT = 800, 600

xlib = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
xlib.XOpenDisplay.restype = ctypes.c_void_p
xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
xlib.XInternAtom.restype = ctypes.c_ulong
xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
xlib.XGetImage.restype = ctypes.c_void_p
xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                           ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
xlib.XGetPixel.restype = ctypes.c_ulong
xlib.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
xlib.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                              ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                              ctypes.POINTER(ctypes.c_uint), ctypes.POINTER(ctypes.c_uint),
                              ctypes.POINTER(ctypes.c_uint), ctypes.POINTER(ctypes.c_uint)]
xlib.XDefaultRootWindow.restype = ctypes.c_ulong
xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
xlib.XTranslateCoordinates.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                       ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                       ctypes.POINTER(ctypes.c_ulong)]
xlib.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
                                    ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                    ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                    ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
xlib.XFree.argtypes = [ctypes.c_void_p]
xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
xlib.XFlush.argtypes = [ctypes.c_void_p]
xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class Event(ctypes.Union):
    _fields_ = [("client", ClientMessage), ("pad", ctypes.c_long * 24)]


CLIENT_MESSAGE = 33
Z_PIXMAP = 2
ALL_PLANES = 0xFFFFFFFFFFFFFFFF


def close(display, window):
    event = Event()
    event.client.type = CLIENT_MESSAGE
    event.client.window = window
    event.client.message_type = xlib.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.client.format = 32
    event.client.data[0] = xlib.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    event.client.data[1] = 0  # CurrentTime
    xlib.XSendEvent(display, window, 0, 0, ctypes.byref(event))
    xlib.XFlush(display)


def size(display, window):
    root = ctypes.c_ulong()
    x, y = ctypes.c_int(), ctypes.c_int()
    width, height, border, depth = ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint()
    xlib.XGetGeometry(display, window, ctypes.byref(root), ctypes.byref(x), ctypes.byref(y), ctypes.byref(width),
                      ctypes.byref(height), ctypes.byref(border), ctypes.byref(depth))
    return width.value, height.value


def print_pixels(display, window, left, top, width, height, points):
    image = xlib.XGetImage(display, window, left, top, width, height, ALL_PLANES, Z_PIXMAP)
    if not image:
        sys.exit("x_window.py: the picture cannot be read")
    for px, py in points:
        print("%06X" % (xlib.XGetPixel(image, px, py) & 0xFFFFFF))


def pixels(display, window, points):
    _, height = size(display, window)
    print_pixels(display, window, 0, height - FRAME_HEIGHT, FRAME_WIDTH, FRAME_HEIGHT, points)


def screen(display, points):
    root = xlib.XDefaultRootWindow(display)
    width, height = size(display, root)
    print_pixels(display, root, 0, 0, width, height, points)


def cardinals(display, window, name):
    """The CARDINAL values of a window's property, or []."""
    actual_type, actual_format = ctypes.c_ulong(), ctypes.c_int()
    count, after, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
    atom = xlib.XInternAtom(display, name, 0)
    if xlib.XGetWindowProperty(display, window, atom, 0, 16, 0, 0, ctypes.byref(actual_type),
                               ctypes.byref(actual_format), ctypes.byref(count), ctypes.byref(after),
                               ctypes.byref(data)) != 0 or not data.value:
        return []
    values = []
    if actual_format.value == 32:
        values = list(ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[:count.value])
    xlib.XFree(data)
    return values


def place(display, window):
    x, y, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
    xlib.XTranslateCoordinates(display, window, xlib.XDefaultRootWindow(display), 0, 0, ctypes.byref(x),
                               ctypes.byref(y), ctypes.byref(child))
    width, height = size(display, window)
    extents = cardinals(display, window, b"_NET_FRAME_EXTENTS")
    if len(extents) != 4:
        extents = [0, 0, 0, 0]
    print(x.value, y.value, width, height, *extents)


def window_manager(display):
    return len(cardinals(display, xlib.XDefaultRootWindow(display), b"_NET_SUPPORTING_WM_CHECK")) > 0


def main(argv):
    needs_window = ("close", "pixels", "place")
    if len(argv) < 2 or argv[1] not in needs_window + ("screen", "wm") or (argv[1] in needs_window and len(argv) < 3):
        sys.exit(__doc__)
    display = xlib.XOpenDisplay(None)
    if not display:
        sys.exit("x_window.py: no X display")
    code = 0
    if argv[1] == "close":
        close(display, int(argv[2], 0))
    elif argv[1] == "pixels":
        numbers = [int(v) for v in argv[3:]]
        pixels(display, int(argv[2], 0), list(zip(numbers[0::2], numbers[1::2])))
    elif argv[1] == "screen":
        numbers = [int(v) for v in argv[2:]]
        screen(display, list(zip(numbers[0::2], numbers[1::2])))
    elif argv[1] == "place":
        place(display, int(argv[2], 0))
    else:
        code = 0 if window_manager(display) else 1
    xlib.XCloseDisplay(display)
    sys.exit(code)


if __name__ == "__main__":
    main(sys.argv)
