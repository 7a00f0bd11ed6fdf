/*
 * One process-wide registry holds window classes by name, live windows by id and a queue of
 * messages already made from platform events. Sending a message looks up the window's record and
 * calls the procedure kept there, so creation, destruction and dispatch all reach the program's
 * code through the same call. Peeking serves the queue first and polls the platform only when
 * nothing is queued for it, because one event can become two messages, or none. Procedures may
 * create or destroy windows while they run, so code that calls them works with handles afterwards,
 * not with record pointers. Nothing is locked.
 */
#include "dxdraw/window/window_message.h"

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "lib/text.h"
#include "platform/platform.h"

namespace nesu {

namespace {

struct WindowRecord {
    uint32_t id = 0;
    // Copied from the class at creation, so unregistering the class leaves its existing windows
    // working.
    WindowProcedure procedure = nullptr;
    platform::Platform* platform = nullptr;
    std::vector<std::pair<std::u16string, void*>> properties;
    RECT update;  // waiting for WM_PAINT
    // Set before WM_DESTROY goes out. It stops a procedure from destroying the window a second
    // time and takes the window out of event delivery, while its handle still resolves.
    bool destroying = false;
};

struct Registry {
    // The transparent comparator lets a string view be looked up without building a string.
    std::map<std::u16string, WindowClassInfo, std::less<>> classes;
    std::map<uint32_t, std::unique_ptr<WindowRecord>> windows;
    // Incremented before use, so the first window gets 1 and 0 stays free for kNone.
    uint32_t lastId = 0;
    // Messages made from one event that have not been handed out yet.
    std::deque<std::pair<platform::Platform*, WindowMessage>> pending;
};

Registry& TheRegistry() {
    static Registry r;
    return r;
}

WindowRecord* Find(WindowHandle window) {
    auto& windows = TheRegistry().windows;
    auto it = windows.find(static_cast<uint32_t>(window));
    return it == windows.end() ? nullptr : it->second.get();
}

bool IsEmpty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

RECT Union(const RECT& a, const RECT& b) {
    // An empty rectangle must not take part in the min and max: {0,0,0,0} with {10,10,20,20} would
    // otherwise grow to {0,0,20,20}.
    if (IsEmpty(a)) return b;
    if (IsEmpty(b)) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// The window that receives the platform's events: the newest one alive.
WindowRecord* MainWindowOf(platform::Platform& p) {
    auto& windows = TheRegistry().windows;
    // Ids only grow and the map is sorted by id, so walking backwards meets the newest window
    // first.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (it->second->platform == &p && !it->second->destroying) return it->second.get();
    }
    return nullptr;
}

// Turns one platform event into its messages (none when there is no
// window to take them).
void Translate(platform::Platform& p, const platform::Event& e) {
    using platform::EventType;
    auto& pending = TheRegistry().pending;
    WindowRecord* w = MainWindowOf(p);
    // Handled before the window check, so quitting still gets through after the last window is
    // gone.
    if (e.type == EventType::kQuit) {
        pending.push_back({&p, {WindowHandle::kNone, WM_QUIT, 0, 0}});
        return;
    }
    if (!w) return;
    auto handle = static_cast<WindowHandle>(w->id);
    auto post = [&](uint32_t message, WPARAM wParam, LPARAM lParam) {
        pending.push_back({&p, {handle, message, wParam, lParam}});
    };
    switch (e.type) {
        case EventType::kClose: post(WM_CLOSE, 0, 0); break;
        case EventType::kActivate:
            post(WM_ACTIVATEAPP, 1, 0);
            post(WM_ACTIVATE, WA_ACTIVE, 0);
            break;
        case EventType::kDeactivate:
            post(WM_ACTIVATEAPP, 0, 0);
            post(WM_ACTIVATE, WA_INACTIVE, 0);
            break;
        case EventType::kChar:
            // Scan code 0x1E gives 0x001E0001: the code above bit 16, the repeat count 1 below.
            post(WM_CHAR, e.character, static_cast<LPARAM>(1u | static_cast<uint32_t>(e.scanCode) << 16));
            break;
        case EventType::kCommand: post(WM_COMMAND, static_cast<WPARAM>(e.command & 0xFFFF), 0); break;
        case EventType::kPaint: {
            // One WM_PAINT stands for every area that waits.
            bool waiting = !IsEmpty(w->update);
            w->update = Union(w->update, e.area);
            // Posted only when the area goes from empty to not empty. {0,0,10,10} followed by
            // {5,5,20,20} makes one message, and BeginPaint then returns {0,0,20,20}. A procedure
            // that handles WM_PAINT itself must call BeginPaint, or the area stays waiting and no
            // further WM_PAINT is posted.
            if (!waiting && !IsEmpty(w->update)) post(WM_PAINT, 0, 0);
            break;
        }
        case EventType::kPointerMove:
            post(WM_SETCURSOR, static_cast<WPARAM>(handle), MakeLParam(HTCLIENT, WM_MOUSEMOVE));
            // Each coordinate is cut to 16 bits, so x = -1 arrives as 0xFFFF and the receiver has
            // to sign-extend it.
            post(WM_MOUSEMOVE, e.atScreenTop ? kPointerAtScreenTop : 0, MakeLParam(e.x, e.y));
            break;
        case EventType::kPointerLeave:
        case EventType::kQuit: break;
    }
}

}  // namespace

bool RegisterWindowClass(const WindowClassInfo& info) {
    if (!info.procedure) return false;
    // An existing class of that name is left as it was; emplace does not overwrite.
    return TheRegistry().classes.emplace(info.className, info).second;
}

bool UnregisterWindowClass(std::u16string_view class_name) {
    auto& classes = TheRegistry().classes;
    auto it = classes.find(class_name);
    if (it == classes.end()) return false;
    classes.erase(it);
    return true;
}

WindowHandle CreateWindowHandle(uint32_t ex_style, std::u16string_view class_name, std::u16string_view title,
                                uint32_t style, const RECT& rect, WindowHandle parent, platform::Menu* menu,
                                void* param) {
    Registry& r = TheRegistry();
    auto cls = r.classes.find(class_name);
    platform::Platform* p = platform::CurrentPlatform();
    if (cls == r.classes.end() || !p) return WindowHandle::kNone;

    platform::Window& window = p->window();
    if (menu) window.SetMenu(menu);
    platform::WindowOptions options;
    options.title = std::u16string(title);
    options.windowClass = Utf16ToUtf8(class_name);
    options.width = rect.right - rect.left;
    options.height = rect.bottom - rect.top;
    if (!window.Create(options)) return WindowHandle::kNone;

    auto record = std::make_unique<WindowRecord>();
    record->id = ++r.lastId;
    record->procedure = cls->second.procedure;
    record->platform = p;
    auto handle = static_cast<WindowHandle>(record->id);
    // The record has to be in the registry before the first message, since sending finds the
    // procedure through the handle.
    r.windows.emplace(record->id, std::move(record));

    // Lives on this stack frame and holds views of the caller's strings, so a procedure must copy
    // what it wants to keep after the message returns.
    CREATESTRUCT cs;
    cs.createParams = param;
    cs.menu = menu;
    cs.parent = parent;
    cs.rect = rect;
    cs.style = style;
    cs.name = title;
    cs.className = class_name;
    cs.exStyle = ex_style;
    auto lp = reinterpret_cast<LPARAM>(&cs);
    SendWindowMessage(handle, WM_GETMINMAXINFO, 0, 0);
    // The procedure may destroy its own window during any of these messages, hence the check
    // before each send and at the end. Refusing creation runs the normal destruction, so
    // WM_DESTROY and WM_NCDESTROY arrive even when WM_CREATE never did.
    if (IsWindowHandle(handle) && SendWindowMessage(handle, WM_NCCREATE, 0, lp) == 0) {
        DestroyWindowHandle(handle);
        return WindowHandle::kNone;
    }
    if (IsWindowHandle(handle) && SendWindowMessage(handle, WM_CREATE, 0, lp) == -1) {
        DestroyWindowHandle(handle);
        return WindowHandle::kNone;
    }
    return IsWindowHandle(handle) ? handle : WindowHandle::kNone;
}

bool DestroyWindowHandle(WindowHandle window) {
    WindowRecord* w = Find(window);
    if (!w || w->destroying) return false;
    w->destroying = true;
    SendWindowMessage(window, WM_DESTROY, 0, 0);
    SendWindowMessage(window, WM_NCDESTROY, 0, 0);
    Registry& r = TheRegistry();
    // Erased only after both messages, so their handlers can still read and remove the window's
    // properties. The record pointer is dead from here on.
    r.windows.erase(static_cast<uint32_t>(window));
    // Drops messages still queued for the dead handle. A queued WM_QUIT survives, because it is
    // addressed to kNone.
    std::erase_if(r.pending, [window](const auto& m) { return m.second.window == window; });
    return true;
}

// Still true while WM_DESTROY and WM_NCDESTROY are being handled.
bool IsWindowHandle(WindowHandle window) {
    WindowRecord* w = Find(window);
    return w != nullptr;
}

platform::Platform* PlatformOf(WindowHandle window) {
    WindowRecord* w = Find(window);
    return w ? w->platform : nullptr;
}

LRESULT SendWindowMessage(WindowHandle window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    WindowRecord* w = Find(window);
    if (!w) return 0;
    // The record may go while its procedure runs: keep only the handle.
    WindowProcedure procedure = w->procedure;
    return procedure(window, message, wParam, lParam);
}

LRESULT DefaultWindowProc(WindowHandle window, uint32_t message, WPARAM, LPARAM lParam) {
    switch (message) {
        case WM_NCCREATE: return 1;
        case WM_CLOSE: DestroyWindowHandle(window); return 0;
        // Called for its side effect: emptying the waiting area lets the next paint event post a
        // message again.
        case WM_PAINT: BeginPaint(window); return 0;
        case WM_SETCURSOR:
            if (LowWord(static_cast<uintptr_t>(lParam)) == HTCLIENT) SetWindowCursor(window, CursorHandle::kArrow);
            return 0;
        default: return 0;
    }
}

CursorHandle SetWindowCursor(WindowHandle window, CursorHandle cursor) {
    platform::Platform* p = PlatformOf(window);
    if (!p || !IsWindowHandle(window)) return CursorHandle::kArrow;
    platform::Window& w = p->window();
    // Read before the shape is changed, so a caller can restore it later.
    const CursorHandle before =
        w.pointerShape() == platform::PointerShape::kHidden ? CursorHandle::kNone : CursorHandle::kArrow;
    w.SetPointerShape(cursor == CursorHandle::kNone ? platform::PointerShape::kHidden : platform::PointerShape::kArrow);
    return before;
}

bool SetWindowProperty(WindowHandle window, std::u16string_view name, void* value) {
    WindowRecord* w = Find(window);
    if (!w) return false;
    for (auto& [key, v] : w->properties) {
        if (key == name) {
            v = value;
            return true;
        }
    }
    // The window keeps the bare pointer and never deletes it; the object stays the caller's.
    w->properties.emplace_back(std::u16string(name), value);
    return true;
}

void* GetWindowProperty(WindowHandle window, std::u16string_view name) {
    WindowRecord* w = Find(window);
    if (!w) return nullptr;
    for (const auto& [key, v] : w->properties) {
        if (key == name) return v;
    }
    return nullptr;
}

void* RemoveWindowProperty(WindowHandle window, std::u16string_view name) {
    WindowRecord* w = Find(window);
    if (!w) return nullptr;
    auto& props = w->properties;
    for (auto it = props.begin(); it != props.end(); ++it) {
        if (it->first == name) {
            void* v = it->second;
            props.erase(it);
            return v;
        }
    }
    return nullptr;
}

bool PeekWindowMessage(platform::Platform& p, WindowMessage& out) {
    auto& pending = TheRegistry().pending;
    for (;;) {
        // Takes the oldest message of this platform and leaves those of other platforms in their
        // order.
        auto it = std::find_if(pending.begin(), pending.end(), [&p](const auto& m) { return m.first == &p; });
        if (it != pending.end()) {
            out = it->second;
            pending.erase(it);
            return true;
        }
        platform::Event e;
        if (!p.window().PollEvent(e)) return false;
        // May add nothing, for instance for a pointer leaving the window; the loop then polls the
        // next event instead of reporting that none is waiting.
        Translate(p, e);
    }
}

LRESULT DispatchWindowMessage(const WindowMessage& m) {
    if (m.window == WindowHandle::kNone) return 0;
    return SendWindowMessage(m.window, m.message, m.wParam, m.lParam);
}

RECT BeginPaint(WindowHandle window) {
    WindowRecord* w = Find(window);
    if (!w) return {};
    RECT r = w->update;
    w->update = {};
    return r;
}

}  // namespace nesu
