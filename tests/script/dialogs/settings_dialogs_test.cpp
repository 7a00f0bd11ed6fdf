// The settings dialogs over a running game, opened through their menu
// commands and driven through the headless dialog steps: what they show,
// what the player sees on screen and hears in the mix while and after
// moving their controls, and what lands in the settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dxdraw/display/direct_draw.h"
#include "script/panels/message_window.h"
#include "script/records/save_records.h"
#include "script/services/hero_names.h"
#include "script/services/speeds_volumes.h"
#include "tests/script/dialogs/dialog_session_fixture.h"

namespace nesu::test {
namespace {

// The ten characters matter to the font test, which derives its text position (ten cells of 32
// pixels) and its least frame count from them. The .DOF line gives the hooks a node to act on once
// the message has been printed.
constexpr char kMessage[] = "あいうえおかきくけこ\n.DOF\n";

// The swatch's colour as its pixels show it (0xRRGGBB), or ~0u when the
// swatch has no picture or is not of one colour.
uint32_t SwatchColour(const HeadlessDialog& d) {
    // The result doubles as a check for uniformity, so one comparison covers every pixel. Each
    // byte is held against the same channel of the first pixel, i % 3, which relies on the pixels
    // being packed triples with no padding between rows. The failure value ~0u cannot equal a real
    // colour, since those fill only 24 bits.
    const platform::Image24* image = d.Picture(IDC_TINT_SWATCH);
    if (image == nullptr || image->pixels.empty()) return ~0u;
    for (size_t i = 3; i < image->pixels.size(); ++i)
        if (image->pixels[i] != image->pixels[i % 3]) return ~0u;
    // The bytes lie blue first: F0 40 40 in memory becomes 0x4040F0.
    return uint32_t{image->pixels[2]} << 16 | uint32_t{image->pixels[1]} << 8 | image->pixels[0];
}

// Raw bar positions in the same order as Tint(). A position is 255 minus the channel's value, so
// the two vectors are not directly comparable.
std::vector<int> TintPositions(const HeadlessDialog& d) {
    return {d.TrackPosition(IDC_TINT_RED), d.TrackPosition(IDC_TINT_GREEN), d.TrackPosition(IDC_TINT_BLUE),
            d.TrackPosition(IDC_TINT_ALPHA)};
}

std::vector<int> Tint(const CONFIGDATA& c) { return {c.red, c.green, c.blue, c.alpha}; }

std::vector<std::u16string> Items(const HeadlessDialog& d, int id) {
    std::vector<std::u16string> items;
    for (int i = 0; i < d.ItemCount(id); ++i) items.push_back(d.ItemText(id, i));
    return items;
}

// Keeps only the command lines of the log, in order. With a start position of 0, rfind tests the
// beginning of the line alone, so a line that mentions "command " further on is left out.
std::vector<std::string> Commands(const std::vector<std::string>& log) {
    std::vector<std::string> out;
    for (const std::string& line : log)
        if (line.rfind("command ", 0) == 0) out.push_back(line);
    return out;
}

uint8_t Red(uint32_t rgb) { return static_cast<uint8_t>(rgb >> 16); }
uint8_t Green(uint32_t rgb) { return static_cast<uint8_t>(rgb >> 8); }
uint8_t Blue(uint32_t rgb) { return static_cast<uint8_t>(rgb); }

class SettingsDialogTest : public DialogSessionTest {};

// The steps given to Then run inside the dialog while Play runs the script, so a dialog that did
// not open would skip all their expectations. The count of dialogs after Play guards against that.
TEST_F(SettingsDialogTest, TheColourBarsStandInvertedAndTheSwatchFollowsEveryMove) {
    UseScript(kMessage);
    ChooseAtEachMessage(kSystemSettingsCommand);
    Then([&](HeadlessDialog& d) {
        EXPECT_EQ(d.title(), U("システム設定"));
        EXPECT_TRUE(d.IsChecked(IDC_SCREEN_WINDOW));
        EXPECT_FALSE(d.IsChecked(IDC_SCREEN_FULL));
        EXPECT_TRUE(d.IsChecked(IDC_DRAW_NORMAL));
        EXPECT_FALSE(d.IsChecked(IDC_DRAW_FAST));
        EXPECT_TRUE(d.IsChecked(IDC_STOP_SKIP_UNREAD));
        EXPECT_TRUE(d.IsChecked(IDC_CANCEL_SKIP_CHOICE));
        // 64, 64, 240, 160: the top of a bar is 255.
        EXPECT_EQ(TintPositions(d), (std::vector<int>{191, 191, 15, 95}));
        const platform::Image24* swatch = d.Picture(IDC_TINT_SWATCH);
        ASSERT_NE(swatch, nullptr);
        EXPECT_EQ(swatch->width, d.ControlSize(IDC_TINT_SWATCH).cx);
        EXPECT_EQ(swatch->height, d.ControlSize(IDC_TINT_SWATCH).cy);
        // 64, 64, 240 in hexadecimal; the opacity of 160 has no part in it.
        EXPECT_EQ(SwatchColour(d), 0x4040F0u);

        // One move of the red bar and the red value expected after it. The bar is inverted, so
        // moving forward lowers red: a line by 1 (255 to 254), a page by 16 (254 to 238). Moves
        // past either end stop there. The thumb field counts for kThumb alone, where position 55
        // gives 255 - 55 = 200.
        struct Move {
            TrackMove move;
            int thumb;
            int red;
        } moves[] = {
            {TrackMove::kStart, 0, 255},      {TrackMove::kLineForward, 0, 254}, {TrackMove::kPageForward, 0, 238},
            {TrackMove::kLineBack, 0, 239},   {TrackMove::kPageBack, 0, 255},    {TrackMove::kLineBack, 0, 255},
            {TrackMove::kEnd, 0, 0},          {TrackMove::kLineForward, 0, 0},   {TrackMove::kPageBack, 0, 16},
            {TrackMove::kThumb, 55, 200},     {TrackMove::kStart, 0, 255},
        };
        // Each row starts from where the one before left the bar, so rows cannot be reordered or
        // dropped without working out the later values again. The last row leaves red at 255 for
        // the checks below.
        for (const Move& m : moves) {
            ASSERT_TRUE(d.Track(IDC_TINT_RED, m.move, m.thumb));
            EXPECT_EQ(SwatchColour(d), static_cast<uint32_t>(m.red) << 16 | 0x40F0u) << static_cast<int>(m.move);
            EXPECT_EQ(d.TrackPosition(IDC_TINT_RED), 255 - m.red);
        }
        // Position 0 is the top of the bar, so green becomes 255, and the end of the blue bar is
        // 0. With red left at 255 this gives 0xFFFF00.
        d.Track(IDC_TINT_GREEN, TrackMove::kThumb, 0);
        d.Track(IDC_TINT_BLUE, TrackMove::kEnd);
        EXPECT_EQ(SwatchColour(d), 0xFFFF00u);
        d.Track(IDC_TINT_ALPHA, TrackMove::kStart);
        EXPECT_EQ(SwatchColour(d), 0xFFFF00u) << "the swatch shows the colour without its opacity";

        d.Click(IDC_TINT_DEFAULT);
        // The defaults are 32, 32, 240 and 160, hence 255 - 32 = 223. The opacity bar had just
        // been moved to 0, so its return to 95 shows that the button resets all four bars.
        EXPECT_EQ(TintPositions(d), (std::vector<int>{223, 223, 15, 95}));
        EXPECT_EQ(SwatchColour(d), 0x2020F0u);
        // A move after the button shows that the bars go on from the default values: blue rises
        // from 240 to 241, 0xF1.
        d.Track(IDC_TINT_BLUE, TrackMove::kLineBack);
        EXPECT_EQ(SwatchColour(d), 0x2020F1u);
        EXPECT_TRUE(d.open());
        d.CloseBox();  // there is no Cancel button: the close box cancels
        EXPECT_FALSE(d.open());
    });
    Play();
    EXPECT_EQ(dialogs_run, 1);
    // The bars were moved and reset in the dialog, yet the settings hold their starting values,
    // because only OK writes them.
    EXPECT_EQ(Tint(ConfigData), (std::vector<int>{64, 64, 240, 160}));
    EXPECT_EQ(SettingsChanged, 0u);
    // The single entry is the command that opened the dialog, so cancelling sent no screen toggle.
    EXPECT_EQ(Commands(log_), (std::vector<std::string>{"command 40028"}));
}

TEST_F(SettingsDialogTest, DefaultAndOkRepaintTheMessageWindowAtOnce) {
    // A white sheet, so that the window shows the tint itself.
    const RECT sheet{0, 40, 800, 240};
    SystemImage->Fill(&sheet, 0xFFFFFF, 255);
    UseScript("あいうえおかきくけこ\n.DOF\nさしすせそ\n.DOF\n");
    std::vector<uint32_t> shown;
    // The pixel is sampled before the dialog is asked for, so the first sample holds the old tint.
    // The size check relies on that order: it is 1 only at the first .DOF, which keeps the dialog
    // from opening again at the second.
    at_node = [&](const ScriptStateNode& node) {
        if (node.m_nKind == TextScript::DOF) shown.push_back(Shown(4, 404));
        if (node.m_nKind == TextScript::DOF && shown.size() == 1) Choose(kSystemSettingsCommand);
    };
    uint32_t tint_after_dialog = 0;
    after_dialog = [&](int) { tint_after_dialog = Shown(4, 404); };
    Then([&](HeadlessDialog& d) {
        d.Track(IDC_TINT_RED, TrackMove::kStart);
        // The button overrides the red move before it, so red ends at 32. The opacity has to be
        // moved after it, or it would fall back to 160.
        d.Click(IDC_TINT_DEFAULT);
        d.Track(IDC_TINT_ALPHA, TrackMove::kStart);  // 255: opaque
        // Control 1 is the standard Windows id of the OK button, IDOK.
        d.Click(1);
    });
    Play();
    EXPECT_EQ(Tint(ConfigData), (std::vector<int>{32, 32, 240, 255}));
    EXPECT_EQ(SettingsChanged, 0u) << "neither the font nor the skip rule changed";
    // An assertion rather than an expectation, because the lines below index both samples.
    ASSERT_EQ(shown.size(), 2u);
    // Before: 64, 64, 240 at 160 over the black scene.
    EXPECT_NEAR(Red(shown[0]), 64 * 160 / 256, 1);
    EXPECT_NEAR(Green(shown[0]), 64 * 160 / 256, 1);
    // 240 * 160 / 256 is 150, and red and green come to 40. The tolerance of 1 leaves room for
    // rounding in the blend.
    EXPECT_NEAR(Blue(shown[0]), 240 * 160 / 256, 1);
    EXPECT_EQ(tint_after_dialog, shown[0]) << "the frame has not been drawn yet";
    // The next frame already shows the new tint, while the message window
    // stays open and before any other message.
    EXPECT_NEAR(Red(shown[1]), 32, 1);
    EXPECT_NEAR(Green(shown[1]), 32, 1);
    EXPECT_NEAR(Blue(shown[1]), 240, 1);
}

TEST_F(SettingsDialogTest, AFontChangeWhileAMessagePrintsPrintsItAgainInTheNewFace) {
    UseScript(kMessage);
    // The probe is created when the message node is reached and asks for the dialog at frame 4,
    // before the ten characters can all have been printed. It is held outside the hook so that it
    // outlives the hook's call, and is released after Play.
    std::unique_ptr<FrameProbe> probe;
    POINT end{};
    at_node = [&](const ScriptStateNode& node) {
        if (node.m_nKind == TextScript::MESSAGE)
            probe = std::make_unique<FrameProbe>([&](int frame) {
                if (frame == 4) Choose(kSystemSettingsCommand);
            });
        // Read at .DOF, once the second printing is over, so it is the final text position.
        if (node.m_nKind == TextScript::DOF) end = GameMessageWindow->GetView()->GetTextPos();
    };
    uint32_t changed = 0;
    // The flag has to be caught as the dialog closes: the message clears it when it takes the
    // change, so after Play it reads as unset.
    after_dialog = [&](int) { changed = SettingsChanged; };
    Then([&](HeadlessDialog& d) {
        EXPECT_EQ(Items(d, IDC_FONT_LIST), FontList) << "the faces in list order";
        EXPECT_EQ(d.Selection(IDC_FONT_LIST), 2);
        d.SelectLine(IDC_FONT_LIST, 1);
        d.Click(1);
    });
    Play();
    probe.reset();
    EXPECT_EQ(changed, uint32_t{SETTINGS_FONT});
    EXPECT_EQ(std::u16string(ConfigData.fontName), U("ＭＳ ゴシック"));
    EXPECT_EQ(fonts.fonts.opened.back().face, U("ＭＳ ゴシック"));
    EXPECT_EQ(SettingsChanged & SETTINGS_FONT, 0u) << "the message took the change";
    // Ten characters of 32 pixels end at x = 320. Had the characters printed before the change
    // been kept and the whole text added after them, x would be larger.
    EXPECT_EQ(end, (POINT{10 * 32, 32})) << "printed again from the start of the second line";
    // Four frames pass before the dialog opens and the ten characters then take at least ten more,
    // so the two nodes lie 14 or more frames apart.
    EXPECT_GE(Seen("DOF")->frame - Seen("MESSAGE")->frame, 4u + 10u);
}

TEST_F(SettingsDialogTest, TheFontListSelectsTheFirstFaceBeginningWithTheCurrentOne) {
    // An empty list stands for the fixture's own list. The expected selection is an index into the
    // list in use, or -1 when nothing is selected. "ＭＳ" fits both entries 1 and 2 and the first
    // wins; "ipagothic" shows that letter case is ignored. With nothing selected, OK still stores
    // "ＭＳ 明朝", and the change flag depends on whether the stored name differs from the current
    // one.
    struct Case {
        const char* current;
        std::vector<std::u16string> list;
        int selected;
        const char* chosen;  // the face after OK
        bool changed;
    } cases[] = {
        {"ＭＳ 明朝", {}, 2, "ＭＳ 明朝", false},
        {"ＭＳ", {}, 1, "ＭＳ ゴシック", true},
        {"ipagothic", {}, 0, "IPAGothic", true},
        {"Noto Sans", {}, 2, "ＭＳ 明朝", true},  // none begins with it: "ＭＳ 明朝"
        {"Noto Sans", {U("IPAGothic"), U("DejaVu Sans")}, -1, "ＭＳ 明朝", true},
        {"", {U("DejaVu Sans")}, 0, "DejaVu Sans", true},
    };
    // A copy, because the loop overwrites FontList and later cases need the original again.
    const std::vector<std::u16string> standard = FontList;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        FontList = c.list.empty() ? standard : c.list;
        CopyString(ConfigData.fontName, kFontNameChars, U(c.current));
        // Cleared for each case, or a change from an earlier one would still show in the flags.
        SettingsChanged = 0;
        Then([&](HeadlessDialog& d) {
            EXPECT_EQ(d.Selection(IDC_FONT_LIST), c.selected);
            d.Click(1);
        });
        // Runs the dialog directly, without a script, and uses up the steps queued just above.
        // They refer to c, so they have to run within the same pass of the loop.
        RunSystemSettingsDialog();
        EXPECT_EQ(std::u16string(ConfigData.fontName), U(c.chosen));
        EXPECT_EQ(SettingsChanged, c.changed ? uint32_t{SETTINGS_FONT} : 0u);
    }
}

TEST_F(SettingsDialogTest, FullScreenGoesThroughTheToggleCommandAndTheOtherChoicesIntoTheSettings) {
    UseScript("あいうえおかきくけこ\n.DOF\nさしすせそ\n.DOF\n");
    ChooseAtEachMessage(kSystemSettingsCommand);
    std::vector<std::vector<std::string>> commands_after;
    std::vector<uint32_t> changed;
    // Records the state at each closing: the commands logged so far and the change flags raised by
    // that dialog alone, since they are cleared afterwards.
    after_dialog = [&](int) {
        commands_after.push_back(Commands(log_));
        changed.push_back(SettingsChanged);
        SettingsChanged = 0;  // the page break would take it
    };
    Then([&](HeadlessDialog& d) {
        d.Click(IDC_SCREEN_FULL);
        EXPECT_FALSE(d.IsChecked(IDC_SCREEN_WINDOW));
        d.Click(IDC_DRAW_FAST);
        d.Click(IDC_STOP_SKIP_UNREAD);
        d.Click(IDC_CANCEL_SKIP_CHOICE);
        d.Click(IDC_CANCEL_SKIP_CHOICE);  // back on
        d.Click(1);
    });
    // The display never left the window (nothing here toggles it): the
    // dialog opens on what the display shows.
    Then([&](HeadlessDialog& d) {
        EXPECT_EQ(ConfigData.fullScreen, 0);
        EXPECT_TRUE(d.IsChecked(IDC_SCREEN_WINDOW));
        EXPECT_TRUE(d.IsChecked(IDC_DRAW_FAST));
        EXPECT_FALSE(d.IsChecked(IDC_STOP_SKIP_UNREAD));
        d.Click(1);
    });
    Play();
    ASSERT_EQ(commands_after.size(), 2u);
    EXPECT_EQ(commands_after[0], (std::vector<std::string>{"command 40028"})) << "sent after the dialog";
    // Command 40001 is the toggle. It stands between the two openings, so it was queued by the
    // first OK and delivered before the second dialog opened.
    EXPECT_EQ(commands_after[1], (std::vector<std::string>{"command 40028", "command 40001", "command 40028"}))
        << "the window procedure got the toggle at the next frame";
    EXPECT_EQ(Commands(log_).size(), 3u) << "the second OK changed nothing";
    // The first OK changed the draw mode too, but only the skip rule raises a flag here. The
    // choice-skip box was clicked twice and so ended as it began.
    EXPECT_EQ(changed, (std::vector<uint32_t>{SETTINGS_STOPSKIP, 0}));
    EXPECT_EQ(ConfigData.fastDraw, 1);
    EXPECT_EQ(ConfigData.stopSkipAtUnread, 0);
    EXPECT_EQ(ConfigData.cancelSkipAtChoice, 1);
}

TEST_F(SettingsDialogTest, AFullScreenDisplayChecksFullScreenAndWindowSendsTheToggle) {
    DxDirectDraw display;
    ASSERT_EQ(display.Init(window_->handle, 800, 600, 32, true, nullptr, 0), kDisplayOk);
    // The rest of the test depends on a display that really is full screen, so it stops here
    // otherwise.
    ASSERT_EQ(display.m_bWindowed, 0u);
    FrameTargets.display = &display;
    ConfigData.fullScreen = 0;  // switched with Alt+Enter since the start
    Then([&](HeadlessDialog& d) {
        EXPECT_TRUE(d.IsChecked(IDC_SCREEN_FULL));
        d.CloseBox();
    });
    RunSystemSettingsDialog();
    EXPECT_EQ(ConfigData.fullScreen, 1) << "the settings follow the display even when cancelled";
    Then([&](HeadlessDialog& d) {
        d.Click(IDC_SCREEN_WINDOW);
        d.Click(1);
    });
    RunSystemSettingsDialog();
    // The setting changes with OK itself, while the toggle command is still waiting in the message
    // queue.
    EXPECT_EQ(ConfigData.fullScreen, 0);
    // Emptying the log first leaves only what the pump delivers, which shows that the command was
    // posted rather than sent straight away.
    log_.clear();
    PumpMessages();
    EXPECT_EQ(Commands(log_), (std::vector<std::string>{"command 40001"}));
    // The display is a local object, so the shared pointer has to be cleared before it is released
    // and goes out of scope.
    FrameTargets.display = nullptr;
    display.Release();
}

// --- sound ---

TEST_F(SettingsDialogTest, AVolumeSliderIsHeardAsItMovesAndTheCloseBoxPutsTheVolumesBack) {
    UseScript(".WAV MUSIC\nあいうえおかきくけこ\n.DOF\n");
    ChooseAtEachMessage(kSoundSettingsCommand);
    int after = -1;
    // Takes the peak of the mix after each closing. The starting value of -1 matches no expected
    // peak, so a dialog that did not close would show.
    MixAfterEachDialog(&after);
    Then([&](HeadlessDialog& d) {
        EXPECT_EQ(d.title(), U("サウンド設定"));
        for (int on : {IDC_VOICE_ON, IDC_BGM_ON, IDC_SE_ON}) EXPECT_TRUE(d.IsChecked(on)) << on;
        for (int bar : {IDC_MAIN_VOLUME, IDC_BGM_VOLUME, IDC_VOICE_VOLUME, IDC_SE_VOLUME})
            EXPECT_EQ(d.TrackPosition(bar), 50) << bar;
        // 50 * 255 / 100 is 127, and a tenth of it, in whole numbers, is 12. Music and effects are
        // divided by ten in this way; the voice and the master volume are not.
        EXPECT_PEAK(MixFrames(3), TonePeak(50 * 255 / 100 / 10));
        d.Track(IDC_BGM_VOLUME, TrackMove::kStart);  // Home
        // The volume bars are not inverted like the colour bars: their start is 0 and their end
        // 100.
        EXPECT_EQ(d.TrackPosition(IDC_BGM_VOLUME), 0);
        EXPECT_EQ(MixFrames(3), 0);
        d.Track(IDC_BGM_VOLUME, TrackMove::kEnd);  // End
        EXPECT_EQ(d.TrackPosition(IDC_BGM_VOLUME), 100);
        EXPECT_PEAK(MixFrames(3), TonePeak(25));
        // A page is 10 steps here, so the master goes from 50 to 40, and 40 * 255 / 100 = 102 now
        // enters the expected peak. Before this move the expected peaks carry no master value.
        d.Track(IDC_MAIN_VOLUME, TrackMove::kPageBack);
        EXPECT_PEAK(MixFrames(3), TonePeak(25, 40 * 255 / 100));
        d.Track(IDC_BGM_VOLUME, TrackMove::kThumb, 60);
        EXPECT_PEAK(MixFrames(3), TonePeak(60 * 255 / 100 / 10, 40 * 255 / 100));
        d.CloseBox();
    });
    Play();
    // Back to the settings: music at 50, the master at 50.
    EXPECT_PEAK(after, TonePeak(12, 127));
    EXPECT_EQ(ConfigData.mainVolume, 50);
    EXPECT_EQ(ConfigData.bgmVolume, 50);
}

TEST_F(SettingsDialogTest, OkKeepsTheVolumesAndASwitchedOffKindStaysSilent) {
    UseScript(".WAV MUSIC\n.S1B LOOP\nあいうえおかきくけこ\n.DOF\n");
    ChooseAtEachMessage(kSoundSettingsCommand);
    int after = -1;
    MixAfterEachDialog(&after);
    Then([&](HeadlessDialog& d) {
        d.Track(IDC_SE_VOLUME, TrackMove::kStart);  // the looping effect is silent from here
        // With the effect at 0, only the music at 12 is left in the mix.
        EXPECT_PEAK(MixFrames(3), TonePeak(12));
        d.Click(IDC_BGM_OFF);
        d.Track(IDC_BGM_VOLUME, TrackMove::kEnd);
        EXPECT_EQ(MixFrames(3), 0) << "music switched off stays silent when its slider moves";
        d.Track(IDC_MAIN_VOLUME, TrackMove::kEnd);
        d.Click(1);
    });
    Play();
    EXPECT_EQ(after, 0);
    // The switch and the volume are stored separately: music is off, yet its volume is kept as 100
    // for when it is switched on again.
    EXPECT_EQ(ConfigData.enableBgm, 0);
    EXPECT_EQ(ConfigData.enableVoice, 1);
    EXPECT_EQ(ConfigData.bgmVolume, 100);
    EXPECT_EQ(ConfigData.seVolume, 0);
    EXPECT_EQ(ConfigData.mainVolume, 100);

    // Switched on again in the dialog, the music comes back at its volume
    // as soon as its slider moves, and stays at it after OK.
    seen.clear();
    // The hooks set for the first run still open the dialog and measure the mix in this one, and
    // the settings stored by its OK are the starting point.
    UseScript(".WAV MUSIC\nあいうえおかきくけこ\n.DOF\n");
    std::vector<int> peaks;
    Then([&](HeadlessDialog& d) {
        EXPECT_TRUE(d.IsChecked(IDC_BGM_OFF));
        EXPECT_EQ(MixFrames(3), 0) << "the music plays silently";
        d.Track(IDC_BGM_VOLUME, TrackMove::kLineForward);  // already at the end
        EXPECT_EQ(MixFrames(3), 0);
        d.Click(IDC_BGM_ON);
        EXPECT_EQ(MixFrames(3), 0) << "the switch itself acts on OK";
        d.Track(IDC_BGM_VOLUME, TrackMove::kLineBack);
        peaks.push_back(MixFrames(3));
        d.Click(1);
    });
    Play();
    ASSERT_EQ(peaks.size(), 1u);
    // 99 * 255 / 100 is 252, and a tenth is 25, the same as at 100. The peak therefore shows that
    // the music is back, not that the bar moved by a step.
    EXPECT_PEAK(peaks[0], TonePeak(99 * 255 / 100 / 10));
    EXPECT_PEAK(after, TonePeak(99 * 255 / 100 / 10));
    EXPECT_EQ(ConfigData.enableBgm, 1);
}

TEST_F(SettingsDialogTest, TheVoiceTestIsHeardWithVoiceOffAtTheSlidersVolume) {
    ConfigData.enableVoice = 0;
    ConfigData.voiceVolume = 40;
    UseScript("あいうえおかきくけこ\n.DOF\n");
    ChooseAtEachMessage(kSoundSettingsCommand);
    int after = -1;
    MixAfterEachDialog(&after);
    Then([&](HeadlessDialog& d) {
        EXPECT_TRUE(d.IsChecked(IDC_VOICE_OFF));
        d.Track(IDC_VOICE_VOLUME, TrackMove::kThumb, 80);
        EXPECT_EQ(MixFrames(3), 0) << "nothing plays yet";
        d.Click(IDC_VOICE_TEST);
        EXPECT_EQ(ChannelState[3].state, 0);
        // 40 * 255 / 100 = 102 is what the channel record holds, although the voice is heard at
        // the slider's 80. The slider's value stays out of the record while the dialog is open.
        EXPECT_EQ(ChannelState[3].volume, 40 * 255 / 100) << "the settings' voice volume";
        EXPECT_EQ(std::u16string(ChannelState[3].name), U("V_TEST"));
        const int first = GetStreamId(3);
        EXPECT_NE(first, -1);
        // The voice is not divided by ten: 80 * 255 / 100 = 204.
        EXPECT_PEAK(MixFrames(3), TonePeak(80 * 255 / 100));
        d.Track(IDC_VOICE_VOLUME, TrackMove::kEnd);
        EXPECT_PEAK(MixFrames(3), TonePeak(255)) << "the test voice follows its slider";
        d.Click(IDC_VOICE_TEST);
        EXPECT_NE(GetStreamId(3), first) << "every press starts it from its beginning";
        EXPECT_PEAK(MixFrames(3), TonePeak(255));
        d.CloseBox();
    });
    Play();
    EXPECT_EQ(after, 0) << "cancelled with voice off: the test voice is silenced";
    // The slider had gone to 100, but closing without OK leaves the stored volume alone.
    EXPECT_EQ(ConfigData.voiceVolume, 40);
}

// Each page sets up a different state of channel 1 for its dialog: a loop at full switch, no loop,
// and a loop with effects switched off. The steps are used up in the order they are queued, and
// what one dialog stores carries over to the next.
TEST_F(SettingsDialogTest, TheEffectTestPlaysBesideALoopingEffect) {
    UseScript(
        ".S1B LOOP\nあいうえおかきくけこ\n.DOF\n"
        ".S1M\nさしすせそ\n.DOF\n"
        ".S1B LOOP\nたちつてと\n.DOF\n");
    ChooseAtEachMessage(kSoundSettingsCommand);
    int openings = 0;
    Then([&](HeadlessDialog& d) {
        ++openings;
        // A stream id of -1 means that the channel has no stream. Comparing the id before and
        // after the test button shows whether the loop was restarted.
        const int loop = GetStreamId(1);
        ASSERT_NE(loop, -1);
        d.Click(IDC_SE_TEST);
        EXPECT_EQ(GetStreamId(1), loop) << "the looping effect is not cut";
        EXPECT_NE(GetStreamId(2), -1);
        d.Track(IDC_SE_VOLUME, TrackMove::kStart);
        EXPECT_EQ(MixFrames(2), 0) << "both effect channels follow the slider";
        d.CloseBox();
    });
    // The page's effect has stopped, and the short test effect has ended.
    // Switched off in the dialog, the test effect is heard all the same, at
    // its slider's volume.
    Then([&](HeadlessDialog& d) {
        ++openings;
        EXPECT_EQ(GetStreamId(1), -1);
        EXPECT_EQ(GetStreamId(2), -1);
        d.Click(IDC_SE_OFF);
        d.Click(IDC_SE_TEST);
        EXPECT_NE(GetStreamId(1), -1) << "without a looping effect the test plays on channel 1";
        EXPECT_EQ(GetStreamId(2), -1);
        EXPECT_PEAK(MixFrames(2), TonePeak(12, 127))
            << "heard while the dialog's switch is off, under the master volume the close box set back";
        d.Track(IDC_SE_VOLUME, TrackMove::kEnd);
        EXPECT_PEAK(MixFrames(2), TonePeak(25, 127)) << "the test effect follows its slider";
        // OK stores the effects as off at volume 100, which the third dialog starts from.
        d.Click(1);  // effects off in the settings from here
    });
    // Switched off in the settings: the page's looping effect plays
    // silently; the test beside it is heard, and the loop stays silent
    // while the slider moves.
    Then([&](HeadlessDialog& d) {
        ++openings;
        EXPECT_TRUE(d.IsChecked(IDC_SE_OFF));
        const int loop = GetStreamId(1);
        ASSERT_NE(loop, -1);
        EXPECT_EQ(MixFrames(2), 0);
        d.Click(IDC_SE_TEST);
        EXPECT_EQ(GetStreamId(1), loop);
        EXPECT_NE(GetStreamId(2), -1);
        EXPECT_PEAK(MixFrames(2), TonePeak(25, 127));
        // From 100 to 90 gives 90 * 255 / 100 = 229, and a tenth is 22. A loop that followed the
        // slider as well would add to this peak.
        d.Track(IDC_SE_VOLUME, TrackMove::kPageBack);
        EXPECT_PEAK(MixFrames(2), TonePeak(90 * 255 / 100 / 10, 127));
        d.CloseBox();
    });
    Play();
    // Shows that all three sets of steps ran, since their expectations would otherwise be skipped
    // silently.
    EXPECT_EQ(openings, 3);
    EXPECT_EQ(ConfigData.enableSe, 0);
    // Still 100, because the move to 90 was cancelled with the close box.
    EXPECT_EQ(ConfigData.seVolume, 100);
}

// The demo game itself: its opening plays music and a looping train, and
// the test buttons play the demo's own "V_TEST" and "INS02".
TEST_F(SettingsDialogTest, OverTheDemoGameTheTestsPlayItsTestVoiceAndEffect) {
    const std::string data = NESU_DEMO_DATA_DIR;
    // These pointers keep the archives open past Play, which reads the script and sounds through
    // the shared pointers set below.
    ComPtr<IArchive> script(OpenSafArchive(Utf8ToUtf16(data + "script.saf")));
    ComPtr<IArchive> sound(OpenSafArchive(Utf8ToUtf16(data + "sound.saf")));
    ASSERT_TRUE(script && sound);
    // Checked beforehand, so that missing sounds stop the test here instead of looking like a
    // fault of the buttons.
    ASSERT_TRUE(sound->Exists(u"voice/V_TEST.ogg") && sound->Exists(u"se/INS02.ogg"));
    ScriptArchive = script.get();
    SoundArchive = sound.get();
    ConfigData.enableVoice = 0;
    at_node = [&](const ScriptStateNode& node) {
        if (node.m_nKind == TextScript::MESSAGE && dialogs_run == 0) Choose(kSoundSettingsCommand);
    };
    after_dialog = [&](int) { JumpRequest = JUMP_TITLE; };  // back to the title: enough of the demo
    Then([&](HeadlessDialog& d) {
        EXPECT_EQ(PlayingOn(0), "M_EVENING");
        const int train = GetStreamId(1);
        ASSERT_NE(train, -1);
        // The demo's sounds are not the fixture's test tone, so only silence or sound is checked
        // and no exact peak.
        EXPECT_GT(MixFrames(3), 0);
        d.Track(IDC_BGM_VOLUME, TrackMove::kStart);
        d.Track(IDC_SE_VOLUME, TrackMove::kStart);
        EXPECT_EQ(MixFrames(3), 0) << "music and train silenced by their sliders";

        d.Click(IDC_VOICE_TEST);
        EXPECT_EQ(PlayingOn(3), "V_TEST");
        EXPECT_GT(MixFrames(10), 0) << "the test voice with voice off";
        // Music and train are still at 0, so the silence depends on the voice slider alone.
        d.Track(IDC_VOICE_VOLUME, TrackMove::kStart);
        EXPECT_EQ(MixFrames(3), 0);
        d.Track(IDC_VOICE_VOLUME, TrackMove::kEnd);

        d.Track(IDC_SE_VOLUME, TrackMove::kEnd);
        d.Click(IDC_SE_TEST);
        EXPECT_EQ(GetStreamId(1), train) << "the train goes on";
        EXPECT_NE(GetStreamId(2), -1);
        d.CloseBox();
    });
    EXPECT_EQ(Play(), kSessionTitle);
    EXPECT_EQ(dialogs_run, 1);
    ScriptArchive = nullptr;
}

// --- hero names ---

TEST_F(SettingsDialogTest, AnEmptyNameKeepsTheDialogOpenAndTheNewNamesShowInTheNextMessage) {
    CopyString(CommonData.firstName, kHeroNameChars, U("太郎"));
    CopyString(CommonData.lastName, kHeroNameChars, U("山田"));
    UseScript("あいうえおかきくけこ\n.DOF\n名前は#1と#2です\n.DOF\n");
    // Asks for the dialog only while no .DOF has been seen, that is, at the first message. The
    // second is then printed with the names already changed.
    at_node = [&](const ScriptStateNode& node) {
        if (node.m_nKind == TextScript::MESSAGE && Seen("DOF") == nullptr) Choose(kHeroNameCommand);
    };
    std::vector<std::u16string> backlog;
    // Wraps the hook set just above. The capture copies the old hook before the assignment
    // replaces it; captured by reference, it would call itself without end.
    at_node = [&, choose = at_node](const ScriptStateNode& node) {
        choose(node);
        // The backlog is read at the script's RETURN, when both messages have been entered.
        if (node.m_nKind == TextScript::RETURN)
            for (const BacklogEntry& e : *BacklogList) backlog.push_back(e.text);
    };
    Then([&](HeadlessDialog& d) {
        EXPECT_EQ(d.title(), U("主人公名変更"));
        EXPECT_EQ(d.GetText(IDC_HERO_FIRST), U("太郎"));
        EXPECT_EQ(d.GetText(IDC_HERO_LAST), U("山田"));
        EXPECT_EQ(d.TextLimit(IDC_HERO_FIRST), 8);
        EXPECT_EQ(d.TextLimit(IDC_HERO_LAST), 8);
        d.Type(IDC_HERO_FIRST, U(""));
        d.Click(1);
        EXPECT_TRUE(d.open()) << "an empty name keeps the dialog open";
        // Eleven characters are typed and the limit of 8 keeps the first eight.
        d.Type(IDC_HERO_FIRST, U("ながいながいなまえです"));
        EXPECT_EQ(d.GetText(IDC_HERO_FIRST), U("ながいながいなま"));
        d.Type(IDC_HERO_LAST, U(""));
        // Now the other name is the empty one, and Enter acts as OK, so both fields and both ways
        // of confirming are covered.
        d.PressEnter();
        EXPECT_TRUE(d.open());
        d.Type(IDC_HERO_FIRST, U("花子"));
        d.Type(IDC_HERO_LAST, U("鈴木"));
        d.Click(1);
    });
    Play();
    EXPECT_TRUE(Boxes().empty()) << "without a message";
    EXPECT_EQ(HeroName(1), U("花子"));
    EXPECT_EQ(HeroName(2), U("鈴木"));
    // Codes #1 and #2 are replaced by the first and last name in the stored text, while the
    // message printed before is unchanged.
    EXPECT_EQ(backlog, (std::vector<std::u16string>{U("あいうえおかきくけこ"), U("名前は花子と鈴木です")}));

    Then([&](HeadlessDialog& d) {
        d.Type(IDC_HERO_FIRST, U("次郎"));
        // Control 2 is the standard id of the Cancel button, IDCANCEL, and the typed name is
        // dropped.
        d.Click(2);  // "ｷｬﾝｾﾙ"
    });
    ShowHeroNameDialog();
    EXPECT_EQ(HeroName(1), U("花子"));
}

}  // namespace
}  // namespace nesu::test
