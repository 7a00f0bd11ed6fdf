// The backlog screen as the reader opens it from a page break: the newest
// 60 messages in order, scrolled by the wheel, the keys and the thumb, the
// speakers' faces, a voice spoken again from its face (heard in the mixed
// audio), and its ways out.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lib/debug.h"
#include "script/frame/input_state.h"
#include "script/panels/font_change.h"
#include "script/textscript/script_state.h"
#include "sound/sound_manager.h"
#include "tests/script/play/player_fixture.h"

namespace nesu::test {
namespace {

constexpr int kEscape = 0x01;
constexpr uint32_t kFace0 = 0x00FFFF;  // cyan, face 0 of the sheet
constexpr uint32_t kFace1 = 0xFF00FF;  // magenta, face 1

// Drives the backlog from the wait of page break `page`: the backlog
// button is clicked, and once the screen is up `opened` runs with the
// frame counted from then; Escape at `leave` frames after the opening
// leaves it, Enter then ends the wait.
class BacklogTest : public PlayerTest {
protected:
    void OpenAt(int page, int leave, std::function<void(int)> opened) {
        at_node = [this, page, leave, opened](const ScriptStateNode& node) {
            if (node.m_nKind != TextScript::PAGE || node.m_nPage != page) {
                reader_turns_pages = reader_turns_pages || turning_;
                return;
            }
            // This wait is the test's own.
            turning_ = reader_turns_pages;
            reader_turns_pages = false;
            ClickButton(BUTTON_BACKLOG, 2);
            open_frame_ = -1;
            WatchFrames([this, leave, opened](int frame) {
                if (open_frame_ < 0) {
                    if (ExtraScreenViews() < 3) return;
                    open_frame_ = frame;
                    Input("1 move 400 300\n" + std::to_string(leave) + " key-down 0x01\n" + std::to_string(leave + 1) +
                          " key-up 0x01\n" + std::to_string(leave + 6) + " key-down 0x1C\n" +
                          std::to_string(leave + 7) + " key-up 0x1C\n");
                }
                if (opened) opened(frame - open_frame_);
            });
        };
    }

    // The cells of display row r (24 pixels high), `cell` pixels wide (24
    // for full-width characters, 12 for half-width ones), that show white
    // text from the left: 0 for a blank row.
    int InkCells(int row, int cell = 24) const {
        int n = 0;
        while (n < 576 / cell) {
            const uint32_t c = Shown(124 + cell * n + cell / 2, 24 * row + 12);
            if (Red(c) < 0xE0 || Green(c) < 0xE0 || Blue(c) < 0xE0) break;
            ++n;
        }
        return n;
    }
    // The rows 0..24 as their ink lengths.
    std::vector<int> Rows() const {
        std::vector<int> rows;
        for (int r = 0; r < 25; ++r) rows.push_back(InkCells(r));
        return rows;
    }
    // The top of the thumb: the first row of its colour at x 700, or -1.
    int ThumbTop() const {
        for (int y = 16; y < 584; ++y)
            if (Shown(704, y) == kThumbColour) return y;
        return -1;
    }

    int open_frame_ = -1;
    bool turning_ = false;  // whether the reader turned the pages before
};

// Message i of the long history: i mod 20 + 1 characters.
int LengthOf(int message) { return (message - 1) % 20 + 1; }

// The rows shown when display line `first` is at the top: the even lines
// hold the entries (entry k = message k + 2), the odd ones are blank.
std::vector<int> ExpectedRows(int first) {
    std::vector<int> rows;
    for (int line = first; line < first + 25; ++line) rows.push_back(line % 2 ? 0 : LengthOf(line / 2 + 2));
    return rows;
}

TEST_F(BacklogTest, TheNewest60MessagesScrollFromTheNewestToTheOldestAndBack) {
    std::string script;
    for (int i = 1; i <= 61; ++i) {
        for (int c = 0; c < LengthOf(i); ++c) script += "あ";
        script += "\n\n";
    }
    script += "終\n";
    UseScript(script, BacklogMembers());
    MessageSpeedPercent = 0;
    reader_turns_pages = true;
    std::map<std::string, std::vector<int>> rows;
    std::map<std::string, int> thumb;
    // Opening shows the newest lines: 120 display lines, first 95.
    std::string wheel_up, wheel_down;
    for (int f = 10; f < 110; ++f) wheel_up += std::to_string(f) + " wheel 1\n";
    for (int f = 120; f < 220; ++f) wheel_down += std::to_string(f) + " wheel -1\n";
    OpenAt(61, 300, [&](int frame) {
        if (frame == 1) {
            rows["open"] = Rows();
            thumb["open"] = ThumbTop();
            Input("2 key-down 0xC8\n3 key-up 0xC8\n");  // one line up
        }
        if (frame == 6) {
            rows["up"] = Rows();
            thumb["up"] = ThumbTop();
            Input(wheel_up + wheel_down);
        }
        if (frame == 115) {
            rows["top"] = Rows();
            thumb["top"] = ThumbTop();
        }
        if (frame == 225) {
            rows["bottom"] = Rows();
            thumb["bottom"] = ThumbTop();
            Input("2 key-down 0xD0\n3 key-up 0xD0\n");  // nothing further down
        }
        if (frame == 230) rows["below"] = Rows();
    });
    EXPECT_EQ(Play(), kSessionLeave);
    StopWatching();
    EXPECT_EQ(rows["open"], ExpectedRows(95)) << "messages 49 to 61, the newest last";
    EXPECT_EQ(thumb["open"], 532);
    EXPECT_EQ(rows["up"], ExpectedRows(94));
    EXPECT_EQ(thumb["up"], 36 + 94 * 496 / 95);
    EXPECT_EQ(rows["top"], ExpectedRows(0)) << "message 2 first: the oldest was dropped";
    EXPECT_EQ(thumb["top"], 36);
    EXPECT_EQ(rows["bottom"], ExpectedRows(95));
    EXPECT_EQ(thumb["bottom"], 532);
    EXPECT_EQ(rows["below"], ExpectedRows(95));
    EXPECT_EQ(Seen("MESSAGE", "終")->kind, "MESSAGE") << "the reading goes on after the backlog";
}

TEST_F(BacklogTest, TheThumbDragsTheViewAndTheArrowsStepIt) {
    std::string script;
    for (int i = 1; i <= 20; ++i) {
        for (int c = 0; c < LengthOf(i + 1); ++c) script += "あ";  // entry k as long as message k + 2 above
        script += "\n\n";
    }
    UseScript(script, BacklogMembers());
    MessageSpeedPercent = 0;
    reader_turns_pages = true;
    // 20 entries: 40 lines, first from 0 to 15.
    std::map<std::string, std::vector<int>> rows;
    std::map<std::string, int> thumb;
    OpenAt(20, 100, [&](int frame) {
        if (frame == 1) {
            // Grab the thumb 10 pixels below its top, drag it up to the
            // middle of the track, let go.
            Input("1 move 700 542\n2 button-down left\n4 move 700 294\n6 move 700 290\n8 button-up left\n");
        }
        if (frame == 12) {
            rows["dragged"] = Rows();
            thumb["dragged"] = ThumbTop();
            // The up arrow, held: a step at the press.
            Input("1 move 700 20\n2 button-down left\n3 button-up left\n");
        }
        if (frame == 20) {
            rows["arrow up"] = Rows();
            Input("1 move 700 570\n2 button-down left\n3 button-up left\n");
        }
        if (frame == 28) rows["arrow down"] = Rows();
    });
    EXPECT_EQ(Play(), kSessionLeave);
    StopWatching();
    // The thumb's top at 280: first = (280 - 36) / 496 x 15 = 7.
    EXPECT_EQ(thumb["dragged"], 280);
    EXPECT_EQ(rows["dragged"], ExpectedRows(7));
    EXPECT_EQ(rows["arrow up"], ExpectedRows(6));
    EXPECT_EQ(rows["arrow down"], ExpectedRows(7));
}

TEST_F(BacklogTest, EachVoicedMessageShowsItsSpeakersFaceAndAMissingFaceOnlyItsPlace) {
    folder.Write("sound/voice/XA.ogg", Tone());
    UseScript("@VA\n一\n\n@XA\n二\n\n@WB\n三\n\n四\n", BacklogMembers());
    folder.Write("sound/voice/WB.ogg", Tone());
    reader_turns_pages = true;
    uint32_t faces[4] = {};
    std::string voice_after_click, voice_after_blank;
    DebugCapture debug;
    OpenAt(3, 40, [&](int frame) {
        if (frame == 1) {
            // VA's face 1 beside the first entry, none for XA, WB's face 0.
            faces[0] = Shown(48, 24);
            faces[1] = Shown(48, 72);
            faces[2] = Shown(48, 120);
            faces[3] = Shown(48, 168);
            // A font change redraws: the missing face is not written again.
            SettingsChanged |= SETTINGS_FONT;
            ClickAt(48, 60, 3);  // XA's place
        }
        if (frame == 8) {
            voice_after_click = VoicePlaying();
            ClickAt(48, 180, 1);  // beside the text of no voice
        }
        if (frame == 14) voice_after_blank = VoicePlaying();
    });
    EXPECT_EQ(Play(), kSessionLeave);
    StopWatching();
    // The background (black at 192 of 256) over the scene; a face on it.
    EXPECT_GE(Red(faces[0]), 0xB0);
    EXPECT_LE(Green(faces[0]), 0x10);
    EXPECT_GE(Blue(faces[0]), 0xB0);
    EXPECT_LE(Red(faces[1]) + Green(faces[1]) + Blue(faces[1]), 0x30) << "no face for XA";
    EXPECT_LE(Red(faces[2]), 0x10);
    EXPECT_GE(Green(faces[2]), 0xB0);
    EXPECT_EQ(faces[3], faces[1]);
    EXPECT_EQ(voice_after_click, "XA") << "a voice without a face still plays from its place";
    EXPECT_EQ(voice_after_blank, "");
    const std::u16string text = debug.text();
    const std::u16string line = u"BackLog: no face in config.xml for the voice 'XA'.\n";
    const size_t at = text.find(line);
    EXPECT_NE(at, std::u16string::npos);
    EXPECT_EQ(text.find(line, at + 1), std::u16string::npos) << "written once";
    EXPECT_TRUE(platform_.messageBoxes().empty());
}

TEST_F(BacklogTest, AFaceNumberOutsideTheSheetIsAConfigError) {
    for (const char* number : {"2", "-1"}) {
        SCOPED_TRACE(number);
        UseScript("@VA\n一\n\n二\n", BacklogMembers(std::string("<face chr=\"V\" number=\"") + number + "\"/>"));
        seen.clear();
        OpenAt(1, 40, nullptr);
        // The run ends in order and its error leaves the session.
        const Thrown e = ErrorOf([&] { Play(); });
        StopWatching();
        EXPECT_EQ(e.message, U("config.xml: the face number ") + U(number) +
                                 U(" of <system/backlog/face> lies outside the face sheet 'title/backlogface'."));
        EXPECT_EQ(Seen("MESSAGE", "二"), nullptr) << "the run ended";
        EXPECT_EQ(ExtraScreenViews(), 0);
    }
}

TEST_F(BacklogTest, LeavingStopsTheVoiceShowsTheWindowAgainAndHandsOnAFontChange) {
    UseScript("@VA\n一\n\n二\n", BacklogMembers());
    std::string voice_open = "?", voice_left = "?";
    bool window_open = true, window_left = false;
    uint32_t font_open = 1, font_left = 1;
    size_t fonts_open = 0;
    int height_left = 0;
    // Escape at frame 10 of the backlog; Enter ends the wait at 16.
    OpenAt(1, 10, [&](int frame) {
        if (frame == 1) {
            voice_open = VoicePlaying();
            window_open = GameMessageWindow->IsShown();
        }
        if (frame == 3) {
            CopyString(ConfigData.fontName, kFontNameChars, U("ＭＳ ゴシック"));
            SettingsChanged |= SETTINGS_FONT;
        }
        if (frame == 5) {
            font_open = SettingsChanged & SETTINGS_FONT;
            fonts_open = fonts.fonts.opened.size();
        }
        if (frame == 14) {
            voice_left = VoicePlaying();
            window_left = GameMessageWindow->IsShown();
            font_left = SettingsChanged & SETTINGS_FONT;
            if (fonts.fonts.opened.size() > fonts_open && fonts.fonts.opened.back().face == U("ＭＳ ゴシック"))
                height_left = fonts.fonts.opened.back().height;
        }
    });
    EXPECT_EQ(Play(), kSessionLeave);
    StopWatching();
    EXPECT_EQ(voice_open, "VA") << "the voice plays on as the backlog opens";
    EXPECT_FALSE(window_open);
    EXPECT_EQ(font_open, 0u) << "the backlog follows the font itself";
    EXPECT_EQ(voice_left, "") << "leaving stops it";
    EXPECT_TRUE(window_left);
    // The change was handed on, and the page break's wait took it: the
    // message window's view has the new font.
    EXPECT_EQ(font_left, 0u);
    EXPECT_EQ(height_left, 32);
}

TEST_F(BacklogTest, AnEmptyBacklogHasNoThumbAndAClickStopsTheVoice) {
    UseScript("@VA\n一\n\n二\n", BacklogMembers());
    int thumb = 0;
    std::string voice;
    std::vector<int> rows;
    const auto open = [&](int frame) {
        if (frame == 1) {
            thumb = ThumbTop();
            rows = Rows();
            Input("1 wheel 1\n2 wheel -1\n4 button-down left\n5 button-up left\n");
        }
        if (frame == 8) voice = VoicePlaying();
    };
    OpenAt(1, 12, open);
    const auto opening = at_node;
    at_node = [&, opening](const ScriptStateNode& node) {
        if (node.m_nKind == TextScript::PAGE) BacklogList->clear();
        opening(node);
    };
    EXPECT_EQ(Play(), kSessionLeave);
    StopWatching();
    EXPECT_EQ(thumb, -1);
    EXPECT_EQ(rows, std::vector<int>(25, 0));
    EXPECT_EQ(voice, "");
}

// A history of its own, put in place at the page break where the backlog
// opens: each text with its rows on the screen, as half-width cells of ink.
TEST_F(BacklogTest, AMessageBreaksInto46CharacterLinesAndAtItsLineFeeds) {
    struct Case {
        const char* name;
        std::u16string text;
        std::vector<int> rows;  // the message, its blank line, then a message "b" and its blank
    } cases[] = {
        // The line feed ends the full line: an empty line follows it.
        {"46 then a line feed", std::u16string(46, u'a') + u"\n", {46, 0, 0, 1, 0}},
        {"100", std::u16string(100, u'a'), {46, 46, 8, 0, 1, 0}},
        {"47 with a line feed after 10", std::u16string(10, u'a') + u"\n" + std::u16string(37, u'a'),
         {10, 37, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseScript("一\n\n二\n", BacklogMembers());
        seen.clear();
        std::vector<int> rows;
        OpenAt(1, 12, [&](int frame) {
            if (frame != 1) return;
            for (int r = 0; r < 8; ++r) rows.push_back(InkCells(r, 12));
        });
        const auto opening = at_node;
        at_node = [&, opening](const ScriptStateNode& node) {
            if (node.m_nKind == TextScript::PAGE) *BacklogList = {{c.text, u""}, {u"b", u""}};
            opening(node);
        };
        EXPECT_EQ(Play(), kSessionLeave);
        StopWatching();
        std::vector<int> expected = c.rows;
        expected.resize(8, 0);
        EXPECT_EQ(rows, expected);
    }
}

TEST_F(BacklogTest, TheWheelScrollsOneLineAFrameWhateverItsAmount) {
    std::string script;
    for (int i = 1; i <= 20; ++i) {
        for (int c = 0; c < LengthOf(i + 1); ++c) script += "あ";
        script += "\n\n";
    }
    UseScript(script, BacklogMembers());
    MessageSpeedPercent = 0;
    reader_turns_pages = true;
    // 20 entries: 40 lines, the newest in view at first 15.
    std::map<std::string, std::vector<int>> rows;
    OpenAt(20, 60, [&](int frame) {
        if (frame == 1) {
            rows["open"] = Rows();
            Input("2 wheel 3\n");
        }
        if (frame == 8) {
            rows["wheel 3"] = Rows();
            Input("2 wheel -3\n");
        }
        if (frame == 14) {
            rows["wheel -3"] = Rows();
            // Three turns and the up key in one frame.
            Input("2 wheel 1\n2 wheel 1\n2 wheel 1\n2 key-down 0xC8\n3 key-up 0xC8\n");
        }
        if (frame == 20) rows["wheel and key"] = Rows();
    });
    EXPECT_EQ(Play(), kSessionLeave);
    StopWatching();
    EXPECT_EQ(rows["open"], ExpectedRows(15));
    EXPECT_EQ(rows["wheel 3"], ExpectedRows(14));
    EXPECT_EQ(rows["wheel -3"], ExpectedRows(15));
    EXPECT_EQ(rows["wheel and key"], ExpectedRows(14));
}

// The mixed audio of the headless backend, written as a WAV file.
class BacklogAudioTest : public BacklogTest {
protected:
    void SetUp() override {
        platform_.SetWavOutput(audio_.Native("mix.wav"));
        BacklogTest::SetUp();
    }
    // Sound (a mean absolute level above a hiss) in each 10 ms stretch of
    // the stereo 16-bit stream, from its start.
    std::vector<bool> Loudness() {
        ShutdownSound();  // the file is complete
        std::ifstream in(audio_.Native("mix.wav"), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<bool> out;
        if (bytes.size() < 44) return out;
        const size_t frames = (bytes.size() - 44) / 4;
        const size_t window = 441;  // 10 ms at 44100 Hz
        for (size_t start = 0; start + window <= frames; start += window) {
            double sum = 0;
            for (size_t i = start; i < start + window; ++i) {
                int16_t left;
                std::memcpy(&left, bytes.data() + 44 + 4 * i, 2);
                sum += std::abs(left);
            }
            out.push_back(sum / window > 200);
        }
        return out;
    }
    TempFolder audio_;
};

TEST_F(BacklogAudioTest, AFaceClickSpeaksItsVoiceAgainFromTheStart) {
    UseScript("@VA\n一\n\n二\n", BacklogMembers());
    uint64_t message = 0, click = 0;
    at_node = [&](const ScriptStateNode& node) {
        if (node.m_nKind == TextScript::MESSAGE && node.ArgView(0) == U("一")) message = Now();
    };
    const auto before = at_node;
    OpenAt(1, 120, [&](int frame) {
        if (frame == 20) {
            ClickAt(48, 24, 1);
            click = Now() + 2;  // the frame whose poll sees the press
        }
    });
    const auto opening = at_node;
    at_node = [before, opening](const ScriptStateNode& node) {
        before(node);
        opening(node);
    };
    EXPECT_EQ(Play(), kSessionLeave);
    StopWatching();
    ASSERT_GT(click, message);
    const std::vector<bool> loud = Loudness();
    // 10 ms stretches; a frame is 1/60 s.
    const auto at = [&](uint64_t frame, int plus_ms) {
        const size_t i = static_cast<size_t>(frame * 1000 / 60 / 10) + static_cast<size_t>(plus_ms / 10);
        return i < loud.size() && loud[i];
    };
    EXPECT_TRUE(at(message, 500)) << "the voice of the message";
    ASSERT_LT(click - message, 60u) << "clicked while it still played";
    // The voice plays a second from the click: past the end it had, and
    // silent soon after the end of the new second.
    EXPECT_TRUE(at(message, 1200));
    EXPECT_TRUE(at(click, 900));
    EXPECT_FALSE(at(click, 1150));
    EXPECT_FALSE(at(click, 1500));
}

}  // namespace
}  // namespace nesu::test
