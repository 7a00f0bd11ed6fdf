// The game's commands inside a real session: what the player sees on the
// screen, hears on the channels and finds in the backlog and the page state.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dxdraw/text/text_context.h"
#include "script/panels/font_change.h"
#include "script/panels/message_window.h"
#include "script/play/script_state_app.h"
#include "script/textscript/script_state.h"
#include "tests/script/play/session_fixture.h"

namespace nesu::test {
namespace {

// Looks the view up through GameMessageWindow on each call and has no null check. The window is
// gone once the scene ends, so call this from at_node while the session runs, not after Play().
TextScript::DxMessView2* View() { return GameMessageWindow->GetView(); }

// Copies the entries into plain UTF-8 text and voice pairs, so the result stays usable after the
// session. BacklogList is dereferenced unchecked, which is why the tests call this from at_node,
// mostly at the RETURN node.
std::vector<std::pair<std::string, std::string>> Backlog() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const BacklogEntry& e : *BacklogList) out.emplace_back(Utf16ToUtf8(e.text), Utf16ToUtf8(e.voice));
    return out;
}
using Entries = std::vector<std::pair<std::string, std::string>>;

TEST_F(SessionTest, AMessageSpeaksTheVoiceWrittenBesideItButNotOneBetweenTwoMessages) {
    UseScript(
        "@VA\n"
        "あいう\n"
        "@VB\n"
        "かきく\n"
        "\n"
        "さしす\n"
        "@VC\n");
    Strings voices;
    Entries backlog;
    // The hook runs as a node starts, before the node does its work, so voices[i] is what the
    // nodes before i left playing. That is why the entry for the first message is still empty
    // although VOI VA has already run.
    at_node = [&](const ScriptStateNode& node) {
        voices.push_back(VoicePlaying());
        if (node.m_nKind == TextScript::RETURN) backlog = Backlog();
    };
    EXPECT_EQ(Play(), kSessionLeave);
    EXPECT_EQ(Order(), (Strings{"VOI VA", "MESSAGE あいう", "VOI VB", "MESSAGE かきく", "PAGE", "MESSAGE さしす",
                                "VOI VC", "RETURN"}));
    // VA starts with the first message, VB is spoken by neither message
    // and not by the run loop, VC starts with the message before it. The
    // reader's Enter that turns the page stops VA.
    EXPECT_EQ(voices, (Strings{"", "", "VA", "VA", "VA", "", "VC", "VC"}));
    EXPECT_EQ(backlog, (Entries{{"あいう", "VA"}, {"かきく", "VB"}, {"さしす", "VC"}}));
}

// The 00 has to do two things: silence VA, which the first message started, and leave the second
// message with an empty voice in the backlog rather than VA or a voice called 00.
TEST_F(SessionTest, AVoiceNamed00BeforeAMessageStopsTheVoiceAndRecordsNone) {
    UseScript("@VA\nあ\n\n@00\nい\n");
    std::string playing;
    Entries backlog;
    at_node = [&](const ScriptStateNode& node) {
        if (node.m_nKind != TextScript::RETURN) return;
        playing = VoicePlaying();
        backlog = Backlog();
    };
    Play();
    EXPECT_EQ(playing, "");
    EXPECT_EQ(backlog, (Entries{{"あ", "VA"}, {"い", ""}})) << "the voice before a message is the one it records";
}

TEST_F(SessionTest, TheMessageHasTheHeroNamesAndStartsOnTheSecondLineUnlessASpeakerOpensIt) {
    CopyString(CommonData.firstName, kHeroNameChars, U("太郎"));
    CopyString(CommonData.lastName, kHeroNameChars, U("山田"));
    // #1 becomes the first name and #2 the last name. #3 and a # with no digit after it are no
    // name marks and must come out as written, both on the screen and in the backlog.
    UseScript("【#2】#1です\n\nふつう#3と#\n");
    std::vector<POINT> ends;
    Entries backlog;
    at_node = [&](const ScriptStateNode& node) {
        // PAGE and RETURN are the nodes that directly follow the two messages, so the text
        // position read here is where each message stopped printing.
        if (node.m_nKind == TextScript::PAGE || node.m_nKind == TextScript::RETURN) ends.push_back(View()->GetTextPos());
        if (node.m_nKind == TextScript::RETURN) backlog = Backlog();
    };
    Play();
    // The fake glyphs are 32 pixels wide (16 below U+0100); a line feed
    // moves down by the font's height.
    ASSERT_EQ(ends.size(), 2u);
    // 【山田】太郎です is eight wide glyphs once the names are in, which makes x 256. Its y is 0 because
    // the speaker's bracket opens the message, while the second message, without one, ends at y
    // 32.
    EXPECT_EQ(ends[0], (POINT{8 * 32, 0}));
    EXPECT_EQ(ends[1], (POINT{3 * 32 + 16 + 16 + 32 + 16, 32}));
    EXPECT_EQ(backlog, (Entries{{"【山田】太郎です", ""}, {"ふつう#3と#", ""}}));
}

TEST_F(SessionTest, TheSixtyFirstMessageDropsTheOldestFromTheBacklog) {
    std::string script;
    // The blank line after each text ends the message, so the loop makes 61 separate messages and
    // not one long one.
    for (int i = 1; i <= 61; ++i) script += "あ" + std::to_string(i) + "\n\n";
    UseScript(script);
    // A speed of 0 percent gives a character wait of 0, so the 61 messages print without waits
    // between characters.
    MessageSpeedPercent = 0;
    Entries backlog;
    at_node = [&](const ScriptStateNode& node) {
        if (node.m_nKind == TextScript::RETURN) backlog = Backlog();
    };
    Play();
    // With 60 entries kept, the 61st message pushes out あ1, so the list runs from あ2 to あ61. The
    // size is asserted first because front() and back() need a list that is not empty.
    ASSERT_EQ(backlog.size(), 60u);
    EXPECT_EQ(backlog.front().first, "あ2");
    EXPECT_EQ(backlog.back().first, "あ61");
}

TEST_F(SessionTest, TheCharacterWaitIsTheBaseWaitScaledByTheMessageSpeed) {
    UseScript("あいうえお\n.DOF\n");
    AutoDelay = 600;
    struct Case {
        int percent;
        // The wait expected in milliseconds, which is 10 times percent over 100: 50 gives 5 and
        // 400 gives 40.
        int delay;
    } cases[] = {{0, 0}, {50, 5}, {100, 10}, {200, 20}, {400, 40}};
    for (const Case& c : cases) {
        MessageSpeedPercent = c.percent;
        // The same script plays once per case. Emptying the list leaves only this case's nodes for
        // the frame difference taken below.
        seen.clear();
        TextScript::DxMessView2* view = nullptr;
        // Both start at -1, a value no case expects, so the checks fail if the .DOF node is never
        // reached.
        int delay = -1, auto_delay = -1;
        uint32_t flags = 0;
        // The lambda refers to locals of this pass through the loop, so at_node has to be set
        // again before each Play().
        at_node = [&](const ScriptStateNode& node) {
            if (node.m_nKind != TextScript::DOF) return;
            view = View();
            delay = view->charDelay;
            auto_delay = view->autoDelay;
            flags = static_cast<TextScript::DxMessBase*>(view)->GetFlags();
            EXPECT_EQ(view->callback, &ThrowIfFontChanged);
        };
        Play();
        EXPECT_EQ(delay, c.delay) << c.percent;
        // Unlike the character wait, the automatic delay is not scaled: 600 arrives as 600 at
        // every speed.
        EXPECT_EQ(auto_delay, 600);
        EXPECT_NE(flags & DxDraw::TEXT_ANTIALIAS, 0u);
        // Five characters, each waiting at least one frame once it has a delay.
        const uint64_t frames = Seen("DOF")->frame - Seen("MESSAGE")->frame;
        // The formula turns milliseconds into frames at 60 a second, rounded up. A wait of 5 gives
        // (300 + 999) / 1000 = 1 frame, and 40 gives (2400 + 999) / 1000 = 3, so five characters
        // then need at least 1 + 15 = 16 frames.
        if (c.delay == 0)
            EXPECT_EQ(frames, 1u) << "the frame after the clear only";
        else
            EXPECT_GE(frames, 1u + 5u * ((c.delay * 60 + 999) / 1000)) << c.percent;
    }
}

TEST_F(SessionTest, AFontChangeWhilePrintingPrintsTheMessageAgainInTheNewFace) {
    UseScript("あいうえおかきくけこ\n.DOF\n");
    // Declared outside the hook so that the probe lives on after the MESSAGE node returns to the
    // run loop. It is made only when that node starts, so that frame 4 falls while the ten
    // characters are still printing.
    std::unique_ptr<FrameProbe> probe;
    POINT end{};
    Entries backlog;
    at_node = [&](const ScriptStateNode& node) {
        if (node.m_nKind == TextScript::MESSAGE)
            probe = std::make_unique<FrameProbe>([&](int frame) {
                if (frame != 4) return;
                CopyString(ConfigData.fontName, kFontNameChars, U("ＭＳ ゴシック"));
                // Or-ing the bit in leaves other pending settings alone. The session has to clear
                // it once the new font is in use, which is checked after the play.
                SettingsChanged |= SETTINGS_FONT;
            });
        if (node.m_nKind == TextScript::DOF) {
            end = View()->GetTextPos();
            backlog = Backlog();
        }
    };
    Play();
    probe.reset();
    EXPECT_EQ(fonts.fonts.opened.back().face, U("ＭＳ ゴシック"));
    EXPECT_EQ(fonts.fonts.opened.back().height, 32);
    EXPECT_EQ(SettingsChanged & SETTINGS_FONT, 0u);
    EXPECT_EQ(end, (POINT{10 * 32, 32})) << "printed again from the start of the second line";
    // Printing again must not record again: the interrupted and the repeated printing share one
    // backlog entry.
    EXPECT_EQ(backlog.size(), 1u);
    // Four frames pass before the change, then all ten characters print anew at one frame or more
    // each. Going on from the fifth character would take fewer.
    EXPECT_GE(Seen("DOF")->frame - Seen("MESSAGE")->frame, 4u + 10u);
}

TEST_F(SessionTest, WhileSkippingAMessagePrintsAtOnceAndNoVoiceStarts) {
    UseScript("@VA\nあいうえおかきくけこ\n.DOF\n@VB\n.DOF\n");
    Strings voices;
    POINT end{};
    at_node = [&](const ScriptStateNode& node) {
        // Skipping is switched on while the first voice line starts, before any message has run,
        // so VA must never be heard. At VOI VB the message has been seen and the condition no
        // longer holds.
        if (node.m_nKind == TextScript::VOI && Seen("MESSAGE") == nullptr) SkipMode = 1;
        if (node.m_nKind == TextScript::DOF) {
            voices.push_back(VoicePlaying());
            end = View()->GetTextPos();
        }
    };
    Play();
    EXPECT_EQ(voices, (Strings{"", ""}));
    EXPECT_EQ(end, (POINT{10 * 32, 32}));
    EXPECT_EQ(Seen("DOF")->frame - Seen("MESSAGE")->frame, 1u);

    // A voice line while skipping stops the voice that plays.
    seen.clear();
    voices.clear();
    // This time skipping begins only at the first .DOF, after VA was heard there. VOI VB then runs
    // while skipping, so the second .DOF finds silence: neither VA nor VB plays.
    at_node = [&](const ScriptStateNode& node) {
        if (node.m_nKind == TextScript::DOF) {
            voices.push_back(VoicePlaying());
            SkipMode = 1;
        }
    };
    Play();
    EXPECT_EQ(voices, (Strings{"VA", ""}));
}

TEST_F(SessionTest, GrpBlackWhiteAndPicturesReachTheScreenThroughTheirTransitions) {
    UseScript(
        ".GRP BGA0000\n"
        "あ\n"
        ".GRP WHITE\n"
        ".GRP black\n"
        ".GRP bga0000\n"
        "い\n",
        {{"BGA0000.png", SolidPng(8, 8, kRedPng)}});
    // The screen at (2, 2), where the 8 x 8 picture lies, and at (400, 300),
    // which only the fills reach, after every frame.
    std::vector<uint32_t> corner, middle;
    const uint64_t origin = platform_.frame();
    // The probe adds one sample per frame to both lists, so an index into them is a number of
    // frames since origin, which is read just before.
    FrameProbe probe([&](int) {
        corner.push_back(Shown(2, 2));
        middle.push_back(Shown(400, 300));
    });
    Strings states;
    std::vector<std::u16string> album;
    at_node = [&](const ScriptStateNode& node) {
        // Kind 0 goes with a black base, 1 with white and 2 with the BGA picture. PendingScreen is
        // 3 while a composed picture waits for its message, 0 once it is flushed and 1 after a
        // fill.
        states.push_back(std::to_string(PageState[PAGE_BASE].kind) + " " + std::to_string(PendingScreen));
        if (node.m_nKind == TextScript::RETURN) album = *AlbumList;
    };
    Play();
    ASSERT_EQ(Order(), (Strings{"GRP BGA0000", "MESSAGE あ", "GRP WHITE", "GRP BLACK", "GRP BGA0000", "MESSAGE い",
                                "RETURN"}));
    // Base kind and PendingScreen as each node starts: the code waits on
    // BackSurface until the message flushes it.
    EXPECT_EQ(states, (Strings{"0 1", "2 3", "2 0", "1 1", "0 1", "2 3", "2 0"}));
    EXPECT_EQ(album, std::vector<std::u16string>{u"BGA"}) << "one album name for both codes";

    // Frames of the trace: node i starts after frame seen[i].frame - origin.
    auto start = [&](int i) { return static_cast<size_t>(seen[static_cast<size_t>(i)].frame - origin); };
    // The first picture fades in over the black screen in 129 frames.
    ASSERT_GE(start(2) - start(1), 129u);
    // Red may stay level between two frames but never drop. The sample at 64, halfway through the
    // 129, must lie strictly between the ends, so a picture that appears in one step would fail.
    for (size_t f = start(1) + 1; f < start(1) + 129; ++f) EXPECT_GE(Red(corner[f]), Red(corner[f - 1])) << f;
    EXPECT_GT(Red(corner[start(1) + 64]), 0);
    EXPECT_LT(Red(corner[start(1) + 64]), 255);
    EXPECT_EQ(corner[start(2) - 1], 0xFF0000u);
    // The picture covers only the top left corner, so this point must still be black when the
    // corner is fully red.
    EXPECT_EQ(middle[start(2) - 1], 0x000000u);
    // WHITE fades the whole screen to white.
    EXPECT_GE(start(3) - start(2), 129u);
    EXPECT_GT(Red(middle[start(2) + 64]), 0);
    EXPECT_LT(Red(middle[start(2) + 64]), 255);
    // A fill needs no message to reach the screen: both points are already white when the next
    // .GRP starts.
    EXPECT_EQ(middle[start(3) - 1], 0xFFFFFFu);
    EXPECT_EQ(corner[start(3) - 1], 0xFFFFFFu);
    // BLACK fades it out.
    EXPECT_GE(start(4) - start(3), 130u);
    EXPECT_LT(Red(middle[start(3) + 64]), 255);
    EXPECT_EQ(middle[start(4) - 1], 0x000000u);
    EXPECT_EQ(corner[start(4) - 1], 0x000000u);
    // The next picture fades in again at the next message.
    EXPECT_EQ(start(5), start(4)) << "composing runs no frame";
    EXPECT_GE(start(6) - start(5), 129u);
    EXPECT_EQ(corner[start(6) - 1], 0xFF0000u);
}

TEST_F(SessionTest, WithFastDrawPicturesAndFillsAppearAtOnce) {
    UseScript(".GRP BGA0000\nあ\n.GRP WHITE\n.GRP BLACK\n.DOF\n", {{"BGA0000.png", SolidPng(8, 8, kRedPng)}});
    ConfigData.fastDraw = 1;
    uint32_t after_message = 0, after_white = 0;
    at_node = [&](const ScriptStateNode& node) {
        // Each node's result is read as the following node starts: the picture flushed by the
        // message at WHITE, the white fill at BLACK.
        if (node.m_nKind == TextScript::GRP && node.ArgView(0) == u"WHITE") after_message = Shown(2, 2);
        if (node.m_nKind == TextScript::GRP && node.ArgView(0) == u"BLACK") after_white = Shown(400, 300);
    };
    Play();
    EXPECT_EQ(after_message, 0xFF0000u);
    EXPECT_EQ(after_white, 0xFFFFFFu);
    EXPECT_LE(Seen("GRP", "WHITE")->frame - Seen("MESSAGE")->frame, 3u) << "flush, clear, one character";
    EXPECT_EQ(Seen("GRP", "BLACK")->frame - Seen("GRP", "WHITE")->frame, 1u);
    EXPECT_EQ(Seen("DOF")->frame - Seen("GRP", "BLACK")->frame, 1u);
}

// The five page-state records as "kind name".
std::string Records() {
    std::string s;
    for (const PAGESTATE& p : PageState) {
        if (!s.empty()) s += " | ";
        // A record with no name still gets the blank after its kind, which is why the expected
        // strings contain "0 " with a trailing space.
        s += std::to_string(p.kind) + " " + std::string(p.name);
    }
    return s;
}

TEST_F(SessionTest, TheCommandsKeepThePageStateThatASaveStores) {
    auto one = [](uint32_t argb) { return SolidPng(1, 1, argb); };
    UseScript(
        ".GRP BGA0102\n.CHL K010203\n.CHR A000300\n.CHL K010203\n.WAV MUSIC\n.WAV 00\n"
        ".S1A ONCE\n.S1B LOOP\n.S1M\n.S2A ONCE\n.S2B LOOP\n.S2M\n.GRP WHITE\n",
        {{"BGA0000.png", one(kRedPng)},
         {"BGA0100.png", one(kRedPng)},
         {"BGA0002.png", one(kRedPng)},
         {"H010000.png", one(kRedPng)},
         {"K000200.png", one(kRedPng)},
         {"K000003.png", one(kRedPng)},
         {"A000300.png", one(kRedPng)}});
    ConfigData.fastDraw = 1;
    Strings records;
    Strings effects;
    at_node = [&](const ScriptStateNode& node) {
        // Nothing has run yet at the first node, so it is left out. That way entry i shows the
        // state after script line i, and the 13 lines give 13 entries, the last one read at
        // RETURN.
        if (&node == CurrentSession->GetFirst()) return;
        records.push_back(Records());
        // One digit for each effect channel, 1 while it has a stream: "10" means that channel 1
        // plays and channel 2 is silent.
        effects.push_back(std::to_string(GetStreamId(1) != -1) + std::to_string(GetStreamId(2) != -1));
    };
    Play();
    // Clearing a record sets its kind to 0 but keeps its name, as in "0 K010203" after .CHR or "0
    // MUSIC" after .WAV 00. Even WHITE changes only the base kind. Code that reads a record must
    // therefore look at the kind before the name.
    EXPECT_EQ(records, (Strings{
                           "2 BGA0102 | 0  | 0  | 0  | 0 ",
                           "2 BGA0102 | 1 K010203 | 0  | 0  | 0 ",
                           "3 A000300 | 0 K010203 | 0  | 0  | 0 ",
                           "3 A000300 | 1 K010203 | 0  | 0  | 0 ",
                           "3 A000300 | 1 K010203 | 1 MUSIC | 0  | 0 ",
                           "3 A000300 | 1 K010203 | 0 MUSIC | 0  | 0 ",
                           "3 A000300 | 1 K010203 | 0 MUSIC | 1 ONCE | 0 ",
                           "3 A000300 | 1 K010203 | 0 MUSIC | 2 LOOP | 0 ",
                           "3 A000300 | 1 K010203 | 0 MUSIC | 0 LOOP | 0 ",
                           "3 A000300 | 1 K010203 | 0 MUSIC | 0 LOOP | 1 ONCE",
                           "3 A000300 | 1 K010203 | 0 MUSIC | 0 LOOP | 2 LOOP",
                           "3 A000300 | 1 K010203 | 0 MUSIC | 0 LOOP | 0 LOOP",
                           "1 A000300 | 0 K010203 | 0 MUSIC | 0 LOOP | 0 LOOP",
                       }));
    EXPECT_EQ(effects, (Strings{"00", "00", "00", "00", "00", "00", "10", "10", "00", "01", "01", "00", "00"}));
}

TEST_F(SessionTest, TheMusicAlreadyPlayingGoesOnAndAfterStopItStartsAgain) {
    UseScript(".WAV MUSIC\n.DOF\n.WAV music\n.DOF\n.WAV 00\n.DOF\n.WAV MUSIC\n.DOF\n.WAV OTHER\n.DOF\n");
    std::vector<int> ids;
    at_node = [&](const ScriptStateNode& node) {
        if (node.m_nKind == TextScript::DOF) ids.push_back(GetStreamId(0));
    };
    ConfigData.bgmVolume = 80;
    Play();
    ASSERT_EQ(ids.size(), 5u);
    EXPECT_NE(ids[0], -1);
    // The second .WAV writes the name in lower case, so this also requires that names are compared
    // without regard to case.
    EXPECT_EQ(ids[1], ids[0]) << "not restarted";
    EXPECT_EQ(ids[2], -1);
    EXPECT_NE(ids[3], -1);
    // A new stream id proves a real restart after the stop, not a return of the old stream.
    EXPECT_NE(ids[3], ids[0]);
    EXPECT_NE(ids[4], ids[3]);
    // Integer steps from left to right: 80 * 255 = 20400, / 100 = 204, / 10 = 20.
    EXPECT_EQ(ChannelState[0].volume, 80 * 255 / 100 / 10);
    EXPECT_EQ(std::u16string(ChannelState[0].name), u"OTHER");
}

TEST_F(SessionTest, FlashShowsTheWhiteSpriteNTimesAndLeavesAWhiteScreen) {
    UseScript(".FLS 3\n.DOF\n.FLS 0\n.DOF\n");
    std::vector<bool> white;
    FrameProbe probe([&](int) { white.push_back(Shown(400, 300) == 0xFFFFFF); });
    const uint64_t origin = platform_.frame();
    int children_after = 0;
    bool white_after_none = false;
    at_node = [&](const ScriptStateNode& node) {
        if (node.m_nKind != TextScript::DOF) return;
        int n = 0;
        for (ssView* v = screen_->GetFirstChild(); v; v = v->GetNextSibling()) ++n;
        children_after = n;
        if (Seen("FLS", "0")) white_after_none = PixelOf(*ScreenSprite->GetSurface(), 0, 0) == 0x00FFFFFFu;
        // The first flash has left the screen white. Painting it black here makes sure that the
        // white found after .FLS 0 comes from that command, which whitens the screen even with no
        // flashes to show.
        if (!Seen("FLS", "0")) ScreenSprite->GetSurface()->Fill(nullptr, 0, 255);  // black again for FLS 0
    };
    Play();
    EXPECT_EQ(children_after, 3) << "the flash sprite is gone";
    EXPECT_TRUE(white_after_none);
    // Three white runs of 100 ms (six frames) with gaps of the same; the
    // last run stays, as the screen itself is white then.
    const size_t end = static_cast<size_t>(Seen("DOF")->frame - origin);
    std::vector<int> runs;
    for (size_t f = 0; f < end; ++f) {
        // Starts a new count whenever the colour changes from the frame before; the f == 0 test
        // comes first so that white[-1] is never read.
        if (f == 0 || white[f] != white[f - 1]) runs.push_back(0);
        ++runs.back();
    }
    // Three white runs with two gaps between them make five, starting and ending with white.
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_TRUE(white[0]);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(runs[i], 6) << i;
    EXPECT_GE(runs[4], 7);
}

// Kept at namespace scope so that the lambda in runEnding can count without capturing anything.
// Each case sets it back to 0.
int endings = 0;

TEST_F(SessionTest, EndingsFadeToBlackHoldAndReturnToTheTitle) {
    GameSeams.runEnding = [] { ++endings; };
    struct Case {
        const char* command;
        // How many calls of runEnding the command should make: none for .END1, one each for .END
        // and .END2.
        int endings;
    } cases[] = {{".END1", 0}, {".END", 1}, {".END2 X", 1}};
    for (const Case& c : cases) {
        UseScript(std::string(".GRP WHITE\nあ\n") + c.command + "\n.DOF\n");
        // Makes the .GRP WHITE before the ending appear at once. The ending's own fade still takes
        // its 52 frames.
        ConfigData.fastDraw = 1;
        seen.clear();
        endings = 0;
        std::vector<int> reds;
        bool window_hidden = false;
        std::unique_ptr<FrameProbe> probe;
        at_node = [&](const ScriptStateNode& node) {
            // Relies on END1 lying between END and END2 in the node kinds, so that the range test
            // catches all three commands.
            if (node.m_nKind < TextScript::END || node.m_nKind > TextScript::END2) return;
            probe = std::make_unique<FrameProbe>([&](int) {
                if (!GameMessageWindow) return;  // the frame after the scene went
                reds.push_back(Red(Shown(400, 300)));
                // Overwritten on each frame, so the value checked later is that of the last frame
                // on which the window still existed.
                window_hidden = !GameMessageWindow->IsShown() && MessageShown == 0;
            });
        };
        EXPECT_EQ(Play(), kSessionTitle) << c.command;
        probe.reset();
        EXPECT_EQ(endings, c.endings) << c.command;
        EXPECT_EQ(Order().back().substr(0, 3), "END") << "nothing after it runs";
        // 52 frames of fade from white, one more, then three seconds.
        ASSERT_GE(reds.size(), 52u + 1u + 180u) << c.command;
        EXPECT_GT(reds[25], 0);
        EXPECT_LT(reds[25], 255);
        for (size_t f = 1; f < 52; ++f) EXPECT_LE(reds[f], reds[f - 1]) << f;
        // Index 52 is the 53rd sample, the first after the fade, and must be fully black.
        EXPECT_EQ(reds[52], 0);
        EXPECT_TRUE(window_hidden);
    }
}

TEST_F(SessionTest, TofClosesTheWindowAndTheNextMessageOpensIt) {
    UseScript("あ\n.TOF\n.DOF\nい\n.DOF\n");
    Strings states;
    at_node = [&](const ScriptStateNode& node) {
        // Two digits, the window's own state and then the MessageShown flag, which have to change
        // together: "11" open, "00" closed.
        if (node.m_nKind == TextScript::TOF || node.m_nKind == TextScript::DOF)
            states.push_back(std::to_string(GameMessageWindow->IsShown()) + std::to_string(MessageShown));
    };
    Play();
    EXPECT_EQ(states, (Strings{"11", "00", "11"}));
}

TEST_F(SessionTest, SceneFlagsUnlockUpperCasedNamesOnce) {
    UseScript(".SFS alpha\n.SFS ALPHA\n.SFS Beta\n.DOF\n");
    SceneNameList names;
    // Both start with the opposite of what is expected, so the test cannot pass if the hook never
    // reaches .DOF.
    bool found = false, other = true;
    at_node = [&](const ScriptStateNode& node) {
        if (node.m_nKind != TextScript::DOF) return;
        names = CurrentSession->sceneNames();
        found = CurrentSession->HasSceneName(u"Alpha");
        other = CurrentSession->HasSceneName(u"gamma");
    };
    Play();
    // alpha and ALPHA end up as one entry, and the names stand in the order they were unlocked.
    // The lookup ignores case too, since "Alpha" is found.
    EXPECT_EQ(names, (SceneNameList{u"ALPHA", u"BETA"}));
    EXPECT_TRUE(found);
    EXPECT_FALSE(other);
}

TEST_F(SessionTest, NotifyCloseSceneHidesTheWindowAndStopsEveryChannel) {
    UseScript(".WAV MUSIC\n.S1B LOOP\nあ\n.DOF\n");
    int closed = -1, other = -1;
    bool shown = true;
    at_node = [&](const ScriptStateNode& node) {
        if (node.m_nKind != TextScript::DOF) return;
        closed = CurrentSession->Notify(0x5000, 0, 0);
        // Two other codes are sent after the first one; each should answer 0, so that their sum is
        // 0.
        other = CurrentSession->Notify(0x5001, 0, 0) + CurrentSession->Notify(1, 0, 0);
        shown = GameMessageWindow->IsShown();
        // Music on channel 0 and a looping effect on channel 1 were started by the script.
        // Stopping has to empty the channel's name as well as drop its stream.
        for (int channel = 0; channel < kChannelCount; ++channel) {
            EXPECT_EQ(GetStreamId(channel), -1);
            EXPECT_EQ(ChannelState[channel].name[0], 0);
        }
    };
    Play();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(other, 0);
    EXPECT_FALSE(shown);
}

}  // namespace
}  // namespace nesu::test
