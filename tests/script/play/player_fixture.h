// Sessions in which the player acts: the system image sheet with the
// areas of the message window's buttons, the page cursor, the panels and
// the backlog's scroll bar in colours of their own, input scheduled from a
// moment of the run, and probes of what the screen shows of them.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "lib/format.h"
#include "script/panels/message_window.h"
#include "tests/script/play/session_fixture.h"

namespace nesu::test {

inline constexpr uint32_t kButtonColour = 0xFFFFFF;  // the five buttons on the sheet
inline constexpr uint32_t kCursorColour = 0xFF0000;  // the page cursor
inline constexpr uint32_t kPanelColour = 0x00FF00;   // the panels of the choice, question and notice
inline constexpr uint32_t kBarColour = 0x0000FF;     // the backlog's scroll bar
inline constexpr uint32_t kThumbColour = 0xFFFF00;   // and its thumb

// The centre of message-window button i on the screen.
inline POINT ButtonCentre(int i) { return {776, 452 + 24 * i}; }

class PlayerTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        SystemImage->FillXYWH(752, 288, 48, 120, kButtonColour, 255);
        SystemImage->FillXYWH(752, 408, 24, 24, kCursorColour, 255);
        SystemImage->FillXYWH(72, 240, 584, 124, kPanelColour, 255);
        SystemImage->FillXYWH(0, 240, 32, 240, kBarColour, 255);
        SystemImage->FillXYWH(32, 240, 24, 32, kThumbColour, 255);
        reader_turns_pages = false;
    }
    void TearDown() override {
        probe_.reset();
        SessionTest::TearDown();
    }

    // Input from now on, at frames counted from now: "<frame> <action>"
    // lines of the headless script.
    void Input(const std::string& lines) { Schedule(lines); }
    // A left click at (x, y): the pointer there at `at`, the button down
    // one frame later and up again the frame after.
    void ClickAt(int x, int y, int at = 1) {
        Input(std::to_string(at) + " move " + std::to_string(x) + " " + std::to_string(y) + "\n" +
              std::to_string(at + 1) + " button-down left\n" + std::to_string(at + 2) + " button-up left\n");
    }
    void ClickButton(int button, int at = 1) { ClickAt(ButtonCentre(button).x, ButtonCentre(button).y, at); }
    // A key down at `at` and up `hold` frames later.
    void Press(int scan, int at = 1, int hold = 1) {
        Input(std::to_string(at) + " key-down " + std::to_string(scan) + "\n" + std::to_string(at + hold) +
              " key-up " + std::to_string(scan) + "\n");
    }

    // Calls `f` with the frame number at the end of every frame from now
    // (0 for the first), until the next WatchFrames or the test's end.
    void WatchFrames(std::function<void(int)> f) {
        probe_.reset();
        probe_ = std::make_unique<FrameProbe>(std::move(f));
    }
    void StopWatching() { probe_.reset(); }

    // What a button shows on screen: its brightness over the window.
    int ButtonShade(int button) const { return Red(Shown(ButtonCentre(button).x, ButtonCentre(button).y)); }
    static bool ButtonShown(int button) { return GameMessageWindow->buttons[button]->IsShown(); }
    static int ButtonLevel(int button) { return GameMessageWindow->buttons[button]->m_Blt.level; }
    bool MenuEnabled(int id) const { return MainMenu->IsEnabled(id); }

    // The n-th node seen (from 1) of this kind.
    const NodeSeen* NthSeen(const std::string& kind, int n) const {
        for (const NodeSeen& node : seen)
            if (node.kind == kind && --n == 0) return &node;
        return nullptr;
    }

    // What the backlog reads besides the history: config.xml with its face
    // table (voices of V... show face 1, of W... face 0) and the face sheet
    // of two 48 x 48 faces, face 0 cyan and face 1 magenta.
    static std::map<std::string, std::vector<uint8_t>> BacklogMembers(
        const std::string& faces = "<face chr=\"v\" number=\"1\"/><face chr=\"W\" number=\"0\"/>") {
        const std::string xml = "<config><system><backlog>" + faces + "</backlog></system></config>";
        return {{"config.xml", std::vector<uint8_t>(xml.begin(), xml.end())},
                {"title/backlogface.png", Png(96, 48, [](int x, int) { return x < 48 ? 0xFF00FFFFu : 0xFFFF00FFu; })}};
    }

    // The number of the frames run so far.
    uint64_t Now() const { return platform_.frame(); }

    // The views of the screen surface besides the scene and the fixture's
    // own view.
    int ExtraScreenViews() const {
        int n = 0;
        for (ssView* v = screen_->GetFirstChild(); v; v = v->GetNextSibling())
            if (v != view_ && v != SceneRoot && v != SceneTopGroup) ++n;
        return n;
    }

private:
    std::unique_ptr<FrameProbe> probe_;
};

}  // namespace nesu::test
