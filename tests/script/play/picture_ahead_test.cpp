// The next background decoded ahead inside a real session: where the run
// looks for it, that it is what the GRP command then shows, and
// that a jump away leaves nothing of it behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "lib/debug.h"
#include "lib/text.h"
#include "script/pictures/picture_jobs.h"
#include "script/play/script_state_app.h"
#include "script/textscript/history.h"
#include "tests/script/play/session_fixture.h"
#include "tools/picture_writers/picture_writers.h"

namespace nesu::test {
namespace {

constexpr uint32_t kGreenPng = 0xFF00FF00;
constexpr uint32_t kBluePng = 0xFF0000FF;

// A picture with a damaged ancillary chunk of the given name, which libpng
// warns about as it decodes it.
std::vector<uint8_t> Warning(std::vector<uint8_t> png, const char name[4]) {
    std::vector<uint8_t> chunk;
    pictures::AppendPngChunk(chunk, name, {1, 2, 3});
    chunk.back() ^= 1;
    png.insert(png.begin() + 33, chunk.begin(), chunk.end());  // behind the signature and IHDR
    return png;
}

// BGA0100's layer covers the left half of the 8 x 8 base.
std::map<std::string, std::vector<uint8_t>> Pictures() {
    return {
        {"BGA0000.png", Warning(SolidPng(8, 8, kRedPng), "aaAa")},
        {"BGA0100.png", Warning(Png(8, 8, [](int x, int) { return x < 4 ? kGreenPng : 0u; }), "bbBb")},
        {"BGC0000.png", SolidPng(8, 8, kBluePng)},
    };
}

bool PicturesLoaded(const char16_t* name) {
    const std::vector<std::u16string> names = PictureHistoryNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

class PictureAheadTest : public SessionTest {
protected:
    ~PictureAheadTest() override { ClearPictureHistory(); }

    // The code decoded ahead as each node starts, "KIND:code".
    Strings AheadAtEachNode() {
        Strings out;
        at_node = [&](const ScriptStateNode& node) {
            out.push_back(KindName(node.m_nKind) + ":" + Utf16ToUtf8(DecodedAheadCode()));
        };
        Play();
        at_node = nullptr;
        return out;
    }
};

TEST_F(PictureAheadTest, TheNextBackgroundDecodesFromThePageBreakBeforeItUntilItsGrp) {
    struct Case {
        const char* what;
        std::string script;
        Strings ahead;
    };
    // From the run's start on, then from each page break with nothing
    // decoded ahead.
    const Case cases[] = {
        {"through sound, labels, variables, text and page breaks",
         "あ\n\n.WAV MUSIC\n.LAB HERE\n.PST X = 1\n.SFS S\nい\n\nう\n.GRP BGA0100\nえ\n",
         {"MESSAGE:BGA0100", "PAGE:BGA0100", "WAV:BGA0100", "LAB:BGA0100", "PST:BGA0100", "SFS:BGA0100",
          "MESSAGE:BGA0100", "PAGE:BGA0100", "MESSAGE:BGA0100", "GRP:BGA0100", "MESSAGE:", "RETURN:"}},
        {"the run's first, from its start", ".WAV MUSIC\n.GRP BGA0100\nあ\n",
         {"WAV:BGA0100", "GRP:BGA0100", "MESSAGE:", "RETURN:"}},
        {"one after the other", "あ\n\n.GRP BGA0100\nい\n\n.GRP BGC0000\nう\n",
         {"MESSAGE:BGA0100", "PAGE:BGA0100", "GRP:BGA0100", "MESSAGE:", "PAGE:", "GRP:BGC0000", "MESSAGE:",
          "RETURN:"}},
        {"not past a jump", "あ\n\n.JMP THERE\n.GRP BGA0100\n\n.LAB THERE\nい\n",
         {"MESSAGE:", "PAGE:", "JMP:", "PAGE:", "LAB:", "MESSAGE:", "RETURN:"}},
        {"not past a fill", "あ\n\n.GRP BLACK\n.GRP BGA0100\nい\n",
         {"MESSAGE:", "PAGE:", "GRP:", "GRP:", "MESSAGE:", "RETURN:"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UseScript(c.script, Pictures());
        EXPECT_EQ(AheadAtEachNode(), c.ahead);
        EXPECT_TRUE(DecodedAheadCode().empty()) << "nothing is left after the session";
    }
}

TEST_F(PictureAheadTest, ThePictureDecodedAheadIsTheOneShownAndSpeaksAtItsGrp) {
    UseScript("あ\n\n.GRP BGA0100\nい\n", Pictures());
    DebugCapture capture;
    std::u16string said_before_grp;
    uint32_t left = 0, right = 0;
    at_node = [&](const ScriptStateNode& node) {
        if (node.m_nKind == TextScript::GRP) said_before_grp = capture.text();
        if (node.m_nKind == TextScript::RETURN) {
            left = Shown(1, 1);
            right = Shown(6, 1);
        }
    };
    Play();
    EXPECT_EQ(said_before_grp.find(u"libpng"), std::u16string::npos) << "decoded ahead, it waits for its GRP";
    const std::u16string said = capture.text();
    const size_t base = said.find(u"aaAa"), layer = said.find(u"bbBb");
    EXPECT_NE(base, std::u16string::npos);
    EXPECT_NE(layer, std::u16string::npos);
    EXPECT_LT(base, layer);
    EXPECT_EQ(left, 0x00FF00u);
    EXPECT_EQ(right, 0xFF0000u);
}

TEST_F(PictureAheadTest, AJumpAwayFromTheWaitingPageLeavesNothingOfWhatWasDecodedAhead) {
    const std::string script = "あ\n\n.GRP BGA0100\nい\n\n.LAB THERE\n.GRP BGC0000\nう\n";
    struct Case {
        const char* what;
        int request;  // a menu jump, or JUMP_NONE for the debug window's
    };
    const Case cases[] = {
        {"back to the title", JUMP_TITLE},
        {"a load", JUMP_LOAD},
        {"the scenario back", JUMP_REWIND},
        {"the debug window's jump", JUMP_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UseScript(script, Pictures());
        seen.clear();
        ClearPictureHistory();
        reader_turns_pages = false;
        int titles = 0;
        title = [&] { return titles++ == 0 ? 1 : 0; };  // a new game, then leave
        DebugOption = c.request == JUMP_NONE ? 1 : 0;
        std::unique_ptr<FrameProbe> probe;
        std::u16string ahead_while_waiting;
        uint32_t shown_at_there = 0;
        std::u16string ahead_after_jump = u"no jump";
        at_node = [&](const ScriptStateNode& node) {
            if (node.m_nKind == TextScript::PAGE && node.m_nPage == 2) ahead_after_jump = DecodedAheadCode();
            if (node.m_nKind == TextScript::PAGE && node.m_nPage == 1 && !probe) {
                probe = std::make_unique<FrameProbe>([&](int frame) {
                    if (frame == 2) ahead_while_waiting = DecodedAheadCode();
                    if (frame != 3) return;
                    reader_turns_pages = true;  // where the run goes on, it is read
                    if (c.request != JUMP_NONE) {
                        JumpRequest = c.request;
                        return;
                    }
                    CopyString(CurrentSession->jumpLabel, ScriptStateGroup_App::kJumpLabelChars, u"there");
                    CurrentSession->jumpFlag = 1;
                    Schedule("1 key-down 0x1C\n2 key-up 0x1C\n");
                });
            }
            if (node.m_nKind == TextScript::RETURN) shown_at_there = Shown(1, 1);
        };
        DebugCapture capture;
        Play();
        probe.reset();
        EXPECT_EQ(ahead_while_waiting, u"BGA0100");
        EXPECT_TRUE(DecodedAheadCode().empty());
        const std::u16string said = capture.text();
        if (c.request == JUMP_REWIND) {
            // The page is played again from its start, its next page too:
            // the pictures speak once, for the GRP that shows them.
            EXPECT_NE(Seen("GRP", "BGA0100"), nullptr);
            const size_t first = said.find(u"aaAa");
            ASSERT_NE(first, std::u16string::npos);
            EXPECT_EQ(said.find(u"aaAa", first + 1), std::u16string::npos) << Utf16ToUtf8(said);
            DebugOption = 0;
            continue;
        }
        EXPECT_EQ(said.find(u"aaAa"), std::u16string::npos) << Utf16ToUtf8(said);
        EXPECT_EQ(said.find(u"bbBb"), std::u16string::npos);
        EXPECT_FALSE(PicturesLoaded(u"BGA0000"));
        EXPECT_FALSE(PicturesLoaded(u"BGA0100"));
        EXPECT_EQ(Seen("GRP", "BGA0100"), nullptr);
        if (c.request == JUMP_NONE) {
            // The jump lets go at once; the road jumped to shows its own
            // picture.
            EXPECT_EQ(ahead_after_jump, u"");
            EXPECT_NE(Seen("GRP", "BGC0000"), nullptr);
            EXPECT_EQ(shown_at_there, 0x0000FFu);
        }
        DebugOption = 0;
    }
}

}  // namespace
}  // namespace nesu::test
