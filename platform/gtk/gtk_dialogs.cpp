// The gtk backend's message boxes and modal dialogs.
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>

#include "lib/text.h"
#include "platform/fonts/face_names.h"
#include "platform/fonts/font_source.h"
#include "platform/gtk/gtk_backend.h"

namespace nesu::platform::gtk {

namespace {

// Every carriage return is dropped, so "a\r\nb" becomes "a\nb". A lone one disappears without
// leaving a line break.
std::string PlainText(std::u16string_view text) {
    std::u16string t;
    for (char16_t c : text) {
        if (c != u'\r') t += c;
    }
    return Utf16ToUtf8(t);
}

// Turns a label that marks its access key with '&' into the '_' form that GTK's mnemonic widgets
// read. "&Save && a_b" becomes "_Save & a__b".
std::string Mnemonic(std::u16string_view label) {
    std::u16string out;
    for (size_t i = 0; i < label.size(); ++i) {
        if (label[i] == u'&') {
            // A doubled '&' stands for one literal ampersand. The extra step past the second one
            // keeps it from being read as the mark of an access key.
            if (i + 1 < label.size() && label[i + 1] == u'&') {
                out += u'&';
                ++i;
            } else {
                out += u'_';
            }
        } else if (label[i] == u'_') {
            // GTK would take a single underscore as an access key mark, so a literal one has to be
            // doubled.
            out += u"__";
        } else if (label[i] != u'\r') {
            out += label[i];
        }
    }
    return Utf16ToUtf8(out);
}

// The underscores in these labels are GTK mnemonics, which gtk_dialog_add_button interprets, so
// they are not passed through Mnemonic.
const char* ButtonLabel(Answer a) {
    switch (a) {
        case Answer::kOk: return "OK";
        case Answer::kCancel: return "キャンセル";
        case Answer::kAbort: return "中止(_A)";
        case Answer::kRetry: return "再試行(_R)";
        case Answer::kIgnore: return "無視(_I)";
        case Answer::kYes: return "はい(_Y)";
        case Answer::kNo: return "いいえ(_N)";
    }
    // Reached only by a value outside the enumerators above, so that the caller still gets a
    // usable label.
    return "OK";
}

// The themed icon of a box's kind.
const char* IconName(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::kInformation: return "dialog-information";
        case MessageIcon::kQuestion: return "dialog-question";
        case MessageIcon::kExclamation: return "dialog-warning";
        case MessageIcon::kStop: return "dialog-error";
        case MessageIcon::kNone: break;
    }
    // Null means a box without an icon: ShowMessageBox then packs no image, and InspectBox is
    // given a null one.
    return nullptr;
}

// What closing a box (its close box or Escape) answers: Cancel where its
// buttons have one, a lone OK its OK; nothing where a choice must be made.
std::optional<Answer> CloseAnswer(const std::vector<Answer>& answers) {
    if (std::find(answers.begin(), answers.end(), Answer::kCancel) != answers.end()) return Answer::kCancel;
    if (answers.size() == 1 && answers[0] == Answer::kOk) return Answer::kOk;
    // With no answer here, as for a plain Yes/No box, ShowMessageBox takes away the close box and
    // keeps asking until a button is pressed.
    return std::nullopt;
}

// The main key, the keypad key and the ISO variant have separate key values. KeyBefore and
// KeyAfter must agree on what counts as Enter, so both ask here.
bool IsEnter(guint keyval) {
    return keyval == GDK_KEY_Return || keyval == GDK_KEY_KP_Enter || keyval == GDK_KEY_ISO_Enter;
}

// The families a dialog font's face is drawn in, best first: the face the
// message text gets for that name (an installed Japanese face, found
// through fontconfig as the glyph renderer finds it), then the matcher's
// own families for the name.
const std::vector<std::string>& FaceFamilies(const std::u16string& face) {
    // The cache lives as long as the process, so each face is looked up once. Returning a
    // reference into it works because std::map does not move its elements when others are added.
    static std::map<std::u16string, std::vector<std::string>> known;
    auto it = known.find(face);
    if (it != known.end()) return it->second;
    std::vector<std::string> families;
    // The face is opened only to learn its family name. If it can't be opened, the list starts
    // with the matcher's families instead.
    if (auto opened = CreateFreeTypeFontSource()->Open({face, 16}, nullptr))
        families.push_back(Utf16ToUtf8(opened->info().family));
    for (const std::string& f : TranslateFaceName(face).families) {
        // The matcher may name the family that was just found. Only its first place is kept, so
        // the order of preference stays as it is.
        if (std::find(families.begin(), families.end(), f) == families.end()) families.push_back(f);
    }
    return known.emplace(face, std::move(families)).first->second;
}

// A style that draws a widget and what it holds in the dialog font.
GtkCssProvider* FontStyle(const DialogFont& font) {
    // The caller owns the returned provider. DialogWindow keeps it in font_style_ and releases it
    // in its destructor.
    std::string families;
    for (const std::string& f : FaceFamilies(font.face)) {
        std::string quoted;
        for (char c : f) {
            // Family names go into quoted CSS strings, where a bare quote or backslash would end
            // or alter the string and spoil the rule.
            if (c == '"' || c == '\\') quoted += '\\';
            quoted += c;
        }
        // Only a family after the first brings its own comma, so two names give "IPAGothic",
        // "Sans" with no separator left over at either end.
        families += (families.empty() ? "\"" : ", \"") + quoted + "\"";
    }
    const int points = std::max(1, font.points);  // as the layout's font description takes it
    std::string css = "* { font-family: " + families + "; font-size: " + std::to_string(points) + "pt; }";
    GtkCssProvider* style = gtk_css_provider_new();
    gtk_css_provider_load_from_data(style, css.c_str(), -1, nullptr);
    return style;
}

// Dialog controls keep to their template rectangles: the theme's minimum
// sizes and paddings are meant for roomier layouts than dialog units give.
// A drop-down's text starts at its left edge, where its list opens.
constexpr char kCompactStyle[] =
    ".nesu-dialog button { min-height: 0; min-width: 0; padding: 0 3px; }"
    ".nesu-dialog combobox button { padding: 0 4px 0 0; }"
    ".nesu-dialog entry { min-height: 0; padding: 0 3px; }"
    ".nesu-dialog checkbutton, .nesu-dialog radiobutton { min-height: 0; padding: 0; }"
    ".nesu-dialog scale { padding: 4px; }";

// Installs the compact rules for the window's screen and marks the window with the class that
// those rules select on.
void UseCompactStyle(GtkWidget* window) {
    // Remembers the last screen that was given the provider, so that opening more dialogs on it
    // doesn't add the same rules again.
    static GdkScreen* styled = nullptr;
    GdkScreen* screen = gtk_widget_get_screen(window);
    if (screen != styled) {
        styled = screen;
        GtkCssProvider* style = gtk_css_provider_new();
        gtk_css_provider_load_from_data(style, kCompactStyle, -1, nullptr);
        gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(style),
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        // The screen holds its own reference to the provider, so the one from its creation can go.
        g_object_unref(style);
    }
    // Each window needs the class, even when the screen already has the rules. Windows without it,
    // such as the message boxes, keep the theme's normal spacing.
    gtk_style_context_add_class(gtk_widget_get_style_context(window), "nesu-dialog");
}

// The font of a dialog for Pango: the template's, or the desktop's.
PangoFontDescription* DialogFontDescription(GtkWidget* window, const DialogFont& font) {
    // In both branches the caller gets a description of its own and must free it, as Build does
    // after measuring.
    if (font.face.empty()) {
        PangoFontDescription* desktop = nullptr;
        gtk_style_context_get(gtk_widget_get_style_context(window), GTK_STATE_FLAG_NORMAL, "font", &desktop, nullptr);
        return desktop ? desktop : pango_font_description_from_string("Sans 10");
    }
    std::string families;
    // Pango takes a list of families as one string with commas between them and tries them in
    // order.
    for (const std::string& f : FaceFamilies(font.face)) families += (families.empty() ? "" : ",") + f;
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, families.c_str());
    // Pango counts sizes in fractions of a point: 9 points are 9 * 1024 = 9216. A size of zero or
    // less is raised to one point, the same floor that FontStyle uses.
    pango_font_description_set_size(d, std::max(1, font.points) * PANGO_SCALE);
    return d;
}

// The dialog-unit scale of a font: a quarter of its average character
// width across (the average of the 52 Latin letters, rounded to whole
// pixels as the dialog units were defined with), an eighth of its height
// down.
void DialogScale(GtkWidget* window, const PangoFontDescription* font, double& sx, double& sy) {
    // These values stay in place where the measurements below come out as zero, so the scale is
    // never zero and the controls keep a size.
    sx = sy = 1.5;
    PangoContext* pc = gtk_widget_get_pango_context(window);
    PangoLayout* layout = pango_layout_new(pc);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", -1);
    int width = 0, height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    g_object_unref(layout);
    // The font's own ascent and descent replace the height of the sample text, which stays as the
    // fallback when there are no metrics.
    if (PangoFontMetrics* m = pango_context_get_metrics(pc, font, nullptr)) {
        height = PANGO_PIXELS(pango_font_metrics_get_ascent(m) + pango_font_metrics_get_descent(m));
        pango_font_metrics_unref(m);
    }
    // Width / 26 is twice the average width of the 52 letters; adding one and halving rounds it to
    // whole pixels. A width of 338 gives 13, then (13 + 1) / 2 = 7, and so a scale of 1.75.
    int average = (width / 26 + 1) / 2;
    if (average > 0) sx = average / 4.0;
    // A font 16 pixels high gives 2 pixels for each vertical unit.
    if (height > 0) sy = height / 8.0;
}

// The popup menu of a combo box, where its list opens.
GtkWidget* ComboMenu(GtkWidget* combo) {
    // GtkComboBox has no direct getter for its popup menu, so it is reached through the popup's
    // accessible object. The result can be null, which ComboAllocated and ListShown test for.
    AtkObject* a = gtk_combo_box_get_popup_accessible(GTK_COMBO_BOX(combo));
    return a && GTK_IS_ACCESSIBLE(a) ? gtk_accessible_get_widget(GTK_ACCESSIBLE(a)) : nullptr;
}

// The face and size that a widget's text is drawn in.
void FontOf(GtkWidget* w, std::string& family, double& points) {
    // Without a font from the style or one that can be loaded, both outputs keep what the caller
    // put in them.
    PangoFontDescription* asked = nullptr;
    gtk_style_context_get(gtk_widget_get_style_context(w), gtk_widget_get_state_flags(w), "font", &asked, nullptr);
    if (!asked) return;
    // Loading the font shows which family is really used after fallback, where the request may
    // list several. The size is taken from the request.
    if (PangoFont* font = pango_context_load_font(gtk_widget_get_pango_context(w), asked)) {
        PangoFontDescription* used = pango_font_describe(font);
        family = pango_font_description_get_family(used) ? pango_font_description_get_family(used) : "";
        points = pango_font_description_get_size(asked) / double(PANGO_SCALE);
        pango_font_description_free(used);
        g_object_unref(font);
    }
    pango_font_description_free(asked);
}

// The widget that draws a control's text: a button's label, a combo
// box's cell view, the control itself otherwise.
GtkWidget* TextWidget(GtkWidget* w) {
    // Goes down through containers of a single child until it meets a widget that isn't one or is
    // empty. A button with a plain label ends at the GtkLabel.
    if (GTK_IS_BIN(w) && gtk_bin_get_child(GTK_BIN(w))) return TextWidget(gtk_bin_get_child(GTK_BIN(w)));
    return w;
}

// The rectangle is relative to the window's top left corner; right and bottom lie just past the
// last pixel.
RECT AreaIn(GtkWidget* w, GtkWidget* window) {
    int x = 0, y = 0;
    gtk_widget_translate_coordinates(w, window, 0, 0, &x, &y);
    return {x, y, x + gtk_widget_get_allocated_width(w), y + gtk_widget_get_allocated_height(w)};
}

// The position is in root window coordinates. A toplevel that isn't realized yet has no GdkWindow
// and gives an empty rectangle.
RECT OnScreen(GtkWidget* toplevel) {
    GdkWindow* g = gtk_widget_get_window(toplevel);
    if (!g) return {};
    int x = 0, y = 0;
    gdk_window_get_origin(g, &x, &y);
    return {x, y, x + gdk_window_get_width(g), y + gdk_window_get_height(g)};
}

// Runs `then` once `w` has been drawn, from an idle callback, so that the
// window is on the screen with its layout done; not at all when `w` goes
// before that.
void WhenDrawn(GtkWidget* w, std::function<void()> then) {
    struct Later {
        std::function<void()> then;
        GtkWidget* widget = nullptr;  // null once it is gone
    };
    // The first draw only schedules the work. Calling `then` right here would run it in the middle
    // of painting, where it could close the very window being drawn.
    auto drawn = +[](GtkWidget* widget, cairo_t*, gpointer d) -> gboolean {
        // The callback is copied, because the disconnect below gives up the signal's own copy of
        // it before the idle callback runs.
        auto* later = new Later{*static_cast<std::function<void()>*>(d), widget};
        // GObject sets later->widget to null when the widget is disposed of, which is how the idle
        // callback learns that it must not call `then`.
        g_object_add_weak_pointer(G_OBJECT(widget), reinterpret_cast<gpointer*>(&later->widget));
        g_idle_add_full(
            G_PRIORITY_LOW,
            +[](gpointer d) -> gboolean {
                auto* later = static_cast<Later*>(d);
                if (later->widget) {
                    // The weak pointer has to be taken back before `later` is deleted, or GObject
                    // would later write null into freed memory.
                    g_object_remove_weak_pointer(G_OBJECT(later->widget), reinterpret_cast<gpointer*>(&later->widget));
                    later->then();
                }
                delete later;
                return G_SOURCE_REMOVE;
            },
            later, nullptr);
        // Disconnects this handler after its first draw, so that `then` runs at most once.
        // Matching on the data pointer finds just this connection, since each one has its own
        // allocation.
        g_signal_handlers_disconnect_matched(widget, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, d);
        return FALSE;
    };
    // The heap copy belongs to the connection and is deleted with it, also when the widget goes
    // without ever being drawn. Connecting after the default handler means the widget's own
    // drawing comes first.
    g_signal_connect_data(w, "draw", G_CALLBACK(drawn), new std::function<void()>(std::move(then)),
                          +[](gpointer d, GClosure*) { delete static_cast<std::function<void()>*>(d); },
                          G_CONNECT_AFTER);
}

// What a box shows (test hooks).
ShownWindow InspectBox(GtkWidget* dlg, GtkWidget* image, GtkWidget* label, const std::vector<GtkWidget*>& buttons) {
    ShownWindow w;
    w.kind = ShownWindow::Kind::kMessageBox;
    w.title = Utf8ToUtf16(gtk_window_get_title(GTK_WINDOW(dlg)));
    w.screen = OnScreen(dlg);
    if (image) {
        const gchar* name = nullptr;
        gtk_image_get_icon_name(GTK_IMAGE(image), &name, nullptr);
        if (name) w.icon = name;
        // Being in the theme isn't enough: the image must also be mapped, so a true value means
        // that a themed icon is on the screen.
        w.iconInTheme = name && gtk_widget_get_mapped(image) &&
                        gtk_icon_theme_has_icon(gtk_icon_theme_get_for_screen(gtk_widget_get_screen(image)), name);
    }
    w.text = Utf8ToUtf16(gtk_label_get_text(GTK_LABEL(label)));
    for (GtkWidget* b : buttons) {
        ShownButton shown;
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(b));
        // gtk_label_get_text leaves out the mnemonic underscores, so "中止(_A)" is reported as
        // "中止(A)".
        if (child && GTK_IS_LABEL(child)) shown.label = Utf8ToUtf16(gtk_label_get_text(GTK_LABEL(child)));
        shown.area = AreaIn(b, dlg);
        shown.isDefault = gtk_widget_has_default(b);
        shown.focused = gtk_window_get_focus(GTK_WINDOW(dlg)) == b;
        w.buttons.push_back(std::move(shown));
    }
    return w;
}

// A dialog built from its template.
class DialogWindow : public Dialog {
public:
    // The template and the controller are kept by reference and must outlive this object.
    // RunModalDialog holds to that by running the dialog within its own call.
    DialogWindow(Backend& backend, GtkWidget* owner, const DialogTemplate& desc, DialogController& controller)
        : backend_(backend), owner_(owner), template_(desc), controller_(controller) {}
    // Releases what the widget tree does not own: the hidden radio members, the pictures and the
    // font style. The widgets themselves go with the window at the end of Run.
    ~DialogWindow() override {
        for (GtkWidget* w : leaders_) g_object_unref(w);
        for (Control& c : controls_) {
            if (c.picture) g_object_unref(c.picture);
        }
        if (font_style_) g_object_unref(font_style_);
    }

    int Run();

    // --- Dialog ---
    void End(int result) override {
        // Only the first call counts. A later one, perhaps from a callback that is still
        // finishing, can't change the result.
        if (!open_) return;
        open_ = false;
        result_ = result;
        // There is no loop yet while OnInit runs. Ending the dialog there only clears open_, and
        // Run then skips showing the window.
        if (loop_) g_main_loop_quit(loop_);
    }
    void SetTitle(std::u16string_view title) override {
        gtk_window_set_title(GTK_WINDOW(window_), PlainText(title).c_str());
    }
    void SetText(int id, std::u16string_view text) override;
    std::u16string GetText(int id) const override;
    void Enable(int id, bool enabled) override {
        // Works on the outer widget, so that a list box is disabled together with the scrolled
        // window around it.
        if (Control* c = Find(id)) gtk_widget_set_sensitive(c->outer, enabled);
    }
    bool IsEnabled(int id) const override {
        const Control* c = Find(id);
        return c && gtk_widget_get_sensitive(c->outer);
    }
    void Remove(int id) override {
        if (Control* c = Find(id)) {
            gtk_widget_destroy(c->outer);
            c->outer = c->main = nullptr;
            // The entry stays in controls_ with null widgets. Find skips removed entries, and code
            // that walks controls_ itself must test this flag before it touches them.
            c->removed = true;
        }
    }
    bool Exists(int id) const override { return Find(id) != nullptr; }
    void Focus(int id) override {
        if (Control* c = Find(id)) gtk_widget_grab_focus(c->main);
    }
    int FocusedControl() const override;
    void SetChecked(int id, bool checked) override;
    bool IsChecked(int id) const override {
        const Control* c = Find(id);
        return c && GTK_IS_TOGGLE_BUTTON(c->main) && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(c->main));
    }
    void SetTrackRange(int id, int minimum, int maximum) override {
        Control* c = Find(id);
        if (!c || !GTK_IS_RANGE(c->main)) return;
        c->minimum = minimum;
        // The upper end is never below the lower one, which std::clamp requires in
        // SetTrackPosition and Track. Asking for 10 to 5 gives 10 to 10.
        c->maximum = std::max(minimum, maximum);
        Quiet q(*this);
        gtk_range_set_range(GTK_RANGE(c->main), c->minimum, c->maximum);
    }
    void SetTrackPage(int id, int page) override {
        Control* c = Find(id);
        if (c && GTK_IS_RANGE(c->main)) gtk_range_set_increments(GTK_RANGE(c->main), 1, page);
    }
    void SetTrackPosition(int id, int position) override {
        Control* c = Find(id);
        if (!c || !GTK_IS_RANGE(c->main)) return;
        Quiet q(*this);
        // A position outside the range is moved to the nearer end: with 0 to 100, 130 becomes 100.
        gtk_range_set_value(GTK_RANGE(c->main), std::clamp(position, c->minimum, c->maximum));
    }
    int TrackPosition(int id) const override {
        const Control* c = Find(id);
        if (!c || !GTK_IS_RANGE(c->main)) return 0;
        // GtkRange keeps a double, which is rounded rather than cut off, so that 6.9999 reads as
        // 7.
        return static_cast<int>(std::lround(gtk_range_get_value(GTK_RANGE(c->main))));
    }
    int AddItem(int id, std::u16string_view text) override;
    void ClearItems(int id) override;
    int ItemCount(int id) const override {
        const Control* c = Find(id);
        return c ? static_cast<int>(c->items.size()) : 0;
    }
    std::u16string ItemText(int id, int index) const override {
        const Control* c = Find(id);
        if (!c || index < 0 || index >= static_cast<int>(c->items.size())) return {};
        return c->items[static_cast<size_t>(index)];
    }
    void Select(int id, int index) override;
    int Selection(int id) const override;
    // Returns the index found, or -1 with the selection left as it was. Select makes the change
    // quietly, so the controller hears nothing of it.
    int SelectByPrefix(int id, std::u16string_view prefix) override {
        Control* c = Find(id);
        if (!c) return -1;
        int i = FindPrefix(c->items, prefix);
        if (i >= 0) Select(id, i);
        return i;
    }
    void SetTextLimit(int id, int characters) override {
        // GTK reads a limit of 0 as no limit, so a negative argument lifts the limit too.
        Control* c = Find(id);
        if (c && GTK_IS_ENTRY(c->main)) gtk_entry_set_max_length(GTK_ENTRY(c->main), std::max(0, characters));
    }
    // This is the template's rectangle in pixels, not the widget's allocation: a static that
    // FitStatic widened still reports its template width.
    SIZE ControlSize(int id) const override {
        const Control* c = Find(id);
        return c ? SIZE{c->width, c->height} : SIZE{};
    }
    void SetPicture(int id, const Image24& image) override;
    // Passes this dialog's window as the owner, so that a nested box is centred on it and stays
    // above it. RunDialog does the same.
    Answer MessageBox(const MessageBoxParams& box) override { return backend_.ShowMessageBox(window_, box); }
    int RunDialog(const DialogTemplate& dialog, DialogController& controller) override {
        return backend_.RunModalDialog(window_, dialog, controller);
    }

    // --- toolkit callbacks ---
    template <class F>
    void Guard(F&& call) {
        // Controller calls come from GTK signal handlers, and an exception must not unwind through
        // GTK's C frames. It is stored here, the dialog is closed with -1, and Run throws it again
        // once the loop is over.
        try {
            call();
        } catch (...) {
            // Only the first exception is kept; a later one, raised while the dialog closes, would
            // hide the cause.
            if (!error_) error_ = std::current_exception();
            End(-1);
        }
    }
    void Command(int id) {
        // Once the dialog has ended, commands are dropped, so callers such as Clicked and KeyAfter
        // don't have to test for that.
        if (open_) Guard([&] { controller_.OnCommand(*this, id); });
    }
    bool quiet() const { return quiet_ > 0; }
    bool open() const { return open_; }
    DialogController& controller() { return controller_; }
    // AddControl stores the id on a control's main widget, so only that widget may be passed here.
    // One without the data gives 0.
    int IdOf(GtkWidget* w) const { return GPOINTER_TO_INT(g_object_get_data(G_OBJECT(w), "nesu-id")); }
    void Track(GtkWidget* range, GtkScrollType type, double value);
    void Draw(GtkWidget* area, cairo_t* cr);
    void ComboAllocated(GtkWidget* combo);
    void ListShown(GtkWidget* combo);
    GtkWidget* window() const { return window_; }
    // What the dialog shows now (test hooks).
    ShownWindow Inspect() const;

private:
    struct Control {
        ControlTemplate def;
        GtkWidget* outer = nullptr;  // what sits in the dialog
        GtkWidget* main = nullptr;   // what takes focus and holds the state
        // Set for list boxes only, so the item methods tell a list box from a combo box by it. The
        // tree view holds the reference; nothing is released through this pointer.
        GtkListStore* store = nullptr;
        // The text as the program gave it, with its '&' marks and carriage returns. GetText
        // returns it for everything but an edit.
        std::u16string text;
        // Mirrors the widget's rows index for index, so AddItem and ClearItems must change both
        // together.
        std::vector<std::u16string> items;
        // The same range that AddControl gives a new trackbar, so clamping is right even before
        // SetTrackRange is called.
        int minimum = 0, maximum = 100;
        // In pixels, already scaled from the template's dialog units.
        int width = 0, height = 0;
        // Owned by this entry: SetPicture releases the old one when it replaces it, and the
        // destructor releases the last.
        GdkPixbuf* picture = nullptr;
        bool removed = false;
    };
    // Changes made by the program are not the user's: no notifications.
    struct Quiet {
        // A count rather than a flag, so that scopes may nest: notifications come back only when
        // the outermost one ends.
        explicit Quiet(DialogWindow& d) : d(d) { ++d.quiet_; }
        ~Quiet() { --d.quiet_; }
        DialogWindow& d;
    };

    Control* Find(int id) {
        // An id of -1 never finds a control, even when the template has controls with that id;
        // they can't be addressed. Where an id occurs twice, the first control that isn't removed
        // is found.
        if (id == -1) return nullptr;
        for (Control& c : controls_) {
            if (c.def.id == id && !c.removed) return &c;
        }
        return nullptr;
    }
    const Control* Find(int id) const { return const_cast<DialogWindow*>(this)->Find(id); }
    void Build();
    void FitStatic(Control& c);
    void AddControl(const ControlTemplate& desc, GtkWidget* fixed, double sx, double sy, GtkWidget*& radio_leader);

    Backend& backend_;
    GtkWidget* owner_;
    // Only referenced, not copied: Build and FitStatic read the sizes and controls from the
    // caller's object.
    const DialogTemplate& template_;
    DialogController& controller_;
    // Null before Build and again after Run destroys the window. ReadDialogPixel and
    // InspectOpenDialog test it for that reason.
    GtkWidget* window_ = nullptr;
    GtkCssProvider* font_style_ = nullptr;  // null: the desktop's font
    double sx_ = 1.5, sy_ = 1.5;            // pixels per dialog unit
    // Set only while Run is in its main loop, so End can tell whether there is a loop to quit.
    GMainLoop* loop_ = nullptr;
    std::vector<Control> controls_;
    std::vector<GtkWidget*> leaders_;  // the hidden first member of each radio group
    bool open_ = true;
    // The result of a dialog that was never ended by its controller.
    int result_ = -1;
    int quiet_ = 0;
    std::exception_ptr error_;
};

DialogWindow* Of(gpointer d) { return static_cast<DialogWindow*>(d); }

// Push buttons, check boxes and radio buttons: every click by the user is a
// command, also on a radio button that was already checked. Setting a
// check from the program clicks too; those are not passed on.
void Clicked(GtkButton* b, gpointer d) {
    DialogWindow* dlg = Of(d);
    if (dlg->quiet()) return;
    dlg->Command(dlg->IdOf(GTK_WIDGET(b)));
}

// Returning TRUE keeps GTK from setting its own value. Track sets a rounded and clamped one
// instead, so the thumb and the reported position agree.
gboolean ChangeValue(GtkRange* r, GtkScrollType type, gdouble value, gpointer d) {
    Of(d)->Track(GTK_WIDGET(r), type, value);
    return TRUE;
}

void ComboChanged(GtkComboBox* c, gpointer d) {
    DialogWindow* dlg = Of(d);
    // Guard doesn't look at whether the dialog is still open, so a handler that calls the
    // controller directly has to, unlike one that goes through Command.
    if (dlg->quiet() || !dlg->open()) return;
    int id = dlg->IdOf(GTK_WIDGET(c));
    dlg->Guard([&] { dlg->controller().OnSelectionChanged(*dlg, id); });
}

void ListChanged(GtkTreeSelection* s, gpointer d) {
    DialogWindow* dlg = Of(d);
    if (dlg->quiet() || !dlg->open()) return;
    // The signal comes from the selection object, which carries no id; the tree view it belongs to
    // does.
    int id = dlg->IdOf(GTK_WIDGET(gtk_tree_selection_get_tree_view(s)));
    dlg->Guard([&] { dlg->controller().OnSelectionChanged(*dlg, id); });
}

void RowActivated(GtkTreeView* v, GtkTreePath*, GtkTreeViewColumn*, gpointer d) {
    DialogWindow* dlg = Of(d);
    GdkEvent* e = gtk_get_current_event();
    // GTK also activates a row from the keyboard. Only activation by the second press of a mouse
    // double click is passed on.
    bool double_click = e && e->type == GDK_2BUTTON_PRESS;
    // gtk_get_current_event hands out a copy, which has to be freed here.
    if (e) gdk_event_free(e);
    if (!double_click || !dlg->open()) return;
    int id = dlg->IdOf(GTK_WIDGET(v));
    dlg->Guard([&] { dlg->controller().OnDoubleClick(*dlg, id); });
}

void EntryActivate(GtkEntry* e, gpointer d) {
    DialogWindow* dlg = Of(d);
    if (!dlg->open()) return;
    int id = dlg->IdOf(GTK_WIDGET(e));
    // Stays false if OnEditEnter throws. Guard has ended the dialog by then, so the command below
    // does nothing.
    bool taken = false;
    dlg->Guard([&] { taken = dlg->controller().OnEditEnter(*dlg, id); });
    // An Enter that the controller doesn't take for the edit acts as the dialog's OK.
    if (!taken) dlg->Command(static_cast<int>(Answer::kOk));
}

// Filters typing and pasting alike by putting the digits in itself and cancelling the original
// insertion: "12a3" goes in as "123".
void DigitsOnlyInsert(GtkEditable* editable, gchar* text, gint length, gint* position, gpointer) {
    // GTK may pass a negative length for a text that ends with a zero byte, so the length is then
    // counted.
    std::u16string typed = Utf8ToUtf16(std::string_view(text, length < 0 ? std::strlen(text) : static_cast<size_t>(length)));
    std::u16string digits = DigitsOnly(typed);
    // Nothing was removed, so the signal goes on and GTK inserts the text as usual.
    if (digits == typed) return;
    std::string kept = Utf16ToUtf8(digits);
    // The insertion below emits this same signal, so the handler is blocked to keep it from being
    // entered again. The block matches function and data, so the null here must equal the data
    // given at the connection in AddControl.
    g_signal_handlers_block_by_func(editable, reinterpret_cast<gpointer>(DigitsOnlyInsert), nullptr);
    // Passing `position` on lets GTK move it past the inserted digits, as the emitter of the first
    // signal expects.
    gtk_editable_insert_text(editable, kept.c_str(), static_cast<gint>(kept.size()), position);
    g_signal_handlers_unblock_by_func(editable, reinterpret_cast<gpointer>(DigitsOnlyInsert), nullptr);
    // Without this, GTK would go on to insert the unfiltered text as well.
    g_signal_stop_emission_by_name(editable, "insert-text");
}

gboolean PictureDraw(GtkWidget* w, cairo_t* cr, gpointer d) {
    Of(d)->Draw(w, cr);
    return TRUE;
}

void ComboAllocate(GtkWidget* w, GdkRectangle*, gpointer d) { Of(d)->ComboAllocated(w); }

// The property changes on closing as well as on opening; ListShown reads it to tell the two apart.
void ComboPopupShown(GObject* combo, GParamSpec*, gpointer d) { Of(d)->ListShown(GTK_WIDGET(combo)); }

// Enter and Escape before the focused control sees them, except where the
// control needs them first: an edit (input methods, its own Enter) and a
// push button (Enter presses it).
gboolean KeyBefore(GtkWidget* w, GdkEventKey* e, gpointer d) {
    bool enter = IsEnter(e->keyval);
    if (!enter && e->keyval != GDK_KEY_Escape) return FALSE;
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(w));
    // An entry gets both keys first. Its Enter arrives through EntryActivate, and an Escape that
    // it doesn't use comes back through KeyAfter.
    if (focus && GTK_IS_ENTRY(focus)) return FALSE;
    // Check boxes and radio buttons are GtkButtons as well, but toggles, so they are left out
    // here: Enter on one of them is a command for the dialog rather than a change of its mark.
    if (enter && focus && GTK_IS_BUTTON(focus) && !GTK_IS_TOGGLE_BUTTON(focus)) return FALSE;
    Of(d)->Command(enter ? 1 : 2);
    // The key is used up, so neither the focused control nor KeyAfter sees it and the command is
    // given once.
    return TRUE;
}

// Gets the keys that KeyBefore let through and that the focused control left unused, such as
// Escape in an edit. Build connects it after GTK's own handler for that reason.
gboolean KeyAfter(GtkWidget*, GdkEventKey* e, gpointer d) {
    if (IsEnter(e->keyval)) Of(d)->Command(1);
    else if (e->keyval == GDK_KEY_Escape) Of(d)->Command(2);
    else return FALSE;
    return TRUE;
}

gboolean DialogDelete(GtkWidget*, GdkEvent*, gpointer d) {
    Of(d)->Command(2);
    // TRUE stops GTK from destroying the window. Closing is only a request, command 2, and the
    // dialog stays until the controller calls End.
    return TRUE;
}

// Creates the window and its controls but shows nothing, so OnInit can still change them unseen.
// The font comes before the controls, since their sizes in pixels depend on its scale.
void DialogWindow::Build() {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), PlainText(template_.title).c_str());
    gtk_window_set_type_hint(GTK_WINDOW(window_), GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_modal(GTK_WINDOW(window_), TRUE);
    gtk_window_set_keep_above(GTK_WINDOW(window_), TRUE);
    if (owner_) {
        gtk_window_set_transient_for(GTK_WINDOW(window_), GTK_WINDOW(owner_));
        gtk_window_set_destroy_with_parent(GTK_WINDOW(window_), TRUE);
        gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER_ON_PARENT);
    } else {
        gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
    }
    // This handler runs before GtkWindow passes the key to the focused widget, and KeyAfter runs
    // behind it. The order of the two connections is what their names rely on.
    g_signal_connect(window_, "key-press-event", G_CALLBACK(KeyBefore), this);
    g_signal_connect_after(window_, "key-press-event", G_CALLBACK(KeyAfter), this);
    g_signal_connect(window_, "delete-event", G_CALLBACK(DialogDelete), this);

    // Laid out and drawn in the template's font; CSS inheritance carries
    // the window's font to every control.
    UseCompactStyle(window_);
    // With no face in the template, font_style_ stays null and the controls are drawn in the
    // desktop's font, which DialogFontDescription then also measures.
    if (!template_.font.face.empty()) {
        font_style_ = FontStyle(template_.font);
        gtk_style_context_add_provider(gtk_widget_get_style_context(window_), GTK_STYLE_PROVIDER(font_style_),
                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
    PangoFontDescription* font = DialogFontDescription(window_, template_.font);
    DialogScale(window_, font, sx_, sy_);
    pango_font_description_free(font);
    GtkWidget* fixed = gtk_fixed_new();
    // At 1.75 pixels for each unit, a template 200 units wide gives a window of 350 pixels.
    const int width = static_cast<int>(std::lround(template_.width * sx_));
    const int height = static_cast<int>(std::lround(template_.height * sy_));
    gtk_widget_set_size_request(fixed, width, height);
    // The window is the template's size, fixed by its size hints (a window
    // that is not resizable takes its content's natural size, which is
    // wider where a wrapping text would rather stand on one line).
    GdkGeometry size{};
    // Equal minimum and maximum sizes keep the user and the layout from changing the window's
    // size.
    size.min_width = size.max_width = width;
    size.min_height = size.max_height = height;
    gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &size, GdkWindowHints(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
    gtk_container_add(GTK_CONTAINER(window_), fixed);
    controls_.reserve(template_.controls.size());
    // Carries the current radio group from one AddControl call to the next, so the controls must
    // be added in the template's order.
    GtkWidget* radio_leader = nullptr;
    for (const ControlTemplate& c : template_.controls) AddControl(c, fixed, sx_, sy_, radio_leader);
}

void DialogWindow::AddControl(const ControlTemplate& desc, GtkWidget* fixed, double sx, double sy, GtkWidget*& leader) {
    Control c;
    c.def = desc;
    c.text = desc.text;
    c.width = static_cast<int>(std::lround((desc.bounds.right - desc.bounds.left) * sx));
    c.height = static_cast<int>(std::lround((desc.bounds.bottom - desc.bounds.top) * sy));
    // Radio buttons that follow each other share a group. Any other control between them ends it,
    // and the next radio button starts a new one.
    if (desc.kind != ControlKind::kRadio) leader = nullptr;
    switch (desc.kind) {
        case ControlKind::kStatic: {
            c.main = gtk_label_new(PlainText(desc.text).c_str());
            gtk_label_set_xalign(GTK_LABEL(c.main), 0);
            gtk_label_set_yalign(GTK_LABEL(c.main), 0);
            // This only chooses how lines would break; FitStatic decides whether the label wraps
            // at all.
            gtk_label_set_line_wrap_mode(GTK_LABEL(c.main), PANGO_WRAP_WORD_CHAR);
            break;
        }
        case ControlKind::kGroupBox:
            c.main = gtk_frame_new(PlainText(desc.text).c_str());
            break;
        case ControlKind::kButton:
        case ControlKind::kDefaultButton:
            c.main = gtk_button_new_with_mnemonic(Mnemonic(desc.text).c_str());
            g_signal_connect(c.main, "clicked", G_CALLBACK(Clicked), this);
            if (desc.kind == ControlKind::kDefaultButton) {
                // GTK accepts a widget as the window's default only if it can be one, so this must
                // come first.
                gtk_widget_set_can_default(c.main, TRUE);
                gtk_window_set_default(GTK_WINDOW(window_), c.main);
            }
            break;
        case ControlKind::kRadio: {
            if (!leader || (desc.flags & kNewGroup)) {
                // A hidden member lets the group have nothing checked.
                leader = gtk_radio_button_new(nullptr);
                // The leader is never put into a container, so its floating reference is taken
                // here and given back in the destructor. A new GTK radio button starts out active,
                // which leaves the visible members of the group unchecked.
                g_object_ref_sink(leader);
                leaders_.push_back(leader);
            }
            c.main = gtk_radio_button_new_with_mnemonic_from_widget(GTK_RADIO_BUTTON(leader), Mnemonic(desc.text).c_str());
            g_signal_connect(c.main, "clicked", G_CALLBACK(Clicked), this);
            break;
        }
        case ControlKind::kCheckBox:
            c.main = gtk_check_button_new_with_mnemonic(Mnemonic(desc.text).c_str());
            g_signal_connect(c.main, "clicked", G_CALLBACK(Clicked), this);
            break;
        case ControlKind::kTrackbar: {
            // Starts at 0 in the range 0 to 100, like the defaults in Control, with a step and a
            // page of 1 until SetTrackPage changes the page.
            GtkAdjustment* adj = gtk_adjustment_new(0, 0, 100, 1, 1, 0);
            c.main = gtk_scale_new((desc.flags & kVertical) ? GTK_ORIENTATION_VERTICAL : GTK_ORIENTATION_HORIZONTAL, adj);
            gtk_scale_set_draw_value(GTK_SCALE(c.main), FALSE);
            gtk_scale_set_digits(GTK_SCALE(c.main), 0);
            g_signal_connect(c.main, "change-value", G_CALLBACK(ChangeValue), this);
            break;
        }
        case ControlKind::kComboBox: {
            // One line tall; the list opens below it (a wrapped popup is
            // placed under the box instead of over it), as wide as the box
            // and in its font (the popup takes its style from the box).
            c.main = gtk_combo_box_text_new();
            gtk_combo_box_set_wrap_width(GTK_COMBO_BOX(c.main), 1);
            GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(c.main));
            for (GList* l = cells; l; l = l->next) g_object_set(l->data, "xpad", 4, nullptr);
            g_list_free(cells);
            g_signal_connect(c.main, "changed", G_CALLBACK(ComboChanged), this);
            // The list's width depends on the box's, so it is set again with each allocation.
            g_signal_connect(c.main, "size-allocate", G_CALLBACK(ComboAllocate), this);
            g_signal_connect(c.main, "notify::popup-shown", G_CALLBACK(ComboPopupShown), this);
            break;
        }
        case ControlKind::kListBox: {
            c.store = gtk_list_store_new(1, G_TYPE_STRING);
            c.main = gtk_tree_view_new_with_model(GTK_TREE_MODEL(c.store));
            g_object_unref(c.store);  // the view holds it
            gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(c.main), FALSE);
            gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(c.main), -1, "", gtk_cell_renderer_text_new(),
                                                        "text", 0, nullptr);
            if (desc.flags & kFixedPitch) {
                // IPA Gothic: half-width characters take exactly half of a
                // full-width one, so columns of mixed text line up.
                GtkCssProvider* css = gtk_css_provider_new();
                gtk_css_provider_load_from_data(
                    css, "treeview { font-family: \"IPAGothic\", monospace; font-size: 16px; }", -1, nullptr);
                gtk_style_context_add_provider(gtk_widget_get_style_context(c.main), GTK_STYLE_PROVIDER(css),
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
                g_object_unref(css);
            }
            GtkTreeSelection* sel = gtk_tree_view_get_selection(GTK_TREE_VIEW(c.main));
            gtk_tree_selection_set_mode(sel, GTK_SELECTION_SINGLE);
            g_signal_connect(sel, "changed", G_CALLBACK(ListChanged), this);
            g_signal_connect(c.main, "row-activated", G_CALLBACK(RowActivated), this);
            // The one kind whose outer widget differs from its main one: the scrolled window takes
            // the place and size, the tree view the focus and the selection.
            c.outer = gtk_scrolled_window_new(nullptr, nullptr);
            gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(c.outer), GTK_POLICY_NEVER, GTK_POLICY_ALWAYS);
            gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(c.outer), GTK_SHADOW_IN);
            gtk_container_add(GTK_CONTAINER(c.outer), c.main);
            break;
        }
        case ControlKind::kEdit:
            c.main = gtk_entry_new();
            gtk_entry_set_text(GTK_ENTRY(c.main), PlainText(desc.text).c_str());
            // By default an entry asks for room for many characters, which would stretch it beyond
            // a narrow rectangle. With one character, the size request below decides.
            gtk_entry_set_width_chars(GTK_ENTRY(c.main), 1);
            g_signal_connect(c.main, "activate", G_CALLBACK(EntryActivate), this);
            // The filter is connected after the template's text is set, so that text goes in as it
            // is. What SetText puts in later does pass through the filter.
            if (desc.flags & kNumbersOnly)
                g_signal_connect(c.main, "insert-text", G_CALLBACK(DigitsOnlyInsert), nullptr);
            break;
        case ControlKind::kPicture:
            c.main = gtk_drawing_area_new();
            g_signal_connect(c.main, "draw", G_CALLBACK(PictureDraw), this);
            break;
    }
    if (!c.outer) c.outer = c.main;
    // The id goes on the main widget, because that is the one the signal handlers pass to IdOf.
    g_object_set_data(G_OBJECT(c.main), "nesu-id", GINT_TO_POINTER(desc.id));
    // A combo box keeps its own height of one line, and the template's height is left unused for
    // it.
    gtk_widget_set_size_request(c.outer, c.width, desc.kind == ControlKind::kComboBox ? -1 : c.height);
    gtk_fixed_put(GTK_FIXED(fixed), c.outer, static_cast<int>(std::lround(desc.bounds.left * sx)),
                  static_cast<int>(std::lround(desc.bounds.top * sy)));
    controls_.push_back(std::move(c));
    // Must come after the move into controls_ and after the size request above, which FitStatic
    // replaces for a text on one line.
    if (desc.kind == ControlKind::kStatic) FitStatic(controls_.back());
}

// A static text wraps where its rectangle has room for more than one line.
// On one line it stays on one line: a text a little wider than its
// rectangle is drawn whole, as far as the dialog's edge (and shortened
// with an ellipsis only beyond that).
void DialogWindow::FitStatic(Control& c) {
    GtkLabel* label = GTK_LABEL(c.main);
    // One line of text is eight vertical units. At 2 pixels a unit that is 16 pixels, so a
    // rectangle wraps from a height of 32.
    const double line = 8 * sy_;
    if (c.height >= 2 * line) {
        // Wrapped at the rectangle's width, which the text's own width on
        // one line does not widen (nor the dialog with it).
        gtk_label_set_line_wrap(label, TRUE);
        return;
    }
    gtk_label_set_line_wrap(label, FALSE);
    gtk_label_set_ellipsize(label, PANGO_ELLIPSIZE_END);
    // A fresh layout without a width measures the whole text on one line, whatever width the label
    // has at the moment.
    PangoLayout* text = gtk_widget_create_pango_layout(c.main, gtk_label_get_text(label));
    int natural = 0;
    pango_layout_get_pixel_size(text, &natural, nullptr);
    g_object_unref(text);
    // The pixels from the label's left edge to the dialog's right edge, rounded the same way as
    // the window's width and the label's position.
    const int room = static_cast<int>(std::lround(template_.width * sx_)) -
                     static_cast<int>(std::lround(c.def.bounds.left * sx_));
    // With a rectangle of 100 and room for 250, a text of 60 gets 100, one of 120 gets 120, and
    // one of 300 gets 250 and an ellipsis. It starts from the template's width each time, so a
    // shorter text set later lets the label shrink again.
    gtk_widget_set_size_request(c.outer, std::max(c.width, std::min(natural, room)), c.height);
}

// Blocks until the controller calls End, while a loop of its own keeps events and nested dialogs
// going. It returns the result given to End, or throws what a callback threw.
int DialogWindow::Run() {
    Build();
    // The controller fills in the controls before the window is shown. If it ends the dialog or
    // throws here, the window never appears.
    Guard([&] { controller_.OnInit(*this); });
    if (open_) {
        if (backend_.shownHook()) {
            WhenDrawn(window_, [this] {
                // The dialog may have ended between the draw and this idle call, so open_ is
                // tested first. A hook that returns true answers the dialog with Cancel.
                if (open_ && backend_.shownHook()(Inspect())) Command(static_cast<int>(Answer::kCancel));
            });
        }
        gtk_widget_show_all(window_);
        loop_ = g_main_loop_new(nullptr, FALSE);
        g_main_loop_run(loop_);
        g_main_loop_unref(loop_);
        // Keeps a later End from quitting a loop that has already been released.
        loop_ = nullptr;
    }
    // The widgets' signal handlers hold a pointer to this object, so the window must go before the
    // object does.
    gtk_widget_destroy(window_);
    window_ = nullptr;
    // Thrown only now, with GTK's loop left and the window gone, so it reaches the caller of Run
    // through C++ frames alone.
    if (error_) std::rethrow_exception(error_);
    return result_;
}

void DialogWindow::SetText(int id, std::u16string_view text) {
    Control* c = Find(id);
    if (!c) return;
    // Stored for all kinds, also for those that have no text to show, so GetText returns what was
    // set.
    c->text = text;
    GtkWidget* w = c->main;
    if (GTK_IS_ENTRY(w)) {
        Quiet q(*this);
        gtk_entry_set_text(GTK_ENTRY(w), PlainText(text).c_str());
    } else if (GTK_IS_LABEL(w)) {
        gtk_label_set_text(GTK_LABEL(w), PlainText(text).c_str());
        // The new text may be longer or shorter than the old one, so the label's width is worked
        // out again.
        FitStatic(*c);
    } else if (GTK_IS_FRAME(w)) {
        gtk_frame_set_label(GTK_FRAME(w), PlainText(text).c_str());
    } else if (GTK_IS_BUTTON(w)) {
        gtk_button_set_label(GTK_BUTTON(w), Mnemonic(text).c_str());
        // Without this the underscore from Mnemonic would be shown instead of marking the access
        // key.
        gtk_button_set_use_underline(GTK_BUTTON(w), TRUE);
    }
}

std::u16string DialogWindow::GetText(int id) const {
    const Control* c = Find(id);
    if (!c) return {};
    // An edit is the one control whose text the user can change, so it is read from the widget.
    if (GTK_IS_ENTRY(c->main)) return Utf8ToUtf16(gtk_entry_get_text(GTK_ENTRY(c->main)));
    return c->text;
}

int DialogWindow::FocusedControl() const {
    GtkWidget* focus = window_ ? gtk_window_get_focus(GTK_WINDOW(window_)) : nullptr;
    if (!focus) return -1;
    for (const Control& c : controls_) {
        if (c.removed) continue;
        // The focus can sit on a part inside a control, such as the button within a combo box, so
        // a descendant counts as the control too.
        if (focus == c.main || focus == c.outer || gtk_widget_is_ancestor(focus, c.outer)) return c.def.id;
    }
    return -1;
}

void DialogWindow::SetChecked(int id, bool checked) {
    Control* c = Find(id);
    if (!c || !GTK_IS_TOGGLE_BUTTON(c->main)) return;
    Quiet q(*this);
    // GTK keeps one member of a radio group active, so a radio button can't simply be switched
    // off. Another member has to take over the mark.
    if (GTK_IS_RADIO_BUTTON(c->main) && !checked) {
        if (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(c->main))) {
            // Nothing of the group checked: the hidden member takes it.
            GSList* group = gtk_radio_button_get_group(GTK_RADIO_BUTTON(c->main));
            for (GtkWidget* leader : leaders_) {
                // leaders_ holds the hidden members of all groups, so only the one found in this
                // button's group is activated.
                if (g_slist_find(group, leader)) gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(leader), TRUE);
            }
        }
        return;
    }
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(c->main), checked);
}

int DialogWindow::AddItem(int id, std::u16string_view text) {
    Control* c = Find(id);
    if (!c) return -1;
    // A sorted control chooses the place from the items it has, any other adds at the end. The
    // same index goes to the widget and back to the caller.
    size_t at = (c->def.flags & kSorted) ? SortedInsertPosition(c->items, text) : c->items.size();
    c->items.insert(c->items.begin() + static_cast<ptrdiff_t>(at), std::u16string(text));
    std::string utf8 = PlainText(text);
    Quiet q(*this);
    if (c->store) {
        gtk_list_store_insert_with_values(c->store, nullptr, static_cast<int>(at), 0, utf8.c_str(), -1);
    } else if (GTK_IS_COMBO_BOX_TEXT(c->main)) {
        gtk_combo_box_text_insert_text(GTK_COMBO_BOX_TEXT(c->main), static_cast<int>(at), utf8.c_str());
    }
    return static_cast<int>(at);
}

void DialogWindow::ClearItems(int id) {
    Control* c = Find(id);
    if (!c) return;
    c->items.clear();
    // Emptying the widget can change its selection, which must not reach the controller as the
    // user's choice.
    Quiet q(*this);
    if (c->store) {
        gtk_list_store_clear(c->store);
        // An emptied list starts again at its top, whole lines from there.
        gtk_adjustment_set_value(gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(c->main)), 0);
    } else if (GTK_IS_COMBO_BOX_TEXT(c->main)) {
        gtk_combo_box_text_remove_all(GTK_COMBO_BOX_TEXT(c->main));
    }
}

void DialogWindow::Select(int id, int index) {
    Control* c = Find(id);
    if (!c) return;
    // An index outside the list clears the selection in both kinds of control.
    if (index < 0 || index >= static_cast<int>(c->items.size())) index = -1;
    Quiet q(*this);
    if (c->store) {
        GtkTreeSelection* sel = gtk_tree_view_get_selection(GTK_TREE_VIEW(c->main));
        if (index < 0) {
            gtk_tree_selection_unselect_all(sel);
        } else {
            GtkTreePath* path = gtk_tree_path_new_from_indices(index, -1);
            gtk_tree_selection_select_path(sel, path);
            // Without alignment, the list scrolls only as far as needed to bring the row into
            // view.
            gtk_tree_view_scroll_to_cell(GTK_TREE_VIEW(c->main), path, nullptr, FALSE, 0, 0);
            gtk_tree_path_free(path);
        }
    } else if (GTK_IS_COMBO_BOX(c->main)) {
        gtk_combo_box_set_active(GTK_COMBO_BOX(c->main), index);
    }
}

int DialogWindow::Selection(int id) const {
    const Control* c = Find(id);
    if (!c) return -1;
    if (c->store) {
        GtkTreeModel* model = nullptr;
        GtkTreeIter it;
        if (!gtk_tree_selection_get_selected(gtk_tree_view_get_selection(GTK_TREE_VIEW(c->main)), &model, &it))
            return -1;
        GtkTreePath* path = gtk_tree_model_get_path(model, &it);
        // The list is flat, so the first index of the path is the row number.
        int i = gtk_tree_path_get_indices(path)[0];
        gtk_tree_path_free(path);
        return i;
    }
    if (GTK_IS_COMBO_BOX(c->main)) return gtk_combo_box_get_active(GTK_COMBO_BOX(c->main));
    return -1;
}

void DialogWindow::SetPicture(int id, const Image24& image) {
    Control* c = Find(id);
    // Anything empty or with too few pixels for its size is ignored and the old picture stays. The
    // copy below relies on this to keep within the source.
    if (!c || image.width <= 0 || image.height <= 0 ||
        image.pixels.size() < static_cast<size_t>(image.width) * image.height * 3)
        return;
    if (c->picture) g_object_unref(c->picture);
    c->picture = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, image.width, image.height);
    guchar* dst = gdk_pixbuf_get_pixels(c->picture);
    // Source rows are packed, while a pixbuf's rows may be padded. At a width of 5 a source row
    // has 15 bytes and the pixbuf's commonly 16, so the two advance separately.
    int stride = gdk_pixbuf_get_rowstride(c->picture);
    for (int y = 0; y < image.height; ++y) {
        const uint8_t* s = image.pixels.data() + static_cast<size_t>(y) * image.width * 3;
        guchar* d = dst + static_cast<size_t>(y) * stride;
        for (int x = 0; x < image.width; ++x) {
            // The red and blue bytes change places: the source has them in the opposite order to
            // GdkPixbuf's RGB.
            d[x * 3 + 0] = s[x * 3 + 2];
            d[x * 3 + 1] = s[x * 3 + 1];
            d[x * 3 + 2] = s[x * 3 + 0];
        }
    }
    gtk_widget_queue_draw(c->main);
}

void DialogWindow::Draw(GtkWidget* area, cairo_t* cr) {
    int id = IdOf(area);
    const Control* c = Find(id);
    if (!c || !c->picture) return;
    // Painted at the area's top left corner at its own size, without scaling.
    gdk_cairo_set_source_pixbuf(cr, c->picture, 0, 0);
    cairo_paint(cr);
}

// The list is as wide as the box; it opens at the box's text, which
// starts at the box's left border.
void DialogWindow::ComboAllocated(GtkWidget* combo) {
    GtkWidget* menu = ComboMenu(combo);
    GtkWidget* text = gtk_bin_get_child(GTK_BIN(combo));
    if (!menu || !text) return;
    int x = 0, y = 0;
    gtk_widget_translate_coordinates(text, combo, 0, 0, &x, &y);
    // From the left edge of the box's text to the box's right edge: a box of 120 with its text at
    // 1 gives a list of 119.
    int width = std::max(1, gtk_widget_get_allocated_width(combo) - std::max(0, x));
    int current = -1;
    gtk_widget_get_size_request(menu, &current, nullptr);
    // A new size request sets off another layout, so an unchanged width is left alone to keep
    // allocations from causing further ones.
    if (current != width) gtk_widget_set_size_request(menu, width, -1);
}

void DialogWindow::ListShown(GtkWidget* combo) {
    gboolean shown = FALSE;
    g_object_get(combo, "popup-shown", &shown, nullptr);
    GtkWidget* menu = ComboMenu(combo);
    // Nothing happens on closing, without a menu, or without a hook; this serves inspection only.
    if (!shown || !menu || !backend_.shownHook()) return;
    GtkWidget* list = gtk_widget_get_toplevel(menu);
    int id = IdOf(combo);
    WhenDrawn(list, [this, combo, list, id] {
        ShownWindow w;
        w.kind = ShownWindow::Kind::kDropDownList;
        w.screen = OnScreen(list);
        w.owner = id;
        // Its lines, each drawn by a menu item's cell view.
        GList* items = gtk_container_get_children(GTK_CONTAINER(ComboMenu(combo)));
        for (GList* l = items; l; l = l->next) {
            ShownControl line;
            line.kind = ControlKind::kStatic;
            line.area = AreaIn(GTK_WIDGET(l->data), list);
            FontOf(TextWidget(GTK_WIDGET(l->data)), line.fontFamily, line.fontPoints);
            w.controls.push_back(std::move(line));
        }
        g_list_free(items);
        // A hook that returns true closes the list again, without choosing anything from it.
        if (backend_.shownHook()(w)) gtk_combo_box_popdown(GTK_COMBO_BOX(combo));
    });
}

ShownWindow DialogWindow::Inspect() const {
    ShownWindow w;
    w.kind = ShownWindow::Kind::kDialog;
    w.title = Utf8ToUtf16(gtk_window_get_title(GTK_WINDOW(window_)));
    w.screen = OnScreen(window_);
    w.unitWidth = sx_;
    w.unitHeight = sy_;
    for (const Control& c : controls_) {
        if (c.removed) continue;
        ShownControl shown;
        shown.id = c.def.id;
        shown.kind = c.def.kind;
        shown.units = c.def.bounds;
        shown.area = AreaIn(c.outer, window_);
        switch (c.def.kind) {
            case ControlKind::kPicture:
            case ControlKind::kTrackbar: break;
            default: FontOf(TextWidget(c.main), shown.fontFamily, shown.fontPoints); break;
        }
        if (GTK_IS_LABEL(c.main)) {
            shown.text = Utf8ToUtf16(gtk_label_get_text(GTK_LABEL(c.main)));
            PangoLayout* layout = gtk_label_get_layout(GTK_LABEL(c.main));
            shown.lines = pango_layout_get_line_count(layout);
            shown.shortened = pango_layout_is_ellipsized(layout);
            // The one-line size is measured on a copy, because the label still draws with its own
            // layout and must keep its width.
            PangoLayout* one = pango_layout_copy(layout);
            pango_layout_set_width(one, -1);
            pango_layout_get_pixel_size(one, &shown.oneLineWidth, &shown.lineHeight);
            g_object_unref(one);
        }
        if (c.store) {
            GtkTreePath* top = nullptr;
            // The row under the view's top left corner is the first one visible. An empty list has
            // none, and topLine keeps its default.
            if (gtk_tree_view_get_path_at_pos(GTK_TREE_VIEW(c.main), 0, 0, &top, nullptr, nullptr, nullptr) && top) {
                GdkRectangle row;
                gtk_tree_view_get_background_area(GTK_TREE_VIEW(c.main), top, nullptr, &row);
                shown.topLine = gtk_tree_path_get_indices(top)[0];
                // A row scrolled partly out at the top starts above the view: at y = -5 it is not
                // whole, at 0 it is.
                shown.topLineWhole = row.y >= 0;
                gtk_tree_path_free(top);
            }
        }
        w.controls.push_back(std::move(shown));
    }
    return w;
}

void DialogWindow::Track(GtkWidget* range, GtkScrollType type, double value) {
    Control* c = Find(IdOf(range));
    if (!c || !open_) return;
    // Whatever isn't a step, a page or a jump to an end counts as moving the thumb.
    TrackMove move = TrackMove::kThumb;
    switch (type) {
        case GTK_SCROLL_STEP_BACKWARD:
        case GTK_SCROLL_STEP_UP:
        case GTK_SCROLL_STEP_LEFT: move = TrackMove::kLineBack; break;
        case GTK_SCROLL_STEP_FORWARD:
        case GTK_SCROLL_STEP_DOWN:
        case GTK_SCROLL_STEP_RIGHT: move = TrackMove::kLineForward; break;
        case GTK_SCROLL_PAGE_BACKWARD:
        case GTK_SCROLL_PAGE_UP:
        case GTK_SCROLL_PAGE_LEFT: move = TrackMove::kPageBack; break;
        case GTK_SCROLL_PAGE_FORWARD:
        case GTK_SCROLL_PAGE_DOWN:
        case GTK_SCROLL_PAGE_RIGHT: move = TrackMove::kPageForward; break;
        case GTK_SCROLL_START: move = TrackMove::kStart; break;
        case GTK_SCROLL_END: move = TrackMove::kEnd; break;
        default: break;
    }
    // GTK's value may have a fraction or lie past the ends: with 0 to 100, 42.6 becomes 43 and
    // 103.2 becomes 100.
    int position = std::clamp(static_cast<int>(std::lround(value)), c->minimum, c->maximum);
    {
        Quiet q(*this);
        // The range is set before the controller is told, so TrackPosition already gives the new
        // value inside OnTrackbar.
        gtk_range_set_value(GTK_RANGE(range), position);
    }
    int id = c->def.id;
    Guard([&] { controller_.OnTrackbar(*this, id, move, position); });
}

}  // namespace

Answer Backend::MessageBox(Owner owner, const MessageBoxParams& box) {
    // For any owner but the main window the box has no parent and is centred on the screen.
    return ShowMessageBox(owner == Owner::kMainWindow ? window_ : nullptr, box);
}

int Backend::RunDialog(Owner owner, const DialogTemplate& dialog, DialogController& controller) {
    return RunModalDialog(owner == Owner::kMainWindow ? window_ : nullptr, dialog, controller);
}

Answer Backend::ShowMessageBox(GtkWidget* owner, const MessageBoxParams& box) {
    // Serves three cases: the answer without a display, the button that starts as the default, and
    // the result when the box is destroyed while it waits.
    Answer fallback = DefaultAnswer(box);
    // With no display there is nobody to ask, so the message goes to the error stream and the call
    // returns at once.
    if (!display_open_) {
        std::fprintf(stderr, "%s: %s\n", PlainText(box.caption).c_str(), PlainText(box.text).c_str());
        return fallback;
    }
    // The box's icon beside its text, its buttons at their own size below.
    GtkWidget* dlg = gtk_dialog_new();
    if (owner) {
        gtk_window_set_transient_for(GTK_WINDOW(dlg), GTK_WINDOW(owner));
        gtk_window_set_destroy_with_parent(GTK_WINDOW(dlg), TRUE);
    }
    gtk_window_set_modal(GTK_WINDOW(dlg), TRUE);
    gtk_window_set_resizable(GTK_WINDOW(dlg), FALSE);
    gtk_window_set_title(GTK_WINDOW(dlg), PlainText(box.caption).c_str());
    gtk_window_set_keep_above(GTK_WINDOW(dlg), TRUE);
    gtk_window_set_position(GTK_WINDOW(dlg), owner ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    gtk_container_set_border_width(GTK_CONTAINER(row), 12);
    GtkWidget* image = nullptr;
    if (const char* icon = IconName(box.icon)) {
        image = gtk_image_new_from_icon_name(icon, GTK_ICON_SIZE_DIALOG);
        gtk_widget_set_valign(image, GTK_ALIGN_START);
        gtk_box_pack_start(GTK_BOX(row), image, FALSE, FALSE, 0);
    }
    GtkWidget* label = gtk_label_new(PlainText(box.text).c_str());
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(label), 60);
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_widget_set_valign(label, GTK_ALIGN_CENTER);
    gtk_box_pack_start(GTK_BOX(row), label, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dlg))), row, TRUE, TRUE, 0);
    // Shows only the contents; the dialog itself is shown by gtk_dialog_run.
    gtk_widget_show_all(row);

    const std::vector<Answer> answers = ButtonsOf(box.buttons);
    std::vector<GtkWidget*> buttons;
    // Each button's response id is the number of its Answer. GTK's own responses are negative, so
    // the loop below can tell the two apart by sign.
    for (Answer a : answers) buttons.push_back(gtk_dialog_add_button(GTK_DIALOG(dlg), ButtonLabel(a), static_cast<int>(a)));
    gtk_dialog_set_default_response(GTK_DIALOG(dlg), static_cast<int>(fallback));
    if (GtkWidget* b = gtk_dialog_get_widget_for_response(GTK_DIALOG(dlg), static_cast<int>(fallback)))
        gtk_widget_grab_focus(b);
    const std::optional<Answer> closed = CloseAnswer(answers);
    gtk_window_set_deletable(GTK_WINDOW(dlg), closed.has_value());
    if (shown_hook_) {
        // The widgets are captured as plain pointers, which holds because WhenDrawn drops the call
        // once the dialog is gone.
        WhenDrawn(dlg, [this, dlg, image, label, buttons, fallback] {
            if (shown_hook_(InspectBox(dlg, image, label, buttons)))
                gtk_dialog_response(GTK_DIALOG(dlg), static_cast<int>(fallback));
        });
    }

    BeginModal();
    Answer answer = fallback;
    for (;;) {
        int r = gtk_dialog_run(GTK_DIALOG(dlg));
        // A positive response is one of the buttons, and its id converts straight back to the
        // Answer.
        if (r > 0) {
            answer = static_cast<Answer>(r);
            break;
        }
        if (r == GTK_RESPONSE_NONE) break;  // destroyed under us
        // What is left is a close request, such as Escape. It gives Cancel or a lone OK; in a
        // Yes/No box there is no such answer, so the loop runs the same dialog again.
        if (closed) {
            answer = *closed;
            break;
        }
    }
    EndModal();
    gtk_widget_destroy(dlg);
    return answer;
}

int Backend::RunModalDialog(GtkWidget* owner, const DialogTemplate& dialog, DialogController& controller) {
    // Without a display the controller is never called, and -1 is returned as for a dialog that
    // failed.
    if (!display_open_) {
        std::fprintf(stderr, "%s: no display to show the dialog on\n", PlainText(dialog.title).c_str());
        return -1;
    }
    BeginModal();
    DialogWindow d(*this, owner, dialog, controller);
    // The dialogs form a stack: the last one is the innermost, and that is the one the inspection
    // functions look at.
    open_dialogs_.push_back(&d);
    // Undoes both steps also when Run throws. As `end` is declared after `d` it is destroyed
    // first, so the stack never holds a pointer to a dialog that is gone.
    struct End {
        Backend& b;
        ~End() {
            b.open_dialogs_.pop_back();
            b.EndModal();
        }
    } end{*this};
    return d.Run();
}

std::optional<uint32_t> Backend::ReadDialogPixel(int x, int y) {
    auto* d = open_dialogs_.empty() ? nullptr : static_cast<DialogWindow*>(open_dialogs_.back());
    // A dialog counts only while its window is on the screen: not during OnInit, and not after Run
    // has destroyed it.
    if (!d || !d->window() || !gtk_widget_get_mapped(d->window())) return std::nullopt;
    return PixelShown(gtk_widget_get_window(d->window()), x, y);
}

std::optional<ShownWindow> Backend::InspectOpenDialog() {
    auto* d = open_dialogs_.empty() ? nullptr : static_cast<DialogWindow*>(open_dialogs_.back());
    if (!d || !d->window() || !gtk_widget_get_mapped(d->window())) return std::nullopt;
    // Asking for a draw first gives the wait below a frame to wait for. Afterwards the layout is
    // up to date, and Inspect reads what is really shown.
    gtk_widget_queue_draw(d->window());
    gtk_test_widget_wait_for_draw(d->window());
    return d->Inspect();
}

}  // namespace nesu::platform::gtk

namespace nesu::platform {

void SetShownHook(Platform& p, ShownHook hook) {
    // For a platform with another backend the cast gives null and the hook is dropped.
    if (auto* b = dynamic_cast<gtk::Backend*>(&p)) b->SetShownHook(std::move(hook));
}

std::optional<ShownWindow> InspectOpenDialog(Platform& p) {
    auto* b = dynamic_cast<gtk::Backend*>(&p);
    // Another backend gives the same empty result as having no dialog open, so a caller can't tell
    // the two apart.
    return b ? b->InspectOpenDialog() : std::nullopt;
}

std::optional<uint32_t> ReadDialogPixel(Platform& p, int x, int y) {
    auto* b = dynamic_cast<gtk::Backend*>(&p);
    return b ? b->ReadDialogPixel(x, y) : std::nullopt;
}

}  // namespace nesu::platform
