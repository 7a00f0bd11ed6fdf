/*
 * Checks, on a headless platform, how messages travel from the platform's event queue through a
 * window class's procedure to the TWindow object, and how the frame window reacts to them. Tests
 * either send a message straight to a handle or fetch queued events themselves, so that queued
 * events wait until a test asks for them. Registered classes, the current platform, the input and
 * flags such as SurfaceLostFlag and SystemCursorFlag outlive a single window, so the fixtures put
 * them in place in SetUp and undo registration and input in TearDown. The order is fixed: register
 * the class, create the window, then initialise input and display with its handle.
 */
#include "dxdraw/window/window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dxdraw/display/direct_draw.h"
#include "dxdraw/dxdraw/screen_surface.h"
#include "dxdraw/dxdraw/sprite.h"
#include "dxdraw/window/frame_window.h"
#include "dxdraw/input/input.h"
#include "platform/headless/headless_platform.h"
#include "platform/menu.h"
#include "platform/platform.h"
#include "tests/support/headless_window.h"

namespace nesu {
namespace {

using platform::HeadlessPlatform;

// Every message the class procedure gets, in order.
std::vector<uint32_t>* g_classLog = nullptr;

// Logs before it forwards, so a message sent from inside a handler is logged after the one being
// handled. A window procedure is a plain function without a test object, hence the global pointer,
// which is null outside a running test.
LRESULT LoggingRoutingProc(WindowHandle w, uint32_t m, WPARAM wp, LPARAM lp) {
    if (g_classLog) g_classLog->push_back(m);
    return RoutingWindowProc(w, m, wp, lp);
}

// Logs what gets past the class procedure to the object. OnCreate puts the marker 0xC0DE in the
// same log as the messages, so one comparison shows that it ran before WM_CREATE.
class RecordingWindow : public TWindow {
public:
    void OnCreate(CREATESTRUCT* cs) override {
        log.push_back(0xC0DE);
        createTitle = std::u16string(cs->name);
        // Read through m_hWnd inside OnCreate, so the check also fails if the handle is not yet
        // stored in the object at this point.
        propertyAtCreate = GetWindowProperty(m_hWnd, kWindowObjectProperty);
    }
    LRESULT WndProc(uint32_t m, WPARAM wp, LPARAM lp) override {
        log.push_back(m);
        // An answer of -1 makes the creation fail, and 0 lets it go on. Neither case reaches the
        // base class.
        if (m == WM_CREATE) return failCreate ? -1 : 0;
        if (m == WM_NCDESTROY) {
            // The property is gone: a message sent now goes past the object.
            lateAnswer = SendWindowMessage(m_hWnd, WM_NCCREATE, 0, 0);
        }
        return TWindow::WndProc(m, wp, lp);
    }
    std::vector<uint32_t> log;
    std::u16string createTitle;
    void* propertyAtCreate = nullptr;
    bool failCreate = false;
    LRESULT lateAnswer = 0;
};

// Registers a class whose procedure logs and then routes, so a test can compare what the class saw
// (classLog_) with what the object saw (its own log).
class WindowRoutingTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_classLog = &classLog_;
        TWindowClass cls(u"Routed");
        // Has to be replaced before Register, so that the windows of this class come through the
        // log first.
        cls.m_wc.procedure = LoggingRoutingProc;
        ASSERT_TRUE(cls.Register());
        EXPECT_FALSE(cls.Register()) << "a class registers once";
    }
    void TearDown() override {
        // The name has to be free again, or the Register of the next test's SetUp would be refused
        // just like the second one above.
        UnregisterWindowClass(u"Routed");
        g_classLog = nullptr;
    }
    WindowHandle Create(TWindow& w) {
        RECT r{0, 0, 800, 600};
        return w.Create(0, u"Routed", u"title", 0, &r, WindowHandle::kNone, nullptr);
    }
    HeadlessPlatform platform_;
    // Declared after platform_ and so destroyed before it: the current platform does not outlive
    // its registration here.
    platform::ScopedCurrentPlatform current_{&platform_};
    std::vector<uint32_t> classLog_;
};

// Follows one window from creation to destruction and compares the two logs. Messages that come
// while the object is not attached to the handle show up in the class log alone.
TEST_F(WindowRoutingTest, MessagesBeforeCreateAndAfterNcDestroyPassTheObject) {
    RecordingWindow w;
    WindowHandle h = Create(w);
    ASSERT_NE(h, WindowHandle::kNone);
    EXPECT_EQ(w.m_hWnd, h);
    EXPECT_TRUE(platform_.windowOpen());
    EXPECT_EQ(platform_.windowTitle(), u"title");
    // The class saw GETMINMAXINFO and NCCREATE; the object only WM_CREATE,
    // after OnCreate, with the property already in place.
    EXPECT_EQ(classLog_, (std::vector<uint32_t>{WM_GETMINMAXINFO, WM_NCCREATE, WM_CREATE}));
    EXPECT_EQ(w.log, (std::vector<uint32_t>{0xC0DE, WM_CREATE}));
    EXPECT_EQ(w.createTitle, u"title");
    EXPECT_EQ(w.propertyAtCreate, &w);

    EXPECT_EQ(SendWindowMessage(h, WM_COMMAND, 40000, 0), 0);
    EXPECT_EQ(w.log.back(), WM_COMMAND);

    // Cleared so that the next comparison holds the destruction and nothing else. The class log is
    // kept, which is why just its last entry is checked below.
    w.log.clear();
    EXPECT_TRUE(DestroyWindowHandle(h));
    EXPECT_EQ(w.log, (std::vector<uint32_t>{WM_DESTROY, WM_NCDESTROY}));
    EXPECT_EQ(w.m_bDestroyed, 1u);
    // lateAnswer starts at 0 and the object's log has no WM_NCCREATE, so the 1 was given by the
    // default handling and not by the object.
    EXPECT_EQ(w.lateAnswer, 1) << "the late message got the default answer";
    EXPECT_EQ(classLog_.back(), WM_NCCREATE);
    EXPECT_FALSE(IsWindowHandle(h));
    // A handle whose window is gone is still accepted by the send, which answers 0 and reaches
    // nobody.
    EXPECT_EQ(SendWindowMessage(h, WM_COMMAND, 1, 0), 0);
}

// Covers both orders: the object going first and taking its window along, and the window going
// first, after which the destructor must not send anything.
TEST_F(WindowRoutingTest, DestructorDestroysOnlyAWindowStillThere) {
    WindowHandle h;
    {
        RecordingWindow w;
        h = Create(w);
        classLog_.clear();
    }
    EXPECT_FALSE(IsWindowHandle(h)) << "the object took its window with it";
    // RecordingWindow has no destructor of its own, so its part of the object is already gone when
    // the window is destroyed. Its WndProc no longer runs, and the log therefore lacks the late
    // WM_NCCREATE that the previous test sees.
    EXPECT_EQ(classLog_, (std::vector<uint32_t>{WM_DESTROY, WM_NCDESTROY}));

    auto w = std::make_unique<RecordingWindow>();
    h = Create(*w);
    DestroyWindowHandle(h);
    // The explicit destruction has just filled the log; it is emptied so that whatever appears
    // next can come from the destructor alone.
    classLog_.clear();
    w.reset();
    EXPECT_TRUE(classLog_.empty()) << "no second destruction";
}

// Two ways to fail. A refused WM_CREATE comes after the window exists, so it has to be torn down
// again; an unknown class fails before a message is sent.
TEST_F(WindowRoutingTest, FailedCreationLeavesNoHandle) {
    RecordingWindow refused;
    refused.failCreate = true;
    EXPECT_EQ(Create(refused), WindowHandle::kNone);
    EXPECT_EQ(refused.m_hWnd, WindowHandle::kNone);
    EXPECT_EQ(refused.log.back(), WM_NCDESTROY) << "the half-made window was destroyed";

    RecordingWindow unknown;
    RECT r{0, 0, 800, 600};
    EXPECT_EQ(unknown.Create(0, u"NoSuchClass", u"t", 0, &r, WindowHandle::kNone, nullptr), WindowHandle::kNone);
    // Not even the OnCreate marker is there, so the object was not touched.
    EXPECT_TRUE(unknown.log.empty());
}

// Every platform event as the window's messages.
TEST(WindowMessages, PlatformEventsBecomeMessages) {
    // The messages are collected without being dispatched, so the WM_CLOSE at the front does not
    // destroy the window that the later events need.
    std::vector<WindowMessage> seen;
    HeadlessPlatform p;
    test::HeadlessWindow window(p);
    WindowMessage m;
    while (PeekWindowMessage(p, m)) BeginPaint(m.window);  // the paint of the new window

    // Seven calls give ten messages: a change of activation gives WM_ACTIVATEAPP and then
    // WM_ACTIVATE, and a pointer movement gives WM_SETCURSOR before WM_MOUSEMOVE.
    p.RequestClose();
    p.SetActive(false);
    p.SetActive(true);
    p.Type(u"a");
    p.Command(40011);
    p.MovePointer(10, 20);
    p.Quit();
    while (PeekWindowMessage(p, m)) seen.push_back(m);
    struct Want {
        uint32_t message;
        WPARAM wParam;
        LPARAM lParam;
        bool toWindow;
    } want[] = {
        {WM_CLOSE, 0, 0, true},
        {WM_ACTIVATEAPP, 0, 0, true},
        {WM_ACTIVATE, WA_INACTIVE, 0, true},
        {WM_ACTIVATEAPP, 1, 0, true},
        {WM_ACTIVATE, WA_ACTIVE, 0, true},
        {WM_CHAR, u'a', 1, true},
        {WM_COMMAND, 40011, 0, true},
        {WM_SETCURSOR, static_cast<WPARAM>(window.handle), MakeLParam(HTCLIENT, WM_MOUSEMOVE), true},
        {WM_MOUSEMOVE, 0, MakeLParam(10, 20), true},
        {WM_QUIT, 0, 0, false},
    };
    // Must stop the test on a mismatch, because the loop below uses the index of seen for want as
    // well.
    ASSERT_EQ(seen.size(), std::size(want));
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].message, want[i].message) << i;
        EXPECT_EQ(seen[i].wParam, want[i].wParam) << i;
        EXPECT_EQ(seen[i].lParam, want[i].lParam) << i;
        // WM_QUIT is the one row without a window: it is meant for the message loop, not for a
        // window procedure.
        EXPECT_EQ(seen[i].window, want[i].toWindow ? window.handle : WindowHandle::kNone) << i;
    }

    // In full screen the top rows of the monitor are marked.
    ASSERT_TRUE(p.display().EnterFullScreen(0));
    // Two movements wait together and give four messages in order. Row 0 carries the mark in
    // wParam; row 300 carries 0 there and its y in the high word of lParam.
    p.MovePointer(400, 0);
    p.MovePointer(400, 300);
    ASSERT_TRUE(PeekWindowMessage(p, m));
    EXPECT_EQ(m.message, WM_SETCURSOR);
    ASSERT_TRUE(PeekWindowMessage(p, m));
    EXPECT_EQ(m.wParam, kPointerAtScreenTop);
    ASSERT_TRUE(PeekWindowMessage(p, m));
    EXPECT_EQ(m.message, WM_SETCURSOR);
    ASSERT_TRUE(PeekWindowMessage(p, m));
    EXPECT_EQ(m.wParam, 0u);
    EXPECT_EQ(HighWord(static_cast<uintptr_t>(m.lParam)), 300);
}

// The loop ends although BeginPaint is not called in it, so a dirty area is announced once and not
// again at each peek. The area itself stays until BeginPaint returns it and clears it.
TEST(WindowMessages, PaintAreasWaitingTogetherGiveOnePaint) {
    HeadlessPlatform p;
    test::HeadlessWindow window(p);
    WindowMessage m;
    int paints = 0;
    while (PeekWindowMessage(p, m)) paints += m.message == WM_PAINT;
    EXPECT_EQ(paints, 1);
    EXPECT_EQ(BeginPaint(window.handle), (RECT{0, 0, 800, 600}));
    EXPECT_EQ(BeginPaint(window.handle), RECT{}) << "the area is clean once painted";
}

// Dispatches the close request to the default procedure, which destroys the window. The platform
// still accepts events afterwards, but they have no window to go to and do not turn up in the
// queue.
TEST(WindowMessages, DefaultProcedureClosesTheWindow) {
    HeadlessPlatform p;
    test::HeadlessWindow window(p);
    p.RequestClose();
    WindowMessage m;
    while (PeekWindowMessage(p, m)) DispatchWindowMessage(m);
    EXPECT_FALSE(IsWindowHandle(window.handle));
    p.Command(1);
    EXPECT_FALSE(PeekWindowMessage(p, m)) << "events without a window are dropped";
}

// The frame window over a headless platform, full screen or not, with a
// menu.
class FrameWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        TWindowClass cls(u"NESU");
        ASSERT_TRUE(cls.Register());
        RECT r{0, 0, 800, 600};
        ASSERT_NE(frame_.Create(0, u"NESU", u"Ostrevane", 0, &r, WindowHandle::kNone, &menu_), WindowHandle::kNone);
        // Create has already attached the menu to the window; the frame is also given its own
        // pointer to it. menu_ is declared before frame_ and so outlives it.
        frame_.m_pMenu = &menu_;
        INPUTDESC desc;
        desc.window = frame_.m_hWnd;
        ASSERT_EQ(Input_Init(&desc), 1);
        // A global that an earlier full screen test may have left set.
        DxDraw::SurfaceLostFlag = 0;
    }
    // Undoes the set-up from the outside in: input goes while its window still exists, the frame
    // lets go of the display before that is released, and the class is unregistered once its
    // window is gone.
    void TearDown() override {
        Input_Reset();
        frame_.m_pDisplay = nullptr;
        display_.Release();
        DestroyWindowHandle(frame_.m_hWnd);
        UnregisterWindowClass(u"NESU");
    }
    // Full screen is entered here without ToggleFullScreen, so the menu has to be detached by
    // hand. A failed ASSERT leaves just this helper, not the test that called it.
    void StartDisplay(bool full) {
        ASSERT_EQ(display_.Init(frame_.m_hWnd, 800, 600, 24, full, nullptr, 0), kDisplayOk);
        frame_.m_pDisplay = &display_;
        if (full) platform_.window().AttachMenu(false);
    }
    // Dispatches until the queue is empty, including messages that the handlers add on the way.
    void Pump() {
        WindowMessage m;
        while (PeekWindowMessage(platform_, m)) DispatchWindowMessage(m);
    }
    test::FakeDisplayPlatform platform_;
    platform::ScopedCurrentPlatform current_{&platform_};
    platform::Menu menu_{{platform::MenuEntry::Popup(u"System", {platform::MenuEntry::Item(40000, u"Exit")})}};
    DxDirectDraw display_;
    DxDraw::DxFrame frame_;

public:
    // Puts a single 1920x1080 monitor in place before SetUp creates the window.
    FrameWindowTest() { platform_.fake.monitors = {test::FakeDisplay::MonitorWith(platform::MonitorModes(1920, 1080, 60))}; }
};

// After a movement the bar is attached exactly if the pointer is at the top and the bar was not
// attached before. Hence two movements at the top in a row show it and then hide it.
TEST_F(FrameWindowTest, FullScreenMenuFollowsThePointerAtTheTop) {
    StartDisplay(true);
    Pump();
    EXPECT_FALSE(platform_.menuAttached());
    struct Step {
        bool atTop;
        bool attached;
    } steps[] = {
        {false, false},  // inside: nothing
        {true, true},    // touching the top brings the bar down
        {true, false},   // the next movement takes it away, also at the top
        {false, false},
        {true, true},
        {false, false},
    };
    for (const Step& s : steps) {
        LRESULT r = SendWindowMessage(frame_.m_hWnd, WM_MOUSEMOVE, s.atTop ? kPointerAtScreenTop : 0, MakeLParam(400, s.atTop ? 0 : 300));
        EXPECT_EQ(r, 0);
        EXPECT_EQ(platform_.menuAttached(), s.attached);
    }
}

// The same mark in wParam has no effect here: the bar that Create attached is there after each
// movement.
TEST_F(FrameWindowTest, InAWindowTheMenuStays) {
    StartDisplay(false);
    for (bool top : {true, false, true}) {
        SendWindowMessage(frame_.m_hWnd, WM_MOUSEMOVE, top ? kPointerAtScreenTop : 0, MakeLParam(400, 0));
        EXPECT_TRUE(platform_.menuAttached());
    }
}

TEST_F(FrameWindowTest, ToggleFullScreenMovesTheMenu) {
    // Without a display the call answers 0 and does nothing; the later calls answer 1.
    EXPECT_EQ(frame_.ToggleFullScreen(), 0) << "no display yet";
    StartDisplay(false);
    EXPECT_EQ(frame_.ToggleFullScreen(), 1);
    EXPECT_EQ(display_.m_bWindowed, 0u);
    EXPECT_FALSE(platform_.menuAttached());
    EXPECT_EQ(frame_.ToggleFullScreen(), 1);
    EXPECT_EQ(display_.m_bWindowed, 1u);
    EXPECT_TRUE(platform_.menuAttached());

    // Full screen refused: the display stays in the window, and so does
    // the menu.
    platform_.fake.acceptFullScreen = false;
    // The answer is 1 although the mode did not change, so a caller has to read m_bWindowed to
    // learn the mode.
    EXPECT_EQ(frame_.ToggleFullScreen(), 1);
    EXPECT_EQ(display_.m_bWindowed, 1u);
    EXPECT_TRUE(platform_.menuAttached());
}

// Shows that WM_PAINT copies the screen's back buffer to the window, by painting first without and
// then with m_pScreen set.
TEST_F(FrameWindowTest, PaintRepaintsFromTheScreen) {
    // A scene drawn into the screen's back buffer but never presented.
    DxDraw::DxDrawGroup root;
    auto* screen = new DxDraw::DxScreenSurface32(nullptr, nullptr);
    screen->CreateBackBuffer(800, 600);
    root.AddChild(screen);
    auto* red = static_cast<DxDraw::DxSurface32*>(DxDraw::CreateSurface(32));
    red->Create(4, 4);
    red->Fill(nullptr, 0xFF0000, 255);
    auto* sprite = new DxDraw::DxSprite(red, nullptr, 0);
    sprite->SetPos(100, 50);
    screen->AddChild(sprite);
    // A context without a window: the scene is drawn into the back buffer, and the platform's
    // image stays black at the sprite's place.
    DxDraw::DRAWCONTEXT no_window;
    root.Update();
    root.Draw(&no_window);
    EXPECT_EQ(platform_.image().PixelAt(100, 50), 0u);

    // The window's first paint waits in the queue; without the screen it
    // only cleans the area.
    StartDisplay(false);
    platform_.window().Create({});  // asks for another paint of the whole window
    Pump();
    EXPECT_EQ(platform_.image().PixelAt(100, 50), 0u);
    frame_.m_pScreen = screen;
    platform_.window().Create({});
    Pump();
    EXPECT_EQ(platform_.image().PixelAt(100, 50), 0xFF0000u);
    // The sprite is 4 pixels wide at x = 100 and covers 100 to 103, so 104 is the first column
    // outside it.
    EXPECT_EQ(platform_.image().PixelAt(104, 50), 0u);
    // The frame must forget the screen before the scene is taken apart, as TearDown still destroys
    // the window.
    frame_.m_pScreen = nullptr;
    root.Detach();
    red->Release();
}

TEST_F(FrameWindowTest, AScreenWithItsOwnCursorHidesThePointerInTheForeground) {
    StartDisplay(false);
    Pump();
    frame_.m_hCursor = CursorHandle::kArrow;  // as the application sets it
    const platform::Window& w = platform_.window();
    // The shape changes while WM_SETCURSOR is handled, so a movement has to be pumped before the
    // shape is checked.
    auto move = [&](int x, int y) {
        platform_.MovePointer(x, y);
        Pump();
    };
    {
        // The screen draws a cursor sprite: no system pointer over the
        // client area while the program is in front, the frame's cursor
        // while it is in the background.
        DxDraw::DxSurface32* arrow = static_cast<DxDraw::DxSurface32*>(DxDraw::CreateSurface(32));
        arrow->Create(16, 16);
        DxDraw::DxScreenSurface32 screen(arrow, nullptr);
        // Set by building the screen: 0 for one with a cursor surface, 1 for one without, as
        // further down. It is global, so the screen built last decides.
        ASSERT_EQ(SystemCursorFlag, 0u);
        move(10, 10);
        EXPECT_EQ(w.pointerShape(), platform::PointerShape::kHidden);
        platform_.SetActive(false);
        Pump();
        EXPECT_EQ(w.pointerShape(), platform::PointerShape::kHidden) << "changed only as the pointer moves";
        move(20, 10);
        EXPECT_EQ(w.pointerShape(), platform::PointerShape::kArrow);
        frame_.m_hCursor = CursorHandle::kNone;
        move(30, 10);
        EXPECT_EQ(w.pointerShape(), platform::PointerShape::kHidden) << "a frame without a cursor shows none";
        platform_.SetActive(true);
        move(40, 10);
        EXPECT_EQ(w.pointerShape(), platform::PointerShape::kHidden);
        // Outside the client area the frame leaves the message alone.
        EXPECT_EQ(SendWindowMessage(frame_.m_hWnd, WM_SETCURSOR, 0, MakeLParam(2, WM_MOUSEMOVE)), 0);
        EXPECT_EQ(w.pointerShape(), platform::PointerShape::kHidden);
        arrow->Release();
    }
    // The engine's screen has no cursor of its own: the class's arrow comes
    // back with the next movement and stays.
    DxDraw::DxScreenSurface32 plain(nullptr, nullptr);
    // m_hCursor is still kNone from the block above, so the arrow that follows cannot be the
    // frame's.
    ASSERT_EQ(SystemCursorFlag, 1u);
    move(50, 10);
    EXPECT_EQ(w.pointerShape(), platform::PointerShape::kArrow);
    platform_.SetActive(false);
    move(60, 10);
    EXPECT_EQ(w.pointerShape(), platform::PointerShape::kArrow);
    platform_.SetActive(true);
    Pump();
}

TEST_F(FrameWindowTest, ComingBackRestoresALostSurfaceAndReadsTheInputAgain) {
    StartDisplay(true);
    // The key is not let go before the window loses activation, so the release seen below comes
    // from the input code and not from a key event.
    platform_.KeyDown(0x1C);
    Input_Update();
    EXPECT_TRUE(Input_IsKeyDown(0x1C));

    platform_.SetActive(false);
    Pump();
    EXPECT_EQ(frame_.m_bActive, 0u);
    EXPECT_EQ(DxDraw::SurfaceLostFlag, 1u);
    Input_Update();
    EXPECT_FALSE(Input_IsKeyDown(0x1C)) << "the devices are taken away in the background";
    EXPECT_TRUE(Input_IsKeyReleased(0x1C));

    platform_.SetActive(true);
    Pump();
    EXPECT_EQ(frame_.m_bActive, 1u);
    EXPECT_EQ(DxDraw::SurfaceLostFlag, 0u);
    EXPECT_FALSE(display_.IsPrimaryLost());
    // Counts as newly pressed because the update in the background has already recorded the key as
    // up.
    platform_.KeyDown(0x1C);
    Input_Update();
    EXPECT_TRUE(Input_IsKeyPressed(0x1C));

    // In a window nothing is lost.
    display_.SwitchMode(false);
    platform_.SetActive(false);
    Pump();
    EXPECT_EQ(DxDraw::SurfaceLostFlag, 0u);
    EXPECT_EQ(frame_.m_bActive, 0u);
}

}  // namespace
}  // namespace nesu
