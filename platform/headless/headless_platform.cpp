/*
 * Plays a whole run of the program without a screen, a user or sound hardware, in simulated time.
 * The clock, window, display, dialog and audio parts hold hardly any state of their own and work
 * on the HeadlessPlatform they refer to. Tick() is the heart: it adds one frame period, mixes the
 * audio that has become due and runs the script lines whose wait is over. Script lines change the
 * input state, push events for PollEvent, or queue the answers and dialog steps that
 * ShowMessageBox and RunDialogModal take later. The WAV path has to be set before OpenAudio,
 * because a device reads it only while it is constructed.
 */
#include "platform/headless/headless_platform.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "lib/exception.h"
#include "lib/text.h"
#include "platform/files.h"
#include "platform/headless/png_writer.h"
#include "platform/headless/wav_writer.h"

namespace nesu::platform {

namespace {

// The one monitor that Monitors() reports. MovePointer fits the frame into the same size in full
// screen, so the two must agree.
constexpr int kMonitorWidth = 1920;
constexpr int kMonitorHeight = 1080;
constexpr int kMonitorRefresh = 60;

}  // namespace

// Keeps a text on one line of the log: carriage returns are dropped and a line feed becomes a
// backslash and an n. Going byte by byte is fine in UTF-8, where neither byte occurs inside a
// longer character.
std::string LogText(std::u16string_view text) {
    std::string s = Utf16ToUtf8(text);
    std::string out;
    for (char c : s) {
        if (c == '\r') continue;
        if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

// --- the parts ---

class HeadlessPlatform::ClockImpl : public Clock {
public:
    explicit ClockImpl(HeadlessPlatform& p) : p_(p) {}
    uint32_t Milliseconds() override { return p_.Milliseconds(); }
    // Widened to 64 bits before multiplying, so a late start time does not wrap here as
    // Milliseconds() does. The unit is microseconds, to match CounterFrequency().
    uint64_t Counter() override { return uint64_t{p_.clock_start_ms_} * 1000u + p_.elapsed_us_; }
    uint64_t CounterFrequency() override { return 1000000u; }
    LocalDateTime LocalTime() override { return p_.local_time_; }
    // Does not sleep: the program's own pacing call is what moves simulated time on, so a run goes
    // as fast as the program computes.
    void WaitForNextFrame() override { p_.Tick(); }

private:
    HeadlessPlatform& p_;
};

class HeadlessPlatform::WindowImpl : public Window {
public:
    explicit WindowImpl(HeadlessPlatform& p) : p_(p), presenter_(p) {}
    bool Create(const WindowOptions& desc) override {
        // Calling Create again while the window is open keeps the image and what was presented to
        // it; the title and the paint event still follow the new options.
        if (!p_.window_open_) p_.image_ = RecordingPresenter(desc.width, desc.height);
        p_.window_open_ = true;
        p_.title_ = desc.title;
        p_.events_.Push(Event::Paint({0, 0, desc.width, desc.height}));
        return true;
    }
    bool IsOpen() const override { return p_.window_open_; }
    void SetTitle(std::u16string_view title) override { p_.title_ = title; }
    Presenter& presenter() override { return presenter_; }
    bool PollEvent(Event& out) override { return p_.PollEvent(out); }
    void WaitEvent() override { p_.WaitEvent(); }
    void PostCommand(int id) override { p_.events_.Push(Event::Command(id)); }
    void SetMenu(Menu* menu) override {
        // Only the pointer is kept, and Command() looks items up through it later. The menu must
        // stay alive until another one, or null, is set.
        p_.menu_ = menu;
        p_.menu_attached_ = menu != nullptr;
    }
    // Without a menu there is nothing to attach, so the flag stays false whatever is asked for.
    void AttachMenu(bool attached) override { p_.menu_attached_ = attached && p_.menu_; }
    bool IsMenuAttached() const override { return p_.menu_attached_; }
    void SetAccelerators(std::vector<Accelerator> table) override { p_.accelerators_ = std::move(table); }

private:
    // Presents into the platform's image once the window exists.
    class WindowPresenter : public Presenter {
    public:
        explicit WindowPresenter(HeadlessPlatform& p) : p_(p) {}
        void Present(const PixelView& source, const RECT& area) override {
            // Anything presented before Create() is dropped.
            if (p_.window_open_) p_.image_.Present(source, area);
        }

    private:
        HeadlessPlatform& p_;
    };
    HeadlessPlatform& p_;
    WindowPresenter presenter_;
};

class HeadlessPlatform::DisplayImpl : public Display {
public:
    explicit DisplayImpl(HeadlessPlatform& p) : p_(p) {}
    std::vector<Monitor> Monitors() override {
        Monitor m;
        m.description = u"Headless display (1920 x 1080)";
        m.name = u"HEADLESS-1";
        m.area = {0, 0, kMonitorWidth, kMonitorHeight};
        m.refreshRate = kMonitorRefresh;
        m.modes = MonitorModes(kMonitorWidth, kMonitorHeight, kMonitorRefresh);
        return {m};
    }
    bool EnterFullScreen(size_t monitor) override {
        // Index 0 is the only monitor. Success changes nothing but the flag, which MovePointer
        // reads to choose its coordinate mapping.
        if (monitor != 0 || !p_.window_open_) return false;
        p_.full_screen_ = true;
        return true;
    }
    void LeaveFullScreen() override { p_.full_screen_ = false; }
    bool IsFullScreen() const override { return p_.full_screen_; }

private:
    HeadlessPlatform& p_;
};

class HeadlessPlatform::DialogsImpl : public Dialogs {
public:
    explicit DialogsImpl(HeadlessPlatform& p) : p_(p) {}
    Answer MessageBox(Owner, const MessageBoxParams& box) override { return p_.ShowMessageBox(box, false); }
    int RunDialog(Owner, const DialogTemplate& dialog, DialogController& controller) override {
        return p_.RunDialogModal(dialog, controller);
    }

private:
    HeadlessPlatform& p_;
};

class HeadlessPlatform::AudioImpl : public AudioDevice {
public:
    AudioImpl(HeadlessPlatform& p, int rate, MixCallback callback)
        : p_(p), rate_(rate), callback_(std::move(callback)), opened_us_(p.elapsed_us_) {
        // A WAV file that cannot be opened is only reported; the device still opens and its
        // callback still runs.
        if (!p_.wav_path_.empty() && !wav_.Open(p_.wav_path_, rate))
            std::fprintf(stderr, "headless: cannot write %s\n", p_.wav_path_.c_str());
        p_.audio_devices_.push_back(this);
    }
    // The device takes itself off the platform's list, so PullAudio no longer finds it. The caller
    // owns the device and must destroy it before the platform, whose list is used here.
    ~AudioImpl() override {
        auto& list = p_.audio_devices_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    int rate() const override { return rate_; }

    bool RunOnClock(uint32_t period_us, std::function<void()> task) override {
        // A period of 0 stops the task. Otherwise the first run is due one full period from now,
        // not at once, because the base is the present moment and the run count starts again at 0.
        task_ = period_us ? std::move(task) : nullptr;
        period_us_ = period_us;
        task_base_us_ = p_.elapsed_us_ - opened_us_;
        task_runs_ = 0;
        return true;
    }

    // Mixes what the time since the device opened has made due. A periodic
    // task runs once the samples before its moment are mixed, so the mix
    // and the task interleave the same way in every run.
    void Pull() {
        // Times here count from the opening of the device. Example at 48000 Hz with a 10000 us
        // task and 25000 us elapsed: 1200 frames are due; 480 are mixed, the task runs, 480 more
        // are mixed, it runs again, and the last 240 follow. The third run, at 30000 us, waits for
        // a later Pull.
        const uint64_t now_us = p_.elapsed_us_ - opened_us_;
        const uint64_t due = FrameAt(now_us);
        for (;;) {
            uint64_t until = due;
            if (task_) {
                // Worked out from the run count rather than added up, so rounding to whole frames
                // never shifts later runs.
                uint64_t at_us = task_base_us_ + (task_runs_ + 1) * uint64_t{period_us_};
                if (at_us <= now_us) {
                    uint64_t at = FrameAt(at_us);
                    if (at <= pulled_) {
                        // Counted before the call: if the task sets a new period through
                        // RunOnClock, the count that it resets to 0 must not be raised afterwards.
                        // The loop then starts over and reads the task and period afresh.
                        ++task_runs_;
                        std::function<void()> task = task_;  // the task may stop itself
                        task();
                        continue;
                    }
                    until = std::min(until, at);
                }
            }
            if (pulled_ >= until) break;
            // The buffer holds 1024 stereo frames, so a longer stretch is mixed in several
            // callbacks.
            size_t n = static_cast<size_t>(std::min<uint64_t>(until - pulled_, kChunkFrames));
            // Cleared each time, so whatever the callback leaves unwritten is silence and not the
            // previous chunk.
            std::fill(buffer_, buffer_ + n * 2, int16_t{0});
            callback_(buffer_, n);
            wav_.Write(buffer_, n);
            pulled_ += n;
        }
    }

private:
    static constexpr size_t kChunkFrames = 1024;
    HeadlessPlatform& p_;
    int rate_;
    MixCallback callback_;
    uint64_t opened_us_;
    // Converts the total time and not single steps, so the fraction cut off does not build up. At
    // 44100 Hz, 16667 us give 735 frames and 33334 us give 1470.
    uint64_t FrameAt(uint64_t us) const { return us * static_cast<uint64_t>(rate_) / 1000000u; }

    uint64_t pulled_ = 0;
    std::function<void()> task_;
    uint32_t period_us_ = 0;
    uint64_t task_base_us_ = 0;
    uint64_t task_runs_ = 0;
    int16_t buffer_[kChunkFrames * 2];
    WavWriter wav_;
};

// --- the platform ---

HeadlessPlatform::HeadlessPlatform(uint32_t clock_start_ms)
    : clock_start_ms_(clock_start_ms),
      image_(kFrameWidth, kFrameHeight),
      clock_(std::make_unique<ClockImpl>(*this)),
      window_(std::make_unique<WindowImpl>(*this)),
      display_(std::make_unique<DisplayImpl>(*this)),
      dialogs_(std::make_unique<DialogsImpl>(*this)) {
    // A constant that Tick() does not advance, so output that depends on the date repeats from run
    // to run.
    local_time_ = {2009, 4, 3, 1, 12, 34, 56, 789};
}

// Defined here because the unique_ptr members need the complete part classes, which exist only in
// this source.
HeadlessPlatform::~HeadlessPlatform() = default;

// An unset or empty variable counts as not given; a malformed one throws before the program
// starts. The script is loaded last, since LoadScript runs the lines already due at once, on a
// platform that must be set up by then.
std::unique_ptr<HeadlessPlatform> HeadlessPlatform::FromEnvironment() {
    uint32_t start = 0;
    if (const char* s = std::getenv("NESU_CLOCK_START"); s && *s) {
        char* end = nullptr;
        // Base 0 takes the prefix into account: 0x10 is 16 and 010 is 8.
        unsigned long long v = std::strtoull(s, &end, 0);
        if (*end != 0 || v > 0xFFFFFFFFull || *s == '-')
            throw MakeException(u"platform/headless", __LINE__, kExceptionError,
                                u"NESU_CLOCK_START must be a number of milliseconds below 2^32: %hs", s);
        start = static_cast<uint32_t>(v);
    }
    uint64_t limit = 0;
    if (const char* s = std::getenv("NESU_FRAME_LIMIT"); s && *s) {
        char* end = nullptr;
        unsigned long long v = std::strtoull(s, &end, 0);
        // strtoull reads "-5" as 2^64 - 5 without complaint, hence the separate test for a leading
        // minus. Zero is refused because Tick() takes a limit of 0 to mean none.
        if (*end != 0 || v == 0 || *s == '-')
            throw MakeException(u"platform/headless", __LINE__, kExceptionError,
                                u"NESU_FRAME_LIMIT must be a number of frames above 0: %hs", s);
        limit = v;
    }
    auto p = std::make_unique<HeadlessPlatform>(start);
    p->SetFrameLimit(limit);
    // Relative paths count from the folder the program starts in, which it
    // leaves for its own before it opens the sound output.
    if (const char* wav = std::getenv("NESU_AUDIO_WAV"); wav && *wav) p->SetWavOutput(AbsolutePath(wav));
    if (const char* script = std::getenv("NESU_SCRIPT"); script && *script) {
        ScriptParseResult r = ReadScriptFile(AbsolutePath(script));
        if (!r.ok) {
            std::u16string message = Utf8ToUtf16(r.error);
            throw MakeException(u"platform/headless", __LINE__, kExceptionError, u"NESU_SCRIPT: %s", message);
        }
        p->LoadScript(std::move(r.entries));
        // Makes EndScriptAfterGrace tell the program to quit once this many frames have passed
        // since the last line ran.
        p->SetScriptEndGrace(kScriptEndGraceFrames);
    }
    return p;
}

Clock& HeadlessPlatform::clock() { return *clock_; }
Window& HeadlessPlatform::window() { return *window_; }
Display& HeadlessPlatform::display() { return *display_; }
Dialogs& HeadlessPlatform::dialogs() { return *dialogs_; }

std::unique_ptr<AudioDevice> HeadlessPlatform::OpenAudio(int rate, MixCallback callback) {
    if (rate <= 0 || !callback) return nullptr;
    return std::make_unique<AudioImpl>(*this, rate, std::move(callback));
}

uint32_t HeadlessPlatform::Milliseconds() const {
    // Wraps at 2^32 like a real millisecond counter: a start of 4294967290 reads 4 after 10 ms. A
    // high start value lets a run cross that point early.
    return static_cast<uint32_t>(clock_start_ms_ + elapsed_us_ / 1000u);
}

// The order matters: the kPaced hook still sees the old frame number, audio is mixed up to the new
// time before script input of the new frame is applied, and the kStarted hook comes after both.
// Events pushed by the script are waiting when the program returns from its pacing call.
void HeadlessPlatform::Tick() {
    if (frame_hook_) frame_hook_(FramePoint::kPaced, frame_);
    elapsed_us_ += kFramePeriodMicros;
    ++frame_;
    // StopRun's exception should end the program. If it goes on ticking instead, the process is
    // ended here after the grace frames, without running destructors.
    if (stopped_ && frame_ >= stopped_at_ + kStopGraceFrames) {
        std::fprintf(stderr, "headless: the stopped run did not end within %llu frames: exit code %d\n",
                     static_cast<unsigned long long>(kStopGraceFrames), kHungExitCode);
        std::fflush(stderr);
        std::_Exit(kHungExitCode);
    }
    // With a limit of 100, the Tick that reaches frame 100 throws before that frame's audio,
    // script lines and kStarted hook. The stopped_ test keeps later Ticks, made while the program
    // shuts down, from throwing again.
    if (frame_limit_ && frame_ >= frame_limit_ && !stopped_)
        StopRun("the run reached its frame limit of " + std::to_string(frame_limit_) + " frames");
    PullAudio();
    RunDueScript();
    EndScriptAfterGrace();
    if (frame_hook_) frame_hook_(FramePoint::kStarted, frame_);
}

void HeadlessPlatform::PullAudio() {
    // A callback may close its own device; work on a copy of the list.
    std::vector<AudioImpl*> devices = audio_devices_;
    for (AudioImpl* d : devices) {
        // A callback may also have closed a device further down the copy; its pointer is looked up
        // in the live list before it is used. Devices opened meanwhile wait for the next Tick.
        if (std::find(audio_devices_.begin(), audio_devices_.end(), d) != audio_devices_.end()) d->Pull();
    }
}

// Adds to the lines still waiting and leaves those already run alone. If all waiting lines name a
// frame they are sorted, and lines for the same frame keep their order. Lines that are already due
// run before this returns.
void HeadlessPlatform::LoadScript(std::vector<ScriptEntry> entries) {
    script_.insert(script_.end(), std::make_move_iterator(entries.begin()), std::make_move_iterator(entries.end()));
    auto waiting = script_.begin() + static_cast<ptrdiff_t>(script_next_);
    // Lines that wait for something else than a frame number keep their
    // place after the lines before them.
    if (std::all_of(waiting, script_.end(), [](const ScriptEntry& e) { return e.wait == ScriptWait::kFrame; }))
        std::stable_sort(waiting, script_.end(),
                         [](const ScriptEntry& a, const ScriptEntry& b) { return a.frame < b.frame; });
    // New lines earn a new grace period, even if the program was already told to quit after the
    // earlier ones.
    end_quit_sent_ = false;
    RunDueScript();
}

bool HeadlessPlatform::Due(const ScriptEntry& e) const {
    switch (e.wait) {
        // Here the number is an absolute frame, so a line for a past frame is due at once. For
        // kFramesAfter it is a distance: after a line that ran at frame 100, a wait of 20 ends at
        // frame 120.
        case ScriptWait::kFrame: return e.frame <= frame_;
        case ScriptWait::kFramesAfter: return frame_ - last_line_frame_ >= e.frame;
        case ScriptWait::kMessageBox: return box_opening_;
        // Only a dialog opened after the previous line ran will do. If two had been opened by
        // then, the innermost must be the third or later; one that was already open does not
        // count.
        case ScriptWait::kDialog: return !open_dialogs_.empty() && open_dialogs_.back()->serial_ > last_line_dialogs_;
        case ScriptWait::kPixel: return pixel_turned_ && ShowsPixel(e);
    }
    return false;
}

bool HeadlessPlatform::ShowsPixel(const ScriptEntry& e) const {
    // The bounds come first, so a point outside the image never matches and is never read.
    return e.pixelX < image_.width() && e.pixelY < image_.height() &&
           image_.PixelAt(e.pixelX, e.pixelY) == e.pixelColor;
}

void HeadlessPlatform::RunDueScript() {
    // Lines run strictly in order: the first one that is not due holds back all those behind it.
    while (script_next_ < script_.size()) {
        const ScriptEntry& next = script_[script_next_];
        // A pixel line waits for its colour to come: another colour first.
        if (next.wait == ScriptWait::kPixel && !ShowsPixel(next)) pixel_turned_ = true;
        if (!Due(next)) break;
        // Take the line first: whatever Apply does, it runs once.
        ScriptEntry e = script_[script_next_++];
        // Recorded before Apply, because Apply can reach a mark hook that loads further lines and
        // so enters this loop again. Those lines must already measure their waits from this one.
        last_line_frame_ = frame_;
        last_line_dialogs_ = dialogs_opened_;
        pixel_turned_ = false;
        Apply(e);
    }
}

void HeadlessPlatform::EndScriptAfterGrace() {
    // A grace of 0 turns this off. With a grace of 60 and a last line at frame 200, the quit event
    // is pushed at frame 260, once.
    if (!script_end_grace_ || end_quit_sent_ || script_next_ < script_.size()) return;
    if (frame_ - last_line_frame_ < script_end_grace_) return;
    end_quit_sent_ = true;
    std::fprintf(stderr, "headless: the script ended at frame %llu: the program is told to quit\n",
                 static_cast<unsigned long long>(last_line_frame_));
    if (!answers_.empty() || !dialog_steps_.empty())
        std::fprintf(stderr, "headless: %zu answer(s) and %zu dialog step(s) were never taken\n", answers_.size(),
                     dialog_steps_.size());
    events_.Push(Event::Simple(EventType::kQuit));
}

std::string HeadlessPlatform::ScriptPosition() const {
    if (script_next_ < script_.size()) {
        const ScriptEntry& e = script_[script_next_];
        return "the script waits at line " + std::to_string(e.line) + " for " + DescribeWait(e);
    }
    if (script_.empty()) return "there is no script";
    return "the script ended at frame " + std::to_string(last_line_frame_);
}

void HeadlessPlatform::StopRun(const std::string& reason) {
    // Set before the throw, so that Tick() starts counting the grace frames and does not raise the
    // frame limit again.
    stopped_ = true;
    stopped_at_ = frame_;
    std::string message = "headless: " + reason + " (frame " + std::to_string(frame_) + "; " + ScriptPosition() + ")";
    std::fprintf(stderr, "%s\n", message.c_str());
    std::u16string text = Utf8ToUtf16(message);
    throw MakeException(u"platform/headless", __LINE__, kExceptionError, u"%s", text);
}

void HeadlessPlatform::Mark(const ScriptEntry& e) {
    ScriptMark m{e.mark, frame_, e.line};
    std::fprintf(stderr, "headless: mark %s at frame %llu\n", m.name.c_str(), static_cast<unsigned long long>(m.frame));
    marks_.push_back(m);
    if (mark_hook_) mark_hook_(marks_.back());
}

// What a and b hold depends on the action: a scan code, a point, a button, wheel steps or a
// command id. A screenshot that fails is reported and the run goes on.
void HeadlessPlatform::Apply(const ScriptEntry& e) {
    switch (e.action) {
        case ScriptAction::kKeyDown: KeyDown(static_cast<uint8_t>(e.a)); break;
        case ScriptAction::kKeyUp: KeyUp(static_cast<uint8_t>(e.a)); break;
        case ScriptAction::kMove: MovePointer(e.a, e.b); break;
        case ScriptAction::kButtonDown: Button(e.a, true); break;
        case ScriptAction::kButtonUp: Button(e.a, false); break;
        case ScriptAction::kLeave: LeavePointer(); break;
        case ScriptAction::kWheel: Wheel(e.a); break;
        case ScriptAction::kChar: Type(e.text); break;
        case ScriptAction::kCommand: Command(e.a); break;
        case ScriptAction::kClose: RequestClose(); break;
        case ScriptAction::kDeactivate: SetActive(false); break;
        case ScriptAction::kActivate: SetActive(true); break;
        case ScriptAction::kAnswer: PushAnswer(e.answer); break;
        case ScriptAction::kDialog: PushDialogStep(e.step); break;
        case ScriptAction::kScreenshot:
            if (!WriteScreenshot(e.path))
                std::fprintf(stderr, "headless: line %d: cannot write %s\n", e.line, e.path.c_str());
            break;
        case ScriptAction::kMark: Mark(e); break;
        case ScriptAction::kQuit: Quit(); break;
    }
}

void HeadlessPlatform::KeyDown(uint8_t scan_code) {
    static const std::vector<Accelerator> kNone;
    // A result of 0 means that no accelerator matched. The command goes straight to the queue,
    // without the check for greyed items that Command() makes. Accelerators work only while the
    // window is open.
    if (int command = input_.PressKey(scan_code, window_open_ ? accelerators_ : kNone))
        events_.Push(Event::Command(command));
}

void HeadlessPlatform::KeyUp(uint8_t scan_code) { input_.KeyUp(scan_code); }

// Takes frame pixels, which may lie outside the frame. In full screen they are mapped to the
// monitor: with a left edge of 240 and a scale of 4, x = -60 lands on monitor column 0, on the
// window but not over the frame, while x = -61 is off it.
void HeadlessPlatform::MovePointer(int x, int y) {
    bool over = x >= 0 && y >= 0 && x < kFrameWidth && y < kFrameHeight;
    static_assert(kFrameWidth > 0);
    FrameFit fit = full_screen_ ? FitFrame(kMonitorWidth, kMonitorHeight, kFrameWidth, kFrameHeight) : FrameFit{};
    if (!full_screen_) {
        fit.width = kFrameWidth;
        fit.height = kFrameHeight;
    }
    // In a window, a point off the frame is off the window: the pointer
    // has left it. In full screen the window covers the whole monitor.
    double mx = fit.left + x * fit.scale;
    double my = fit.top + y * fit.scale;
    bool on_window = full_screen_ ? (mx >= 0 && my >= 0 && mx < kMonitorWidth && my < kMonitorHeight) : over;
    if (!on_window) {
        LeavePointer();
        return;
    }
    // The first move after the pointer left has no distance, so coming back at another place does
    // not look like a jump.
    int dx = pointer_known_ ? x - last_x_ : 0;
    int dy = pointer_known_ ? y - last_y_ : 0;
    last_x_ = x;
    last_y_ = y;
    pointer_known_ = true;
    bool at_top = full_screen_ && my < 2.0;
    input_.PointerAt(x, y, over, dx, dy);
    events_.Push(Event::PointerMove(x, y, over, at_top));
}

void HeadlessPlatform::LeavePointer() {
    input_.PointerLeft();
    pointer_known_ = false;
    events_.Push(Event::Simple(EventType::kPointerLeave));
}

void HeadlessPlatform::Button(int button, bool down) { input_.Button(button, down); }

void HeadlessPlatform::Wheel(int steps) { input_.Wheel(steps * kWheelStep); }

void HeadlessPlatform::Type(std::u16string_view text) {
    // One event per UTF-16 unit: a character outside the basic plane arrives as two.
    for (char16_t c : text) events_.Push(Event::Char(c));
}

void HeadlessPlatform::Command(int id) {
    // Ids that the menu does not know, or that come without a menu, pass through; only an item
    // found and disabled is refused.
    if (const MenuEntry* item = menu_ ? menu_->Find(id) : nullptr; item && !item->enabled) {
        // A player cannot choose a greyed item.
        std::fprintf(stderr, "headless: command %d ignored: its menu item \"%s\" is greyed\n", id,
                     LogText(StripMnemonic(item->label)).c_str());
        return;
    }
    events_.Push(Event::Command(id));
}

void HeadlessPlatform::RequestClose() { events_.Push(Event::Simple(EventType::kClose)); }

void HeadlessPlatform::SetActive(bool active) {
    // Repeating the present state sends no second event and leaves the input state alone.
    if (active == active_) return;
    active_ = active;
    input_.SetFocus(active);
    events_.Push(Event::Simple(active ? EventType::kActivate : EventType::kDeactivate));
}

void HeadlessPlatform::Quit() { events_.Push(Event::Simple(EventType::kQuit)); }

void HeadlessPlatform::PushDialogStep(const DialogStep& step) {
    // The step is captured by value, since it runs only when RunDialogModal takes it, long after
    // the script line is gone.
    dialog_steps_.push_back([step](HeadlessDialog& d) {
        if (step.kind == DialogStepKind::kShow) {
            for (const std::string& line : d.Describe(step.id))
                std::fprintf(stderr, "headless: dialog \"%s\": %s\n", LogText(d.title()).c_str(), line.c_str());
        }
        if (!d.Step(step))
            std::fprintf(stderr, "headless: dialog \"%s\": a step on control %d did nothing\n",
                         LogText(d.title()).c_str(), step.id);
    });
}

bool HeadlessPlatform::PollEvent(Event& out) { return events_.Pop(out); }

// Ticks instead of blocking until an event turns up. If the next line waits for frame 500 and it
// is now 480, it takes 20 Ticks. Only the next line needs looking at, because later ones cannot
// run before it.
void HeadlessPlatform::WaitEvent() {
    while (events_.empty()) {
        if (pendingScriptLines() == 0) {
            // Nothing can come any more: the run ends.
            events_.Push(Event::Simple(EventType::kQuit));
            return;
        }
        ScriptWait next = script_[script_next_].wait;
        // The program is stuck in this very call, so such a wait could never end; stopping with a
        // message beats ticking for ever.
        if (next == ScriptWait::kMessageBox || next == ScriptWait::kDialog)
            StopRun("the program waits in the background, where no message box or dialog can open");
        if (next == ScriptWait::kPixel)
            StopRun("the program waits in the background, where the window does not change");
        Tick();
    }
}

bool HeadlessPlatform::WriteScreenshot(const std::string& path) const {
    return WritePng(path, image_.width(), image_.height(), image_.pixels().data(),
                    static_cast<size_t>(image_.width()) * 4);
}

Answer HeadlessPlatform::ShowMessageBox(const MessageBoxParams& box, bool owned_by_dialog) {
    input_.ClearAll();
    // The lines waiting for a box run now, while it is open.
    box_opening_ = true;
    // Lowers the flag even when a script line throws, so that no later line takes a box to be
    // open.
    struct Closing {
        bool& flag;
        ~Closing() { flag = false; }
    } closing{box_opening_};
    // Answers queued by these lines are there in time for this same box.
    RunDueScript();
    box_opening_ = false;
    Answer answer = DefaultAnswer(box);
    if (answers_.empty()) {
        const MessageBoxRecord* last = message_boxes_.empty() ? nullptr : &message_boxes_.back();
        // Simulated time stands still while boxes are shown, so the same text and caption in the
        // same frame means that the program keeps asking. Another box or a later frame starts the
        // count at 1 again, and a queued answer resets it to 0.
        const bool again = last != nullptr && last->frame == frame_ && last->box.text == box.text &&
                           last->box.caption == box.caption;
        unanswered_repeats_ = again ? unanswered_repeats_ + 1 : 1;
        if (unanswered_repeats_ >= kUnansweredBoxLimit) {
            std::fprintf(stderr, "headless: the message box \"%s\" came back %d times without an answer: exit code %d\n",
                         LogText(box.caption).c_str(), unanswered_repeats_, kHungExitCode);
            std::fflush(stderr);
            std::_Exit(kHungExitCode);
        }
    } else {
        unanswered_repeats_ = 0;
    }
    if (!answers_.empty()) {
        Answer wanted = answers_.front();
        // The answer is used up even if the box has no such button, so it does not carry over to
        // the next box.
        answers_.pop_front();
        std::vector<Answer> buttons = ButtonsOf(box.buttons);
        if (std::find(buttons.begin(), buttons.end(), wanted) != buttons.end()) {
            answer = wanted;
        } else {
            std::fprintf(stderr, "headless: the box has no button \"%s\"; it takes its default\n",
                         std::string(AnswerName(wanted)).c_str());
        }
    }
    // The next call compares its box with this record to detect repeats.
    message_boxes_.push_back({box, owned_by_dialog, answer, frame_});
    std::fprintf(stderr, "headless: message box \"%s\": %s -> %s\n", LogText(box.caption).c_str(),
                 LogText(box.text).c_str(), std::string(AnswerName(answer)).c_str());
    return answer;
}

int HeadlessPlatform::RunDialogModal(const DialogTemplate& desc, DialogController& controller) {
    input_.ClearAll();
    HeadlessDialog d(*this, desc, controller);
    // Serials rise by one per dialog, which lets Due() tell a new dialog from one that was already
    // open.
    d.serial_ = ++dialogs_opened_;
    open_dialogs_.push_back(&d);
    struct Pop {
        std::vector<HeadlessDialog*>& list;
        // Also runs when a step or a script line throws, so the list never keeps a pointer to the
        // destroyed dialog.
        ~Pop() { list.pop_back(); }
    } pop{open_dialogs_};

    d.RunInit();
    // The lines waiting for a dialog run now that it is set up.
    if (d.open_) RunDueScript();
    while (d.open_) {
        if (!dialog_steps_.empty()) {
            // Taken off the queue before it runs: a step may open another dialog, whose own loop
            // takes its steps from the same queue. No Tick happens in this loop, so steps take no
            // simulated time.
            auto step = std::move(dialog_steps_.front());
            dialog_steps_.pop_front();
            step(d);
            continue;
        }
        std::fprintf(stderr, "headless: dialog \"%s\" has no step left: closed\n", LogText(d.title()).c_str());
        // With the steps used up, the dialog gets the chance to close the ordinary way. If it
        // stays open it is ended with -1, since nothing else would come to end the loop.
        d.CloseBox();
        if (d.open_) {
            std::fprintf(stderr, "headless: dialog \"%s\" stays open when closed: ended with -1\n",
                         LogText(d.title()).c_str());
            d.End(-1);
        }
    }
    input_.ClearAll();
    // An exception kept in the dialog goes on to the caller from here, after the input state has
    // been cleared, in place of a result.
    if (d.error_) std::rethrow_exception(d.error_);
    return d.result_;
}

}  // namespace nesu::platform
