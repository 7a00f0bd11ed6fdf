// The gtk backend: the main window, its events and input, the menu bar,
// monitors and full screen.
#include "platform/gtk/gtk_backend.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lib/text.h"
#include "platform/gtk/gtk_platform.h"

namespace nesu::platform {

std::unique_ptr<Platform> CreateGtkPlatform() { return std::make_unique<gtk::Backend>(); }

// A Platform that is not the gtk backend makes the cast yield null, so the caller gets an empty
// result rather than a failure. MenuTitleOnScreen below works the same way.
std::optional<uint32_t> ReadFramePixelFromScreen(Platform& p, int x, int y) {
    auto* b = dynamic_cast<gtk::Backend*>(&p);
    return b ? b->ReadScreenPixel(x, y) : std::nullopt;
}

std::optional<RECT> MenuTitleOnScreen(Platform& p, size_t index) {
    auto* b = dynamic_cast<gtk::Backend*>(&p);
    return b ? b->MenuTitleOnScreen(index) : std::nullopt;
}

}  // namespace nesu::platform

namespace nesu::platform::gtk {

namespace {

std::string ToUtf8(std::u16string_view s) { return Utf16ToUtf8(s); }

// "&X" marks a mnemonic in our labels, "_X" in the toolkit's.
std::string MnemonicLabel(std::u16string_view label) {
    // Works a character at a time: "&&" becomes a plain "&", a single "&" becomes "_", and a
    // literal "_" is doubled so that the toolkit doesn't take it for a mnemonic. "A && &B_c" thus
    // gives "A & _B__c". A lone "&" at the very end still becomes "_".
    std::u16string out;
    for (size_t i = 0; i < label.size(); ++i) {
        char16_t c = label[i];
        if (c == u'&') {
            if (i + 1 < label.size() && label[i + 1] == u'&') {
                out += u'&';
                ++i;
            } else {
                out += u'_';
            }
        } else if (c == u'_') {
            out += u"__";
        } else {
            out += c;
        }
    }
    return ToUtf8(out);
}

// The program's icon: a deep blue tile with a white speech bubble.
GdkPixbuf* MakeIcon(int size) {
    // Every measure is a fraction of size, so one drawing serves all the sizes Create asks for; at
    // 32 the corner radius is 5.76. The returned pixbuf holds a reference the caller must release.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(s);
    double r = size * 0.18;
    double w = size;
    cairo_new_sub_path(cr);
    cairo_arc(cr, w - r, r, r, -M_PI / 2, 0);
    cairo_arc(cr, w - r, w - r, r, 0, M_PI / 2);
    cairo_arc(cr, r, w - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, r, r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, w);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.20, 0.28, 0.62);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.08, 0.10, 0.30);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    cairo_set_source_rgb(cr, 1, 1, 1);
    // The scale turns a unit circle into the bubble's ellipse. It is undone before the fill, and
    // the path keeps its shape, so the tail below is again laid out in plain icon units.
    cairo_save(cr);
    cairo_translate(cr, w * 0.5, w * 0.45);
    cairo_scale(cr, w * 0.32, w * 0.22);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    cairo_fill(cr);
    cairo_move_to(cr, w * 0.34, w * 0.58);
    cairo_line_to(cr, w * 0.28, w * 0.80);
    cairo_line_to(cr, w * 0.50, w * 0.64);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_destroy(cr);
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_surface(s, 0, 0, size, size);
    cairo_surface_destroy(s);
    return pixbuf;
}

// Why the window cannot be opened, for a player who started the game
// outside a desktop session.
void ReportNoDisplay() {
    // Names only the variables that are set and not empty. With DISPLAY=:1 alone the reason reads
    // "the display of DISPLAY=:1 cannot be opened"; with both set they are joined by " and ".
    std::string why;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) why += std::string(why.empty() ? "" : " and ") + name + "=" + value;
    }
    why = why.empty() ? "neither DISPLAY nor WAYLAND_DISPLAY is set" : "the display of " + why + " cannot be opened";
    std::fprintf(stderr,
                 "nesu: no display was found (%s). Start the game in a desktop session, or give it a virtual "
                 "display with xvfb-run.\n",
                 why.c_str());
}

// The signals are connected with a Backend*, and the cast must go back to exactly that type:
// Backend has several bases, and a void* made from one of those could point elsewhere in the
// object.
Backend* Self(gpointer data) { return static_cast<Backend*>(data); }

gboolean KeyPress(GtkWidget*, GdkEventKey* e, gpointer d) { return Self(d)->OnKey(e, true); }
gboolean KeyRelease(GtkWidget*, GdkEventKey* e, gpointer d) { return Self(d)->OnKey(e, false); }
gboolean Draw(GtkWidget*, cairo_t* cr, gpointer d) { return Self(d)->OnDraw(cr); }
gboolean Motion(GtkWidget*, GdkEventMotion* e, gpointer d) {
    Self(d)->OnMotion(e->x, e->y, e->x_root, e->y_root);
    return TRUE;
}
gboolean Enter(GtkWidget*, GdkEventCrossing* e, gpointer d) {
    // The pointer arriving is a move to where it arrives (a jump onto the
    // frame, from the menu bar over it, may bring no motion of its own).
    Self(d)->OnMotion(e->x, e->y, e->x_root, e->y_root);
    return FALSE;
}
gboolean Leave(GtkWidget*, GdkEventCrossing* e, gpointer d) {
    // An inferior crossing means the pointer went into a child of this window, so it is still
    // inside and must not count as leaving.
    if (e->detail != GDK_NOTIFY_INFERIOR) Self(d)->OnLeave();
    return FALSE;
}
gboolean ButtonPress(GtkWidget* w, GdkEventButton* e, gpointer d) {
    // On a double click the toolkit sends an extra GDK_2BUTTON_PRESS besides the two ordinary
    // presses. Taking only the ordinary kind counts each physical press once.
    if (e->type == GDK_BUTTON_PRESS) {
        gtk_widget_grab_focus(w);
        Self(d)->OnButton(e->button, true);
    }
    return TRUE;
}
gboolean ButtonRelease(GtkWidget*, GdkEventButton* e, gpointer d) {
    Self(d)->OnButton(e->button, false);
    return TRUE;
}
gboolean Scroll(GtkWidget*, GdkEventScroll* e, gpointer d) {
    Self(d)->OnScroll(e);
    return TRUE;
}
gboolean FocusIn(GtkWidget*, GdkEventFocus*, gpointer d) {
    Self(d)->OnFocus(true);
    return FALSE;
}
gboolean FocusOut(GtkWidget*, GdkEventFocus*, gpointer d) {
    Self(d)->OnFocus(false);
    return FALSE;
}
gboolean DeleteEvent(GtkWidget*, GdkEvent*, gpointer d) {
    // Closing is the program's decision; while a modal loop runs the close
    // box does nothing, as on a disabled owner window.
    if (!Self(d)->modal()) Self(d)->QueueEvent(Event::Simple(EventType::kClose));
    // TRUE keeps the toolkit from its default answer to the close box, which is to destroy the
    // window; window_ and the other widget pointers would then dangle.
    return TRUE;
}
void SizeAllocate(GtkWidget*, GdkRectangle* a, gpointer d) { Self(d)->OnAllocate(a->width, a->height); }
gboolean Configure(GtkWidget*, GdkEventConfigure*, gpointer d) {
    Self(d)->OnConfigure();
    return FALSE;
}
gboolean MapEvent(GtkWidget*, GdkEvent*, gpointer d) {
    Self(d)->QueueEvent(Event::Paint({0, 0, kFrameWidth, kFrameHeight}));
    return FALSE;
}
void Commit(GtkIMContext*, const gchar* text, gpointer d) { Self(d)->OnCommit(text); }
void MenuActivate(GtkMenuItem* item, gpointer d) { Self(d)->OnMenuActivate(GTK_WIDGET(item)); }
void MenuMap(GtkWidget*, gpointer d) { Self(d)->OnMenuShown(true); }
void MenuUnmap(GtkWidget*, gpointer d) { Self(d)->OnMenuShown(false); }
// Runs once for each time OnFocus queues it. Removing the source here goes with CheckActivation
// clearing activation_check_queued_, which lets the next focus change queue another.
gboolean ActivationIdle(gpointer d) {
    Self(d)->CheckActivation();
    return G_SOURCE_REMOVE;
}
// The input method needs the area's GdkWindow, which doesn't exist before the widget is realized.
// This is the one handler whose user data is the input method context and not the Backend.
void AreaRealize(GtkWidget* w, gpointer im) { gtk_im_context_set_client_window(GTK_IM_CONTEXT(im), gtk_widget_get_window(w)); }

}  // namespace

void WindowPresenter::Present(const PixelView& source, const RECT& area) { b_.OnPresent(source, area); }

Backend::Backend() : presenter_(*this) {
    // The program keeps the C conventions for numbers and messages; only
    // the character type follows the user, which input methods need.
    gtk_disable_setlocale();
    std::setlocale(LC_CTYPE, "");
    // Unlike gtk_init, this returns false without a display instead of ending the process. The
    // flag then guards the toolkit calls in polling, waiting, monitor listing and the destructor,
    // and makes Create fail with a message.
    display_open_ = gtk_init_check(nullptr, nullptr);
    if (display_open_) {
        // F10 belongs to the program (an accelerator), not to the menu bar.
        g_object_set(gtk_settings_get_default(), "gtk-menu-bar-accel", "", nullptr);
    }
}

// The menu isn't owned here and may live on, so it must first forget this observer. Destroying the
// window takes its child widgets along; the input method context and the image are separate and
// are released by hand. The last loop lets the toolkit finish the work still queued while this
// object's members exist.
Backend::~Backend() {
    if (menu_) menu_->SetObserver(nullptr);
    if (window_) gtk_widget_destroy(window_);
    if (im_) g_object_unref(im_);
    if (image_) cairo_surface_destroy(image_);
    if (display_open_) {
        while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    }
}

bool Backend::Create(const WindowOptions& desc) {
    // A second call changes nothing and reports success, even if its options differ.
    if (window_) return true;
    if (!display_open_) {
        ReportNoDisplay();
        return false;
    }
    std::string app_id = desc.windowClass;
    // The cast to unsigned char matters: tolower is undefined for negative values, which a plain
    // char can hold for bytes above 127.
    for (char& c : app_id) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    g_set_prgname(app_id.c_str());
    gdk_set_program_class(desc.windowClass.c_str());

    frame_width_ = desc.width;
    frame_height_ = desc.height;
    // The backing image has the frame's size whatever the window's size. OnPresent writes into it
    // and OnDraw scales it to the area, so the toolkit can redraw at any time without asking the
    // program.
    image_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, frame_width_, frame_height_);

    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), ToUtf8(desc.title).c_str());
    gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
    gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
    GList* icons = nullptr;
    for (int size : {16, 32, 48, 64}) icons = g_list_append(icons, MakeIcon(size));
    gtk_window_set_icon_list(GTK_WINDOW(window_), icons);
    // The window keeps its own references to the icons, so both the list and the references from
    // MakeIcon are released here.
    g_list_free_full(icons, g_object_unref);

    // The menu bar stands above the frame in a window; in full screen it
    // comes down over the frame (an overlay), so the frame never moves.
    overlay_ = gtk_overlay_new();
    gtk_container_add(GTK_CONTAINER(window_), overlay_);
    box_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(overlay_), box_);
    area_ = gtk_drawing_area_new();
    gtk_widget_set_size_request(area_, frame_width_, frame_height_);
    gtk_widget_set_can_focus(area_, TRUE);
    // A drawing area doesn't ask for pointer events by itself; without these masks the motion,
    // button, scroll and crossing handlers connected below would stay silent.
    gtk_widget_add_events(area_, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                     GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK | GDK_LEAVE_NOTIFY_MASK |
                                     GDK_ENTER_NOTIFY_MASK | GDK_STRUCTURE_MASK);
    // Packed from the end and set to expand, so the menu bar can later be put in at the start,
    // above it, and the frame takes the space that is left.
    gtk_box_pack_end(GTK_BOX(box_), area_, TRUE, TRUE, 0);

    im_ = gtk_im_multicontext_new();
    gtk_im_context_set_use_preedit(im_, FALSE);  // the input method shows its own composition
    g_signal_connect(im_, "commit", G_CALLBACK(Commit), this);

    g_signal_connect(window_, "key-press-event", G_CALLBACK(KeyPress), this);
    g_signal_connect(window_, "key-release-event", G_CALLBACK(KeyRelease), this);
    g_signal_connect(window_, "focus-in-event", G_CALLBACK(FocusIn), this);
    g_signal_connect(window_, "focus-out-event", G_CALLBACK(FocusOut), this);
    g_signal_connect(window_, "delete-event", G_CALLBACK(DeleteEvent), this);
    g_signal_connect(window_, "configure-event", G_CALLBACK(Configure), this);
    g_signal_connect(area_, "draw", G_CALLBACK(Draw), this);
    g_signal_connect(area_, "motion-notify-event", G_CALLBACK(Motion), this);
    g_signal_connect(area_, "enter-notify-event", G_CALLBACK(Enter), this);
    g_signal_connect(area_, "leave-notify-event", G_CALLBACK(Leave), this);
    g_signal_connect(area_, "button-press-event", G_CALLBACK(ButtonPress), this);
    g_signal_connect(area_, "button-release-event", G_CALLBACK(ButtonRelease), this);
    g_signal_connect(area_, "scroll-event", G_CALLBACK(Scroll), this);
    g_signal_connect(area_, "size-allocate", G_CALLBACK(SizeAllocate), this);
    g_signal_connect(area_, "map-event", G_CALLBACK(MapEvent), this);
    // Connected before the window is shown, since showing realizes the area and the signal would
    // otherwise be missed.
    g_signal_connect(area_, "realize", G_CALLBACK(AreaRealize), im_);

    // SetMenu may come before Create; it then only stores the menu, and the bar is built here,
    // once box_ and overlay_ exist.
    if (menu_) BuildMenuBar();
    gtk_widget_show_all(window_);
    // gtk_widget_show_all has just shown the bar too, so a detached one has to be hidden again.
    if (menubar_ && !menu_attached_) gtk_widget_hide(menubar_);
    gtk_widget_grab_focus(area_);
    gtk_window_present(GTK_WINDOW(window_));
    events_.Push(Event::Paint({0, 0, frame_width_, frame_height_}));
    return true;
}

void Backend::SetTitle(std::u16string_view title) {
    if (window_) gtk_window_set_title(GTK_WINDOW(window_), ToUtf8(title).c_str());
}

// --- events ---

bool Backend::PollEvent(Event& out) {
    if (display_open_) {
        // The limit of 1000 turns lets the program go on even when toolkit events arrive as fast
        // as they are handled; what is left waits for the next poll.
        for (int i = 0; i < 1000 && gtk_events_pending(); ++i) gtk_main_iteration_do(FALSE);
        // An open menu holds the program, as a modal menu loop would.
        while (menus_open_ > 0) gtk_main_iteration_do(TRUE);
    }
    return events_.Pop(out);
}

void Backend::WaitEvent() {
    if (!display_open_) {
        // Without a display nothing could ever arrive and waiting would never end, so a quit event
        // is supplied, but only when no other event is queued.
        if (events_.empty()) events_.Push(Event::Simple(EventType::kQuit));
        return;
    }
    while (events_.empty() || menus_open_ > 0) gtk_main_iteration_do(TRUE);
}

void Backend::OnPresent(const PixelView& source, const RECT& area) {
    if (!image_ || !source.origin) return;
    // Clips the area to the source, the backing image and zero, because the copy below does no
    // checks of its own. For a 640 by 480 frame and a source as large, an area of (-10, 470, 100,
    // 500) becomes (0, 470, 100, 480). An area wholly outside ends up empty and is dropped.
    RECT r{std::max({area.left, 0}), std::max({area.top, 0}), std::min({area.right, source.width, frame_width_}),
           std::min({area.bottom, source.height, frame_height_})};
    if (r.left >= r.right || r.top >= r.bottom) return;
    // The flush must come before direct access to the pixels and the dirty mark after it, or cairo
    // may go on using cached contents.
    cairo_surface_flush(image_);
    uint8_t* data = cairo_image_surface_get_data(image_);
    // Rows are placed by cairo's stride, which may be larger than width times 4; the source's rows
    // come from its own Row().
    int stride = cairo_image_surface_get_stride(image_);
    size_t bytes = static_cast<size_t>(r.right - r.left) * 4;
    for (int y = r.top; y < r.bottom; ++y) {
        // Cairo's RGB24 is a native-endian 0xXXRRGGBB word: on this
        // little-endian system the bytes are blue, green, red, unused, as
        // ours are.
        std::memcpy(data + static_cast<size_t>(y) * stride + static_cast<size_t>(r.left) * 4,
                    source.Row(y) + static_cast<size_t>(r.left) * 4, bytes);
    }
    cairo_surface_mark_dirty_rectangle(image_, r.left, r.top, r.right - r.left, r.bottom - r.top);
    if (area_) {
        FrameFit fit = FitFrame(area_width_, area_height_, frame_width_, frame_height_);
        // The copied area is in frame pixels, the redraw request in widget coordinates. Both go
        // through the same fit as OnDraw, so the part redrawn matches where the pixels will
        // appear.
        RECT w = fit.ToWindow(r);
        gtk_widget_queue_draw_area(area_, w.left, w.top, w.right - w.left, w.bottom - w.top);
    }
}

bool Backend::OnDraw(void* cairo) {
    auto* cr = static_cast<cairo_t*>(cairo);
    FrameFit fit = FitFrame(area_width_, area_height_, frame_width_, frame_height_);
    // The frame doesn't fill the area, so everything is painted black first and the frame drawn
    // over it; the uncovered margins stay black.
    if (fit.width != area_width_ || fit.height != area_height_) {
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
    }
    cairo_translate(cr, fit.left, fit.top);
    cairo_scale(cr, fit.scale, fit.scale);
    cairo_set_source_surface(cr, image_, 0, 0);
    // At scale 1 each frame pixel falls on one drawing unit and needs no smoothing; at other
    // scales a smoother filter is used.
    cairo_pattern_set_filter(cairo_get_source(cr), fit.scale == 1.0 ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    cairo_rectangle(cr, 0, 0, frame_width_, frame_height_);
    cairo_fill(cr);
    return true;
}

void Backend::OnAllocate(int width, int height) {
    // The toolkit may allocate the same size again. Only a real change may queue a repaint, or
    // layout passes would fill the queue with full-frame paints.
    if (width == area_width_ && height == area_height_) return;
    area_width_ = width;
    area_height_ = height;
    events_.Push(Event::Paint({0, 0, frame_width_, frame_height_}));
}

bool Backend::OnKey(void* event, bool press) {
    auto* e = static_cast<GdkEventKey*>(event);
    // Hardware key codes are the kernel's evdev codes plus 8, so code 38 is evdev 30. Anything
    // below 8 can't be converted and gets scan code 0.
    uint8_t scan = e->hardware_keycode >= 8 ? ScanCodeFromEvdev(e->hardware_keycode - 8u) : 0;
    if (!press) {
        input_.KeyUp(scan);
        // The input method sees releases as well as presses, since some methods act on the release
        // of a key.
        gtk_im_context_filter_keypress(im_, e);
        return TRUE;
    }
    // Accelerators come before the input method: a key that gives a command (non-zero) is used up
    // here and types nothing.
    if (int command = input_.PressKey(scan, accelerators_)) {
        events_.Push(Event::Command(command));
        return TRUE;
    }
    // OnCommit runs inside the filter call when the key produces text at once, and reads the scan
    // code from this field. It is reset right after, so text committed later, such as a finished
    // composition, carries scan code 0 and not a stale key.
    typing_scan_ = scan;
    bool taken = gtk_im_context_filter_keypress(im_, e);
    typing_scan_ = 0;
    if (!taken && !(e->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK))) {
        // The keys that type control characters.
        char16_t c = 0;
        switch (e->keyval) {
            case GDK_KEY_Return:
            case GDK_KEY_KP_Enter: c = 0x0D; break;
            case GDK_KEY_Escape: c = 0x1B; break;
            case GDK_KEY_BackSpace: c = 0x08; break;
            case GDK_KEY_Tab: c = 0x09; break;
            default: break;
        }
        if (c) events_.Push(Event::Char(c, scan));
    }
    // Every key counts as handled, which keeps the toolkit's own key handling, such as moving the
    // focus with Tab, away from the game window.
    return TRUE;
}

void Backend::OnCommit(const char* utf8) {
    // One event goes out per UTF-16 unit, not per character: a character outside the basic plane
    // arrives as two Char events, high surrogate first.
    for (char16_t c : Utf8ToUtf16(utf8)) events_.Push(Event::Char(c, typing_scan_));
}

void Backend::OnMotion(double x, double y, double /*x_root*/, double y_root) {
    FrameFit fit = FitFrame(area_width_, area_height_, frame_width_, frame_height_);
    POINT p = fit.ToFrame(x, y);
    // Both tests are needed: the first refuses the black margins around a scaled frame, the second
    // positions outside the widget, which can be reported while a button is held.
    bool over = p.x >= 0 && p.y >= 0 && p.x < frame_width_ && p.y < frame_height_ && x >= 0 && y >= 0 &&
                x < area_width_ && y < area_height_;
    bool at_top = false;
    if (full_screen_ && window_) {
        GdkMonitor* m = gdk_display_get_monitor_at_window(gtk_widget_get_display(window_), gtk_widget_get_window(window_));
        if (m) {
            GdkRectangle g;
            gdk_monitor_get_geometry(m, &g);
            // The distance from the monitor's top edge is taken in device pixels. At scale 1 the
            // top two rows count; at scale 2 a distance of 0.5 gives 1.0 and counts, while 1 gives
            // 2.0 and doesn't.
            at_top = (y_root - g.y) * gdk_monitor_get_scale_factor(m) < 2.0;
        }
    }
    // Movement is the difference from the last position in widget units, not frame pixels: from x
    // = 10.0 to 12.6 gives 3. The first position after the pointer arrives has nothing to be
    // compared with and gives 0.
    int dx = pointer_known_ ? static_cast<int>(std::lround(x - last_x_)) : 0;
    int dy = pointer_known_ ? static_cast<int>(std::lround(y - last_y_)) : 0;
    last_x_ = x;
    last_y_ = y;
    pointer_known_ = true;
    input_.PointerAt(p.x, p.y, over, dx, dy);
    events_.Push(Event::PointerMove(p.x, p.y, over, at_top));
}

void Backend::OnLeave() {
    // Forgets the last position, so that coming back at another edge isn't taken for one great
    // movement.
    pointer_known_ = false;
    input_.PointerLeft();
    events_.Push(Event::Simple(EventType::kPointerLeave));
}

void Backend::OnButton(unsigned button, bool press) {
    // The toolkit numbers left, middle and right as 1, 2, 3; the input devices get left 0, right
    // 1, middle 2. Other buttons become -1 and are ignored.
    int b = button == 1 ? 0 : button == 3 ? 1 : button == 2 ? 2 : -1;
    if (b >= 0) input_.Button(b, press);
}

void Backend::OnScroll(void* event) {
    auto* e = static_cast<GdkEventScroll*>(event);
    switch (e->direction) {
        case GDK_SCROLL_UP: input_.Wheel(kWheelStep); break;
        case GDK_SCROLL_DOWN: input_.Wheel(-kWheelStep); break;
        case GDK_SCROLL_SMOOTH: {
            // Smooth scrolling comes in fractions, while the wheel takes whole units, so the rest
            // is carried over: 0.75 left plus 0.5 new makes 1.25, of which 1 is reported and 0.25
            // kept. Truncation works toward zero, so the other direction behaves alike. The sign
            // flips because a positive delta_y means down.
            wheel_remainder_ -= e->delta_y * kWheelStep;
            double whole = std::trunc(wheel_remainder_);
            wheel_remainder_ -= whole;
            if (whole != 0) input_.Wheel(static_cast<int32_t>(whole));
            break;
        }
        default: break;
    }
}

void Backend::OnFocus(bool in) {
    input_.SetFocus(in);
    if (im_) {
        if (in) gtk_im_context_focus_in(im_);
        else gtk_im_context_focus_out(im_);
    }
    // When the focus goes from one of our windows to another, the loss is reported before the
    // gain. Judging activity in an idle callback, after both, avoids a false deactivation, and the
    // flag keeps several focus changes to one check.
    if (!activation_check_queued_) {
        activation_check_queued_ = true;
        g_idle_add(ActivationIdle, this);
    }
}

void Backend::CheckActivation() {
    activation_check_queued_ = false;
    // The application is active while any of its windows is (a dialog
    // over the main window keeps it active).
    bool active = false;
    GList* all = gtk_window_list_toplevels();
    for (GList* l = all; l; l = l->next) {
        if (gtk_window_is_active(GTK_WINDOW(l->data))) active = true;
    }
    g_list_free(all);
    // Only a change against what the program was last told becomes an event, so moving between the
    // program's own windows stays silent.
    if (active == reported_active_) return;
    reported_active_ = active;
    events_.Push(Event::Simple(active ? EventType::kActivate : EventType::kDeactivate));
}

void Backend::BeginModal() {
    // A depth and not a flag, because modal loops can nest: closing an inner dialog must leave the
    // main window's close box blocked by the outer one. Each BeginModal needs its EndModal.
    ++modal_depth_;
    input_.ClearAll();
}

void Backend::EndModal() {
    --modal_depth_;
    // Cleared at the end as well as the start: a key or button pressed in one window may be
    // released in another, and would otherwise seem to be held.
    input_.ClearAll();
}

// --- menu bar ---

void Backend::SetMenu(Menu* menu) {
    // The old menu stops reporting before the pointer is replaced, so just the current menu can
    // call OnMenuChanged. Null removes the menu, and BuildMenuBar then only tears the old bar
    // down.
    if (menu_) menu_->SetObserver(nullptr);
    menu_ = menu;
    menu_attached_ = menu != nullptr;
    if (menu_) menu_->SetObserver(this);
    if (window_) BuildMenuBar();
}

void Backend::BuildMenuBar() {
    if (menubar_) {
        gtk_widget_destroy(menubar_);
        menubar_ = nullptr;
    }
    // The item widgets were destroyed with the bar, so the pointers kept here are dead. The count
    // of open menus goes back to zero too, after the destruction; were it left above zero,
    // PollEvent and WaitEvent would go on waiting for a menu that no longer exists.
    menu_items_.clear();
    menus_open_ = 0;
    if (!menu_ || !box_) return;
    menubar_ = gtk_menu_bar_new();
    // Themes leave the bar's background to the window behind it; over the
    // frame in full screen it needs its own.
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, "menubar { background-color: @theme_bg_color; }", -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(menubar_), GTK_STYLE_PROVIDER(css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
    AddMenuEntries(menubar_, menu_->popups());
    PlaceMenuBar();
    gtk_widget_show_all(menubar_);
    if (!menu_attached_) gtk_widget_hide(menubar_);
}

void Backend::PlaceMenuBar() {
    if (!menubar_ || !box_ || !overlay_) return;
    GtkWidget* want = full_screen_ ? overlay_ : box_;
    GtkWidget* parent = gtk_widget_get_parent(menubar_);
    // Already in the right container, so nothing moves. For a bar just built the parent is null,
    // and the code below only inserts it.
    if (parent == want) return;
    // Taking the bar out drops its container's reference, which may be the last one; this extra
    // reference keeps it alive until the new container holds it.
    g_object_ref(menubar_);
    if (parent) gtk_container_remove(GTK_CONTAINER(parent), menubar_);
    if (full_screen_) {
        gtk_widget_set_valign(menubar_, GTK_ALIGN_START);
        gtk_overlay_add_overlay(GTK_OVERLAY(overlay_), menubar_);
    } else {
        gtk_widget_set_valign(menubar_, GTK_ALIGN_FILL);
        gtk_box_pack_start(GTK_BOX(box_), menubar_, FALSE, FALSE, 0);
        gtk_box_reorder_child(GTK_BOX(box_), menubar_, 0);
    }
    g_object_unref(menubar_);
}

void Backend::AddMenuEntries(GtkWidget* shell, const std::vector<MenuEntry>& entries) {
    for (const MenuEntry& e : entries) {
        GtkWidget* item = nullptr;
        switch (e.kind) {
            case MenuEntryKind::kSeparator: item = gtk_separator_menu_item_new(); break;
            case MenuEntryKind::kPopup: {
                item = gtk_menu_item_new_with_mnemonic(MnemonicLabel(e.label).c_str());
                GtkWidget* sub = gtk_menu_new();
                g_signal_connect(sub, "map", G_CALLBACK(MenuMap), this);
                g_signal_connect(sub, "unmap", G_CALLBACK(MenuUnmap), this);
                // Calls itself for the children, so popups can nest to any depth; each submenu
                // reports its own map and unmap to the count in OnMenuShown.
                AddMenuEntries(sub, e.children);
                gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), sub);
                break;
            }
            case MenuEntryKind::kItem: {
                if (e.radio) {
                    item = gtk_check_menu_item_new_with_mnemonic(MnemonicLabel(e.label).c_str());
                    // Only looks like a radio item. It joins no toolkit radio group, so checking
                    // one item doesn't uncheck others; which are checked comes from the entries
                    // alone.
                    gtk_check_menu_item_set_draw_as_radio(GTK_CHECK_MENU_ITEM(item), TRUE);
                } else {
                    item = gtk_menu_item_new_with_mnemonic(MnemonicLabel(e.label).c_str());
                }
                g_object_set_data(G_OBJECT(item), "nesu-command", GINT_TO_POINTER(e.id));
                g_signal_connect(item, "activate", G_CALLBACK(MenuActivate), this);
                // The map allows an id more than once, so OnMenuChanged can update every item that
                // stands for the same command.
                menu_items_.emplace(e.id, item);
                SyncMenuItem(item, e);
                break;
            }
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(shell), item);
    }
}

void Backend::SyncMenuItem(GtkWidget* item, const MenuEntry& e) {
    // Setting a check item active emits "activate" just as a click does. While this counter is
    // above zero OnMenuActivate ignores the signal, so a change made by the program doesn't come
    // back to it as a command.
    ++syncing_menu_;
    gtk_widget_set_sensitive(item, e.enabled);
    gtk_menu_item_set_label(GTK_MENU_ITEM(item), MnemonicLabel(e.label).c_str());
    gtk_menu_item_set_use_underline(GTK_MENU_ITEM(item), TRUE);
    if (GTK_IS_CHECK_MENU_ITEM(item)) gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), e.checked);
    --syncing_menu_;
}

void Backend::OnMenuChanged(int id) {
    if (!menubar_) return;
    // Id 0 rebuilds the whole bar from the menu; any other id refreshes just the items carrying
    // it, and an id with no entry or no item changes nothing.
    if (id == 0) {
        BuildMenuBar();
        return;
    }
    const MenuEntry* e = menu_->Find(id);
    auto range = menu_items_.equal_range(id);
    for (auto it = range.first; it != range.second; ++it) {
        if (e) SyncMenuItem(it->second, *e);
    }
}

void Backend::OnMenuActivate(GtkWidget* item) {
    if (syncing_menu_) return;
    int id = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), "nesu-command"));
    // The toolkit flips check items by itself; checks follow the program.
    if (const MenuEntry* e = menu_ ? menu_->Find(id) : nullptr) SyncMenuItem(item, *e);
    events_.Push(Event::Command(id));
}

void Backend::OnMenuShown(bool shown) {
    if (shown) {
        // Submenus raise the count further, so input is cleared only when the first menu opens.
        // Keys held at that moment may be released to the menu and never reach the window.
        if (menus_open_++ == 0) input_.ClearAll();
    } else if (menus_open_ > 0) {
        --menus_open_;
    }
}

void Backend::SetPointerShape(PointerShape shape) {
    Window::SetPointerShape(shape);
    GdkWindow* w = area_ ? gtk_widget_get_window(area_) : nullptr;
    if (!w) return;
    GdkCursor* blank =
        shape == PointerShape::kHidden ? gdk_cursor_new_for_display(gdk_window_get_display(w), GDK_BLANK_CURSOR) : nullptr;
    // The window takes its own reference to the cursor, so ours is released below. Before the area
    // is realized there is no GdkWindow, and only the base class notes the shape.
    gdk_window_set_cursor(w, blank);  // none: the toolkit's arrow
    if (blank) g_object_unref(blank);
}

void Backend::AttachMenu(bool attached) {
    // A bar can't count as attached without a menu. Detaching merely hides the widget, so its
    // items stay up to date and it can be shown again without a rebuild.
    menu_attached_ = attached && menu_;
    if (!menubar_) return;
    if (menu_attached_) gtk_widget_show(menubar_);
    else gtk_widget_hide(menubar_);
}

// --- monitors and full screen ---

std::vector<int> Backend::MonitorOrder() {
    std::vector<int> order;
    if (!display_open_) return order;
    GdkDisplay* d = gdk_display_get_default();
    int n = gdk_display_get_n_monitors(d);
    GdkMonitor* primary = gdk_display_get_primary_monitor(d);
    // With three monitors of which number 2 is primary the order is 2, 0, 1; with no primary it is
    // 0, 1, 2. Monitors and EnterFullScreen both use this order, so an index into the list from
    // the first selects the same monitor in the second.
    for (int i = 0; i < n; ++i) {
        if (gdk_display_get_monitor(d, i) == primary) order.insert(order.begin(), i);
        else order.push_back(i);
    }
    return order;
}

std::vector<Monitor> Backend::Monitors() {
    std::vector<Monitor> list;
    GdkDisplay* d = display_open_ ? gdk_display_get_default() : nullptr;
    int number = 0;
    for (int i : MonitorOrder()) {
        GdkMonitor* m = gdk_display_get_monitor(d, i);
        GdkRectangle g;
        gdk_monitor_get_geometry(m, &g);
        int scale = gdk_monitor_get_scale_factor(m);
        // The toolkit gives the rate in thousandths of a hertz: 59940 becomes 60. A rate of 0,
        // meaning unknown, is replaced by 60 below.
        int refresh = static_cast<int>(std::lround(gdk_monitor_get_refresh_rate(m) / 1000.0));
        if (refresh <= 0) refresh = 60;
        Monitor mon;
        const char* maker = gdk_monitor_get_manufacturer(m);
        const char* model = gdk_monitor_get_model(m);
        std::string desc;
        if (maker && *maker) desc = maker;
        if (model && *model) desc += (desc.empty() ? "" : " ") + std::string(model);
        // The number counts all monitors, named ones too, so a nameless one in third place is
        // "Monitor 3".
        if (desc.empty()) desc = "Monitor " + std::to_string(++number);
        else ++number;
        // Sizes shown and offered as modes are in device pixels: 1280 x 720 at scale 2 is listed
        // as 2560 x 1440. The area below stays in the desktop's logical units.
        desc += " (" + std::to_string(g.width * scale) + " x " + std::to_string(g.height * scale) + ")";
        mon.description = Utf8ToUtf16(desc);
        mon.name = Utf8ToUtf16(model && *model ? model : "monitor-" + std::to_string(i));
        mon.area = {g.x, g.y, g.x + g.width, g.y + g.height};
        mon.refreshRate = refresh;
        mon.modes = MonitorModes(g.width * scale, g.height * scale, refresh);
        list.push_back(std::move(mon));
    }
    return list;
}

void Backend::OnConfigure() {
    // The window has a place of its own on the desktop once the window
    // manager has shown it outside full screen.
    if (!full_screen_ && gtk_widget_get_mapped(window_)) placed_ = true;
}

bool Backend::EnterFullScreen(size_t monitor) {
    if (!window_) return false;
    std::vector<int> order = MonitorOrder();
    if (monitor >= order.size()) return false;
    // Saved only on the way in from a window. Going from one monitor to another while in full
    // screen must not replace the saved place with that of the full-screen window.
    if (!full_screen_) {
        // Where leaving puts the window back: where it is now, or, when it
        // goes full screen before it ever stood on the desktop (a start in
        // full screen), centred as a start in a window centres it.
        saved_placed_ = placed_;
        if (placed_) gtk_window_get_position(GTK_WINDOW(window_), &saved_x_, &saved_y_);
        saved_monitor_ = order[monitor];
    }
    // A window of fixed size may not be allowed to cover the monitor.
    gtk_window_set_resizable(GTK_WINDOW(window_), TRUE);
    gtk_window_fullscreen_on_monitor(GTK_WINDOW(window_), gtk_widget_get_screen(window_), order[monitor]);
    full_screen_ = true;
    PlaceMenuBar();
    return true;
}

void Backend::LeaveFullScreen() {
    if (!window_ || !full_screen_) return;
    // Cleared before PlaceMenuBar, which reads it to choose between box and overlay.
    full_screen_ = false;
    PlaceMenuBar();
    gtk_window_unfullscreen(GTK_WINDOW(window_));
    gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
    int x = saved_x_, y = saved_y_;
    if (!saved_placed_) {
        GdkDisplay* d = gtk_widget_get_display(window_);
        // The remembered monitor may have been unplugged since; then the primary one is used, or
        // the first if none is primary.
        GdkMonitor* m = saved_monitor_ < gdk_display_get_n_monitors(d) ? gdk_display_get_monitor(d, saved_monitor_)
                                                                        : gdk_display_get_primary_monitor(d);
        if (!m) m = gdk_display_get_monitor(d, 0);
        GdkRectangle area{0, 0, 0, 0};
        if (m) gdk_monitor_get_workarea(m, &area);
        GtkRequisition size;
        gtk_widget_get_preferred_size(window_, nullptr, &size);
        // Centres in the work area, which leaves out panels: a window 1280 wide in an area of 1920
        // starting at 0 goes to x = 320. If the window is larger than the area, max keeps its top
        // left corner inside.
        x = std::max(area.x, area.x + (area.width - size.width) / 2);
        y = std::max(area.y, area.y + (area.height - size.height) / 2);
    }
    gtk_window_move(GTK_WINDOW(window_), x, y);
}

// --- smoke-test hooks ---

std::optional<uint32_t> Backend::ReadScreenPixel(int frame_x, int frame_y) {
    if (!area_ || !gtk_widget_get_realized(area_)) return std::nullopt;
    FrameFit fit = FitFrame(area_width_, area_height_, frame_width_, frame_height_);
    // Maps the frame pixel as a one by one rectangle and reads the top left corner of what it
    // covers; on an enlarged frame one pixel covers more than one point.
    RECT w = fit.ToWindow({frame_x, frame_y, frame_x + 1, frame_y + 1});
    return PixelShown(gtk_widget_get_window(area_), w.left, w.top);
}

std::optional<uint32_t> PixelShown(GdkWindow* window, int x, int y) {
    // Null, for a missing window or a failed read, becomes an empty result. Otherwise the first
    // three bytes are red, green and blue: 0x12, 0x34, 0x56 give 0x123456.
    GdkPixbuf* pb = window ? gdk_pixbuf_get_from_window(window, x, y, 1, 1) : nullptr;
    if (!pb) return std::nullopt;
    const guchar* p = gdk_pixbuf_get_pixels(pb);
    uint32_t rgb = uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    g_object_unref(pb);
    return rgb;
}

std::optional<RECT> Backend::MenuTitleOnScreen(size_t index) {
    if (!menubar_ || !gtk_widget_get_mapped(menubar_)) return std::nullopt;
    GList* children = gtk_container_get_children(GTK_CONTAINER(menubar_));
    // An index past the last title yields null and so an empty result. Freeing the list frees only
    // its links; the items belong to the bar.
    GtkWidget* item = static_cast<GtkWidget*>(g_list_nth_data(children, static_cast<guint>(index)));
    g_list_free(children);
    if (!item) return std::nullopt;
    GtkAllocation a;
    gtk_widget_get_allocation(item, &a);
    int ox = 0, oy = 0;
    // A menu item's allocation is relative to the GdkWindow it is drawn in, so that window's
    // origin on the desktop is added: an origin of (100, 50) and an allocation at (40, 0) give
    // (140, 50).
    gdk_window_get_origin(gtk_widget_get_window(item), &ox, &oy);
    return RECT{ox + a.x, oy + a.y, ox + a.x + a.width, oy + a.y + a.height};
}

}  // namespace nesu::platform::gtk
