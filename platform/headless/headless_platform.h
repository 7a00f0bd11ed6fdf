// The headless backend: the whole platform without a window, for tests and
// for deterministic scripted runs.
//
// Time is virtual: the clock starts at a chosen millisecond value (for
// wrap-around runs) and advances by exactly one frame period at every
// frame-pacer call, which is also when the script's lines for the new
// frame take effect and audio devices are pulled. A device's periodic task
// (AudioDevice::RunOnClock) runs inside that pull at its own moments of the
// virtual clock, each after the samples due before it. Local time is a fixed
// value (2009-04-01, a Wednesday, 12:34:56.789) unless a test sets another.
//
// The window keeps what was presented in a RecordingPresenter, which can be
// written to a PNG file at any time. There is one monitor, 1920 x 1080 at
// 60 Hz, with the standard modes; full screen only changes the state and
// the pointer mapping. Message boxes take their answers from a queue (the
// script's "answer" lines, or PushAnswer) or their default button, and are
// all recorded and printed to standard error. Dialogs are held in memory
// (HeadlessDialog) and driven by the queued steps of the script, or by
// handlers a test queues; dialog units become pixels at 3/2.
//
// The test drives the run through the same actions as the script (key and
// pointer actions, commands, close, activation, answers, dialog steps) and
// reads back the window image, the message-box log, the menu, the marks
// reached and the state of input, display and audio.
//
// Every run ends. With a script end grace set (FromEnvironment sets it when
// NESU_SCRIPT names a script), the program is told to quit (a kQuit event,
// which the program takes as a confirmed close) once the script has run its
// last line and the grace has passed, also while it is active. With a frame
// limit set (NESU_FRAME_LIMIT), a run that reaches it is stopped as hung: the
// pacer throws the engine's error exception (type 0) naming the limit and
// where the script stands, so the program shuts down in order and reports
// it. A stopped run that still paces kStopGraceFrames more frames is ended
// at once with exit code kHungExitCode. A line that waits for a message box
// or a dialog while the application is in the background (where none can
// open), or for a colour of the window (which does not change there), stops
// the run the same way. A box that keeps coming back without an answer, in
// one frame (a Retry answered by default while its failure lasts), ends the
// process after kUnansweredBoxLimit showings with exit code kHungExitCode.
#pragma once

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/headless/script.h"
#include "platform/platform.h"
#include "platform/presenter.h"

namespace nesu::platform {

class HeadlessPlatform;

// A message-box or dialog text on one line of the log (UTF-8, line breaks
// as "\n").
std::string LogText(std::u16string_view text);

// A dialog of the headless backend: the controls of its template held in
// memory. The driving calls act as a user would, and notify the controller
// as the gtk backend would; each returns false, doing nothing, when the
// control is missing, removed, disabled or of the wrong kind, or when the
// dialog has already ended.
class HeadlessDialog : public Dialog {
public:
    HeadlessDialog(HeadlessPlatform& platform, const DialogTemplate& desc, DialogController& controller);

    // --- driving ---
    bool Click(int id);
    bool PressEnter();
    bool PressEscape();
    bool CloseBox();
    bool Type(int id, std::u16string_view text);
    bool SelectLine(int id, int index);
    bool DoubleClickLine(int id, int index);
    bool Track(int id, TrackMove move, int thumb = 0);
    bool FocusControl(int id);
    bool Step(const DialogStep& step);

    // --- observing ---
    bool open() const { return open_; }
    int result() const { return result_; }
    const std::u16string& title() const { return title_; }
    const DialogTemplate& dialogTemplate() const { return template_; }
    // The image given to a picture control, or null.
    const Image24* Picture(int id) const;
    // The most characters typing may enter (0: no limit).
    int TextLimit(int id) const;
    // What the control shows, as the script's "show" step prints it (see
    // script.h): its text, then each line of a list; none when the control
    // is missing or removed.
    std::vector<std::string> Describe(int id) const;

    // --- Dialog ---
    void End(int result) override;
    void SetTitle(std::u16string_view title) override { title_ = title; }
    void SetText(int id, std::u16string_view text) override;
    std::u16string GetText(int id) const override;
    void Enable(int id, bool enabled) override;
    bool IsEnabled(int id) const override;
    void Remove(int id) override;
    bool Exists(int id) const override;
    void Focus(int id) override;
    int FocusedControl() const override { return focus_; }
    void SetChecked(int id, bool checked) override;
    bool IsChecked(int id) const override;
    void SetTrackRange(int id, int minimum, int maximum) override;
    void SetTrackPage(int id, int page) override;
    void SetTrackPosition(int id, int position) override;
    int TrackPosition(int id) const override;
    int AddItem(int id, std::u16string_view text) override;
    void ClearItems(int id) override;
    int ItemCount(int id) const override;
    std::u16string ItemText(int id, int index) const override;
    void Select(int id, int index) override;
    int Selection(int id) const override;
    int SelectByPrefix(int id, std::u16string_view prefix) override;
    void SetTextLimit(int id, int characters) override;
    SIZE ControlSize(int id) const override;
    void SetPicture(int id, const Image24& image) override;
    Answer MessageBox(const MessageBoxParams& box) override;
    int RunDialog(const DialogTemplate& dialog, DialogController& controller) override;

private:
    friend class HeadlessPlatform;
    struct Control {
        ControlTemplate def;
        std::u16string text;
        bool enabled = true;
        bool removed = false;
        bool checked = false;
        int group = -1;  // radio group
        int minimum = 0, maximum = 100, page = 1, position = 0;
        std::vector<std::u16string> items;
        int selection = -1;
        int limit = 0;
        Image24 picture;
        bool hasPicture = false;
    };
    Control* Find(int id);
    const Control* Find(int id) const;
    // A control the user can reach: there, not removed, enabled, of `kind`.
    Control* Usable(int id, std::initializer_list<ControlKind> kinds);
    // Runs a controller call at the toolkit boundary: an exception ends the
    // dialog and is kept for the modal call to throw again.
    template <class F>
    void Guard(F&& call);
    void Command(int id);
    void RunInit();

    HeadlessPlatform& platform_;
    DialogTemplate template_;
    DialogController& controller_;
    std::u16string title_;
    std::vector<Control> controls_;
    int focus_ = -1;
    bool open_ = true;
    int result_ = -1;
    uint64_t serial_ = 0;  // the platform's count of dialogs opened, this one included
    std::exception_ptr error_;
};

struct MessageBoxRecord {
    MessageBoxParams box;
    bool ownedByDialog = false;
    Answer answer = Answer::kOk;
    uint64_t frame = 0;
};

// A mark the script reached.
struct ScriptMark {
    std::string name;
    uint64_t frame = 0;
    int line = 0;  // in the script
};

class HeadlessPlatform : public Platform {
public:
    // Frames between the script's last line and the quit it leads to.
    static constexpr uint64_t kScriptEndGraceFrames = 10;
    // Frames a stopped run may still pace to shut down before it is ended.
    static constexpr uint64_t kStopGraceFrames = 600;
    static constexpr int kHungExitCode = 124;
    // Showings of one box in one frame, each without a scripted answer,
    // after which the run counts as hung.
    static constexpr int kUnansweredBoxLimit = 1000;

    // Where the frame hook is called: kPaced when the program calls the
    // pacer (its work for the frame is done), kStarted when the pacer
    // returns (clock, audio and script have moved on to the next frame).
    // The time between the two is the platform's own: the audio pull and
    // the script's lines.
    enum class FramePoint : uint8_t { kPaced, kStarted };
    using FrameHook = std::function<void(FramePoint point, uint64_t frame)>;

    explicit HeadlessPlatform(uint32_t clock_start_ms = 0);
    ~HeadlessPlatform() override;
    // As the environment says: NESU_SCRIPT (the script file; also sets the
    // script end grace), NESU_CLOCK_START (the clock's start in
    // milliseconds), NESU_AUDIO_WAV (a WAV file for the mixed sound),
    // NESU_FRAME_LIMIT (the frame limit). A script or number that cannot be
    // read throws the engine's error exception.
    static std::unique_ptr<HeadlessPlatform> FromEnvironment();

    // --- Platform ---
    std::string_view name() const override { return "headless"; }
    Clock& clock() override;
    Window& window() override;
    InputDevices& input() override { return input_; }
    Display& display() override;
    Dialogs& dialogs() override;
    std::unique_ptr<AudioDevice> OpenAudio(int rate, MixCallback callback) override;

    // --- driving ---
    // Adds script lines; lines whose moment has come run at once. While
    // every waiting line has a frame number, the new ones are merged in by
    // frame; otherwise they follow the waiting ones.
    void LoadScript(std::vector<ScriptEntry> entries);
    // Carries out one action now.
    void Apply(const ScriptEntry& entry);
    // Advances the virtual clock by one frame period (what the pacer does).
    void Tick();
    // Called twice at every pacer call (see FramePoint); null for none.
    void SetFrameHook(FrameHook hook) { frame_hook_ = std::move(hook); }
    // Called when the script reaches a mark; null for none.
    void SetMarkHook(std::function<void(const ScriptMark&)> hook) { mark_hook_ = std::move(hook); }
    // Frames after the script's last line until the program is told to
    // quit; 0 (the default) never tells it.
    void SetScriptEndGrace(uint64_t frames) { script_end_grace_ = frames; }
    // The number of paced frames at which the run is stopped; 0: no limit.
    void SetFrameLimit(uint64_t frames) { frame_limit_ = frames; }
    void KeyDown(uint8_t scan_code);
    void KeyUp(uint8_t scan_code);
    void MovePointer(int x, int y);
    void LeavePointer();
    void Button(int button, bool down);
    void Wheel(int steps);
    void Type(std::u16string_view text);
    // A menu command, as when the user chooses the item; ignored (with a
    // line on standard error) when the menu has the item and it is greyed.
    void Command(int id);
    void RequestClose();
    void SetActive(bool active);
    void Quit();
    void PushAnswer(Answer answer) { answers_.push_back(answer); }
    void PushDialogStep(const DialogStep& step);
    // A handler that drives the next dialog step with any calls it likes.
    void PushDialogHandler(std::function<void(HeadlessDialog&)> handler) { dialog_steps_.push_back(std::move(handler)); }
    void SetLocalTime(const LocalDateTime& t) { local_time_ = t; }
    // Writes every audio device's mixed stream to this WAV file (set it
    // before OpenAudio).
    void SetWavOutput(std::string path) { wav_path_ = std::move(path); }

    // --- observing ---
    uint64_t frame() const { return frame_; }
    uint64_t elapsedMicros() const { return elapsed_us_; }
    bool active() const { return active_; }
    const RecordingPresenter& image() const { return image_; }
    bool WriteScreenshot(const std::string& path) const;
    const std::vector<MessageBoxRecord>& messageBoxes() const { return message_boxes_; }
    Menu* menu() const { return menu_; }
    bool menuAttached() const { return menu_attached_; }
    const std::vector<Accelerator>& accelerators() const { return accelerators_; }
    bool windowOpen() const { return window_open_; }
    const std::u16string& windowTitle() const { return title_; }
    bool fullScreen() const { return full_screen_; }
    size_t pendingScriptLines() const { return script_.size() - script_next_; }
    // The marks reached, in order.
    const std::vector<ScriptMark>& marks() const { return marks_; }
    // Whether the run was stopped (frame limit, or a wait that cannot end).
    bool stopped() const { return stopped_; }
    // The dialogs open now, outermost first.
    const std::vector<HeadlessDialog*>& openDialogs() const { return open_dialogs_; }

private:
    friend class HeadlessDialog;
    class ClockImpl;
    class WindowImpl;
    class DisplayImpl;
    class DialogsImpl;
    class AudioImpl;

    Answer ShowMessageBox(const MessageBoxParams& box, bool owned_by_dialog);
    int RunDialogModal(const DialogTemplate& dialog, DialogController& controller);
    void RunDueScript();
    bool Due(const ScriptEntry& e) const;
    // Whether the window shows a pixel line's colour at its point now.
    bool ShowsPixel(const ScriptEntry& e) const;
    void EndScriptAfterGrace();
    void Mark(const ScriptEntry& e);
    // Where the script stands, for messages.
    std::string ScriptPosition() const;
    [[noreturn]] void StopRun(const std::string& reason);
    bool PollEvent(Event& out);
    void WaitEvent();
    void PullAudio();
    uint32_t Milliseconds() const;

    uint32_t clock_start_ms_;
    uint64_t elapsed_us_ = 0;
    uint64_t frame_ = 0;
    LocalDateTime local_time_;

    InputDevices input_;
    EventQueue events_;
    RecordingPresenter image_;
    bool window_open_ = false;
    std::u16string title_;
    Menu* menu_ = nullptr;
    bool menu_attached_ = false;
    std::vector<Accelerator> accelerators_;
    bool active_ = true;
    bool full_screen_ = false;
    bool pointer_known_ = false;  // over the window, at last_x_, last_y_
    int last_x_ = 0;
    int last_y_ = 0;

    std::vector<ScriptEntry> script_;
    size_t script_next_ = 0;
    uint64_t last_line_frame_ = 0;      // when the last line ran
    uint64_t last_line_dialogs_ = 0;    // dialogs_opened_ then
    uint64_t dialogs_opened_ = 0;       // serial of the newest dialog
    bool box_opening_ = false;          // inside a message box, before its answer
    bool pixel_turned_ = false;         // the waiting pixel line's point showed another colour
    uint64_t script_end_grace_ = 0;
    bool end_quit_sent_ = false;
    uint64_t frame_limit_ = 0;
    bool stopped_ = false;
    uint64_t stopped_at_ = 0;
    FrameHook frame_hook_;
    std::function<void(const ScriptMark&)> mark_hook_;
    std::vector<ScriptMark> marks_;
    std::deque<Answer> answers_;
    std::deque<std::function<void(HeadlessDialog&)>> dialog_steps_;
    std::vector<MessageBoxRecord> message_boxes_;
    int unanswered_repeats_ = 0;  // the last box's showings in a row without an answer
    std::vector<HeadlessDialog*> open_dialogs_;

    std::string wav_path_;
    std::vector<AudioImpl*> audio_devices_;

    std::unique_ptr<ClockImpl> clock_;
    std::unique_ptr<WindowImpl> window_;
    std::unique_ptr<DisplayImpl> display_;
    std::unique_ptr<DialogsImpl> dialogs_;
};

}  // namespace nesu::platform
