// The gtk backend's classes, shared by its source files. Toolkit types are
// only declared here, so this header includes nothing of the toolkit.
#pragma once

#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gtk/gtk_platform.h"
#include "platform/platform.h"
#include "platform/system_clock.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkIMContext GtkIMContext;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _GdkWindow GdkWindow;

namespace nesu::platform::gtk {

class Backend;

// The colour (0xRRGGBB) the display shows at x, y of a window.
std::optional<uint32_t> PixelShown(GdkWindow* window, int x, int y);

// The main window's presenter: copies into the backing image and asks the
// toolkit to redraw that part.
class WindowPresenter : public Presenter {
public:
    explicit WindowPresenter(Backend& b) : b_(b) {}
    void Present(const PixelView& source, const RECT& area) override;

private:
    Backend& b_;
};

class Backend : public Platform, private Window, private Display, private Dialogs, private Menu::Observer {
public:
    Backend();
    ~Backend() override;

    // --- Platform ---
    std::string_view name() const override { return "gtk"; }
    Clock& clock() override { return clock_; }
    platform::Window& window() override { return *this; }
    InputDevices& input() override { return input_; }
    platform::Display& display() override { return *this; }
    platform::Dialogs& dialogs() override { return *this; }
    std::unique_ptr<AudioDevice> OpenAudio(int rate, MixCallback callback) override;

    bool displayOpen() const { return display_open_; }
    GtkWidget* mainWindow() const { return window_; }

    // Message boxes and dialogs (gtk_dialogs.cpp), with the toolkit window
    // that owns them (null: none).
    Answer ShowMessageBox(GtkWidget* owner, const MessageBoxParams& box);
    int RunModalDialog(GtkWidget* owner, const DialogTemplate& dialog, DialogController& controller);
    // A modal loop begins or ends: the input is cleared, the main window's
    // close box waits.
    void BeginModal();
    void EndModal();

    // Test hooks of the smoke test (gtk_platform.h).
    std::optional<uint32_t> ReadScreenPixel(int frame_x, int frame_y);
    std::optional<RECT> MenuTitleOnScreen(size_t index);
    void SetShownHook(ShownHook hook) { shown_hook_ = std::move(hook); }
    const ShownHook& shownHook() const { return shown_hook_; }
    std::optional<ShownWindow> InspectOpenDialog();
    std::optional<uint32_t> ReadDialogPixel(int x, int y);

    // --- toolkit callbacks (static trampolines call these) ---
    void OnPresent(const PixelView& source, const RECT& area);
    bool OnKey(void* event, bool press);
    bool OnDraw(void* cairo);
    void OnMotion(double x, double y, double x_root, double y_root);
    void OnLeave();
    void OnButton(unsigned button, bool press);
    void OnScroll(void* event);
    void OnFocus(bool in);
    void OnAllocate(int width, int height);
    void OnConfigure();
    void OnCommit(const char* utf8);
    void OnMenuActivate(GtkWidget* item);
    void OnMenuShown(bool shown);
    void CheckActivation();
    void QueueEvent(const Event& e) { events_.Push(e); }
    bool modal() const { return modal_depth_ > 0; }

private:
    // --- Window ---
    bool Create(const WindowOptions& desc) override;
    bool IsOpen() const override { return window_ != nullptr; }
    void SetTitle(std::u16string_view title) override;
    Presenter& presenter() override { return presenter_; }
    bool PollEvent(Event& out) override;
    void WaitEvent() override;
    void PostCommand(int id) override { events_.Push(Event::Command(id)); }
    void SetMenu(Menu* menu) override;
    void AttachMenu(bool attached) override;
    bool IsMenuAttached() const override { return menu_attached_; }
    void SetAccelerators(std::vector<Accelerator> table) override { accelerators_ = std::move(table); }
    void SetPointerShape(PointerShape shape) override;
    // --- Display ---
    std::vector<Monitor> Monitors() override;
    bool EnterFullScreen(size_t monitor) override;
    void LeaveFullScreen() override;
    bool IsFullScreen() const override { return full_screen_; }
    // --- Dialogs ---
    Answer MessageBox(Owner owner, const MessageBoxParams& box) override;
    int RunDialog(Owner owner, const DialogTemplate& dialog, DialogController& controller) override;
    // --- Menu::Observer ---
    void OnMenuChanged(int id) override;

    void BuildMenuBar();
    // Puts the menu bar above the frame (a window) or over it (full screen).
    void PlaceMenuBar();
    void AddMenuEntries(GtkWidget* shell, const std::vector<MenuEntry>& entries);
    void SyncMenuItem(GtkWidget* item, const MenuEntry& entry);
    // The toolkit's monitor numbers, primary first.
    std::vector<int> MonitorOrder();

    bool display_open_ = false;
    SystemClock clock_;
    InputDevices input_;
    EventQueue events_;
    WindowPresenter presenter_;

    GtkWidget* window_ = nullptr;
    GtkWidget* overlay_ = nullptr;
    GtkWidget* box_ = nullptr;
    GtkWidget* area_ = nullptr;
    GtkWidget* menubar_ = nullptr;
    GtkIMContext* im_ = nullptr;
    cairo_surface_t* image_ = nullptr;
    int frame_width_ = kFrameWidth;
    int frame_height_ = kFrameHeight;
    int area_width_ = 0;
    int area_height_ = 0;

    Menu* menu_ = nullptr;
    bool menu_attached_ = false;
    std::multimap<int, GtkWidget*> menu_items_;
    int menus_open_ = 0;
    int syncing_menu_ = 0;
    std::vector<Accelerator> accelerators_;

    bool full_screen_ = false;
    bool placed_ = false;        // the window manager has shown the window outside full screen
    bool saved_placed_ = false;  // the window had a place when full screen began (saved_x_, saved_y_)
    int saved_x_ = 0;
    int saved_y_ = 0;
    int saved_monitor_ = 0;      // the toolkit's number of the full-screen monitor
    bool reported_active_ = true;
    bool activation_check_queued_ = false;
    int modal_depth_ = 0;
    std::vector<Dialog*> open_dialogs_;  // innermost last
    ShownHook shown_hook_;

    bool pointer_known_ = false;
    double last_x_ = 0;
    double last_y_ = 0;
    double wheel_remainder_ = 0;
    uint8_t typing_scan_ = 0;  // the key being filtered through the input method
};

}  // namespace nesu::platform::gtk
