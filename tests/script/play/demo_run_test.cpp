// The demo game played from a new game to its ending on the headless
// backend: every page turned by the reader, its choice and its route
// screens answered with the left button, a quick save on the way and a
// second session that quick-loads it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lib/debug.h"
#include "script/pictures/script_image.h"
#include "script/saves/save_slots.h"
#include "script/textscript/script_state.h"
#include "tests/script/play/player_fixture.h"

namespace nesu::test {
namespace {

class DemoRunTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        const std::string dir = NESU_DEMO_DATA_DIR;
        system_.reset(OpenSafArchive(Utf8ToUtf16(dir + "system.saf")));
        script_.reset(OpenSafArchive(Utf8ToUtf16(dir + "script.saf")));
        sound_.reset(OpenSafArchive(Utf8ToUtf16(dir + "sound.saf")));
        ASSERT_TRUE(system_ && script_ && sound_) << "the demo archives in " << dir;
        SystemImage->Release();
        SystemImage = LoadScriptImage(system_.get(), u"SYSTEM", 0, 0);
        ScriptArchive = script_.get();
        SoundArchive = sound_.get();
        reader_turns_pages = true;
    }

    // The choices of a reader who takes the first line of every SEL and
    // clicks the left-most button of every route screen (clicks during the
    // turn banner's holds only shorten them).
    void AnswerChoices(const ScriptStateNode& node) {
        if (node.m_nKind == TextScript::SEL) ClickAt(300, 168, 4);
        if (node.m_nKind == TextScript::SSL) {
            std::string clicks = "1 move 120 300\n";
            for (int f = 140; f < 600; f += 20)
                clicks += std::to_string(f) + " button-down left\n" + std::to_string(f + 1) + " button-up left\n";
            Input(clicks);
        }
    }

    ComPtr<IArchive> system_, script_, sound_;
};

TEST_F(DemoRunTest, TheDemoPlaysToAnEndingAndAQuickSaveOnTheWayLoadsAtItsPage) {
    DebugCapture debug;
    size_t most_backlog = 0;
    int pages = 0, saved_page = -1;
    at_node = [&](const ScriptStateNode& node) {
        if (BacklogList) most_backlog = std::max(most_backlog, BacklogList->size());
        AnswerChoices(node);
        if (node.m_nKind != TextScript::PAGE || !MessageShown) return;
        // At the twelfth wait the reader quick-saves, then reads on.
        if (++pages == 12) {
            reader_turns_pages = false;
            saved_page = TextScript::CurrentPage;
            ClickButton(BUTTON_QUICKSAVE, 2);
            ClickAt(400, 300, 10);  // the notice
            Input("20 key-down 0x1C\n21 key-up 0x1C\n");
        } else {
            reader_turns_pages = true;
        }
    };
    EXPECT_EQ(Play(), kSessionTitle) << "an ending goes back to the title";
    const Strings order = Order();
    const auto count = [&](const std::string& kind) {
        int n = 0;
        for (const std::string& s : order) n += s.rfind(kind, 0) == 0;
        return n;
    };
    EXPECT_EQ(count("SEL "), 1) << "one choice (its first line runs the run of three)";
    EXPECT_EQ(count("SSL"), 2) << "two routes before the festival";
    EXPECT_TRUE(order.back().rfind("END", 0) == 0) << order.back();
    EXPECT_EQ(debug.text().find(u"Runtime Error"), std::u16string::npos);
    EXPECT_LE(most_backlog, kBacklogCapacity);
    EXPECT_GT(most_backlog, 0u);
    ASSERT_GE(saved_page, 0);
    EXPECT_EQ(FindQuickSave(), 90);
    EXPECT_TRUE(platform_.messageBoxes().empty());

    // The next session loads the quick save at once: it plays on from the
    // start of the page that was being read.
    seen.clear();
    int first_page = -1;
    at_node = [&](const ScriptStateNode& node) {
        if (first_page < 0) first_page = TextScript::CurrentPage;
        AnswerChoices(node);
    };
    reader_turns_pages = true;
    EXPECT_EQ(Play(kFirstQuickSaveNumber - 1 + kSessionLoadBase), kSessionTitle);
    EXPECT_EQ(first_page, saved_page);
    EXPECT_EQ(debug.text().find(u"Runtime Error"), std::u16string::npos);
}

}  // namespace
}  // namespace nesu::test
