// The menu screens on the headless frame step, played the way a player
// meets them: game sessions over the demo game's archives (config.xml read
// as at start-up), the real title screen, and a player who moves the
// pointer and clicks once the screen shows what the test waits for. What
// shows is read back from the screen and compared with the pictures the
// screens cut their sprites from.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "lib/archive/archive.h"
#include "lib/combase/com_ptr.h"
#include "lib/text.h"
#include "script/config/page_screen_layout.h"
#include "script/config/system_config.h"
#include "script/pictures/script_image.h"
#include "script/screens/manual.h"
#include "script/screens/menu_screen.h"
#include "script/screens/title_screen.h"
#include "tests/script/play/session_fixture.h"

namespace nesu::test {

// Areas of the title sheet.
inline constexpr int kTitleButtonWidth = 248;
inline constexpr int kTitleButtonHeight = 40;
inline TEXANIM TitleFrame(int column, int row, bool hover) {
    TEXANIM f;
    f.width = kTitleButtonWidth;
    f.height = kTitleButtonHeight;
    f.left = column;
    f.top = (hover ? 896 : 608) + 48 * row;
    f.right = f.left + kTitleButtonWidth;
    f.bottom = f.top + kTitleButtonHeight;
    return f;
}

// The colours of PageScreenGame's page pictures.
inline constexpr uint32_t kPageBackground = 0x102030;  // the page above the buttons' frames
inline constexpr uint32_t kPageButtonFace = 0xE0C040;  // the frames of the three buttons

// A game of its own for the page screens: config.xml whose CG album and
// scene replay both have the given pages (thumbnails 40 x 30 in rows 40
// apart; the exit, previous-page and next-page buttons, 40 x 20, at
// (700, 550), (600, 550) and (650, 550)) and whose title menu stands at
// (100, 100); the title sheet with every column's frames in a grey of its
// own, the hover frames lighter; the first page picture of each screen
// (its screen in kPageBackground, the buttons' frames below it in
// kPageButtonFace) and a plain thumbnail sheet of each.
inline std::map<std::string, std::vector<uint8_t>> PageScreenGame(const std::string& pages) {
    const std::string layout =
        " width=\"40\" height=\"30\" thumbsize=\"50,40\" exit=\"700,550,40,20,0,620,0,640\" "
        "prev=\"600,550,40,20,40,620,40,640\" next=\"650,550,40,20,80,620,80,640\">";
    const std::string config =
        "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<config><system>"
        "<name first=\"a\" last=\"b\"/><title menu=\"100,100\"/><ending credit=\"0\"/>"
        "<bgm mode=\"title\" name=\"MUSIC\"/><bgm mode=\"cgmode\" name=\"OTHER\"/><chr/><chl/></system>"
        "<cgalbum" + layout + pages + "</cgalbum><sceneplay" + layout + pages + "</sceneplay></config>\n";
    const std::vector<uint8_t> page = Png(800, 680, [](int, int y) {
        return 0xFF000000u | (y < 600 ? kPageBackground : kPageButtonFace);
    });
    const std::vector<uint8_t> thumbs = SolidPng(100, 120, 0xFFC0C0C0);
    return {{"config.xml", std::vector<uint8_t>(config.begin(), config.end())},
            {"title/title.png", Png(800, 1176,
                                    [](int x, int y) -> uint32_t {
                                        if (y < 600) return 0xFF204060;
                                        return 0xFF808080 + 0x101010u * static_cast<uint32_t>(x / 256) +
                                               (y >= 896 ? 0x080808u : 0u);
                                    })},
            {"title/cg_p1.png", page},
            {"title/s_p1.png", page},
            {"title/cg_thumb1.png", thumbs},
            {"title/s_thumb1.png", thumbs}};
}

// The two page screens as a player reaches them and tells them apart.
struct PageScreenUnderTest {
    const char* name;
    std::u16string_view element;
    int extrasSlot;           // its button in the extras menu
    const char* pagePicture;  // page k (from 0) is this name followed by k + 1
    const char* thumbSheet;
    void (*unlock)(std::u16string_view flag);

    std::string PagePicture(int page) const { return pagePicture + std::to_string(page + 1); }
};
inline const PageScreenUnderTest kPageScreens[] = {
    {"CG album", kCgAlbumElement, 0, "title/cg_p", "title/cg_thumb1",
     [](std::u16string_view flag) { AlbumList->emplace_back(flag); }},
    {"scene replay", kScenePlayElement, 1, "title/s_p", "title/s_thumb1",
     [](std::u16string_view flag) { CurrentSession->AddSceneName(flag); }},
};

class ScreensTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        titles_shown = 0;
        GameSeams.titleScreen = [] {
            ++titles_shown;
            return TitleScreen();
        };
        demo_script_.reset(OpenSafArchive(Utf8ToUtf16(NESU_DEMO_DATA_DIR "script.saf")));
        demo_sound_.reset(OpenSafArchive(Utf8ToUtf16(NESU_DEMO_DATA_DIR "sound.saf")));
        ASSERT_TRUE(demo_script_ && demo_sound_);
        ScriptArchive = demo_script_.get();
        SoundArchive = demo_sound_.get();
        LoadSystemConfig();
        MainMenu->SetLabel(ID_TO_TITLE, u"タイトルに戻る(&X)");
        sheet = Picture("title/title");
        platform_.SetFrameLimit(40000);
        // The menu commands the screens meet, as the shell carries them out;
        // the load dialog's choice is menu_load_index.
        menu_load_index = -1;
        on_command = [this](int id) {
            if (id == ID_TO_TITLE) JumpRequest = JUMP_TITLE;
            if (id == ID_LOAD && menu_load_index != -1) {
                SetLoadSlot(menu_load_index);
                JumpRequest = JUMP_LOAD;
            }
            if (id == ID_MANUAL) ShowManual();
        };
        probe_ = std::make_unique<FrameProbe>([this](int) { Step(); });
    }
    void TearDown() override {
        probe_.reset();
        sheet = SurfaceRef();
        TitleMenuPosition = {};
        EndingPictureCount = 0;
        TitleMusicName.clear();
        AlbumMusicName.clear();
        SessionTest::TearDown();
    }

    // A session as SessionTest::Play runs it; an error exception leaving it
    // fails the test with its text (and the steps not taken).
    int Play(int code = 0) {
        try {
            return SessionTest::Play(code);
        } catch (const ExceptionHandle& e) {
            ADD_FAILURE() << "error exception: " << Utf16ToUtf8(e.message_view()) << " ("
                          << Utf16ToUtf8(e.source_view()) << ":" << e.line << ") steps left: " << StepsLeft();
            return -100;
        }
    }

    // A picture of the script archive, as the screens load it.
    static SurfaceRef Picture(const std::string& name) {
        return SurfaceRef(LoadScriptImage(ScriptArchive, Utf8ToUtf16(name), 0, 0));
    }

    // Whether the screen shows the picture's area at (x, y): every third
    // pixel of it in both directions where the picture is opaque, colour
    // only.
    bool Shows(int x, int y, const SurfaceRef& picture, const TEXANIM& area) const {
        const DxDraw::DxSurface& shown = *screen_->GetBackBuffer();
        for (int dy = 0; dy < area.height; dy += 3)
            for (int dx = 0; dx < area.width; dx += 3) {
                const uint32_t want = PixelOf(picture, area.left + dx, area.top + dy);
                if (want >> 24 != 0) continue;
                if ((PixelOf(shown, x + dx, y + dy) & 0xFFFFFF) != (want & 0xFFFFFF)) return false;
            }
        return true;
    }
    // Whether the screen shows the picture whole at (0, 0).
    bool ShowsWhole(const SurfaceRef& picture) const {
        return Shows(0, 0, picture, AreaFrame(0, 0, picture->GetWidth(), picture->GetRowCount()));
    }

    // The title sheet's frames in the slots of the title menu.
    POINT Slot(int row) const { return {TitleMenuPosition.x, TitleMenuPosition.y + 48 * row}; }
    bool ShowsButton(int column, int row, bool hover) const {
        const POINT p = Slot(row);
        return Shows(p.x, p.y, sheet, TitleFrame(column, row, hover));
    }
    // Slot `row` shows the title background (no button there).
    bool ShowsBackgroundAt(int row) const {
        const POINT p = Slot(row);
        return Shows(p.x, p.y, sheet, AreaFrame(p.x, p.y, kTitleButtonWidth, kTitleButtonHeight));
    }
    // The title's menu is up: the six buttons on their normal frames.
    bool TitleMenuUp() const {
        for (int row = 0; row < 6; ++row)
            if (!ShowsButton(0, row, false)) return false;
        return true;
    }
    // A point inside slot `row`.
    POINT InSlot(int row) const { return {Slot(row).x + 100, Slot(row).y + 20}; }

    // A page screen's button on its normal frame of the page picture, and
    // a point inside it.
    bool ShowsPageButton(const PageScreenLayout& layout, const SurfaceRef& page, int b) const {
        const PageButtonLayout& l = layout.buttons[b];
        return Shows(l.x, l.y, page, l.NormalFrame());
    }
    // The page picture shows above the items, and so does the button that
    // only some pages show (the previous or the next one).
    bool ShowsPage(const PageScreenLayout& layout, const SurfaceRef& page, int shown_button) const {
        return Shows(0, 0, page, AreaFrame(0, 0, 800, 130)) && ShowsPageButton(layout, page, shown_button);
    }
    static POINT InPageButton(const PageScreenLayout& layout, int b) {
        return {layout.buttons[b].x + 10, layout.buttons[b].y + 10};
    }

    // What the player does: each step waits until its condition holds at
    // the end of a frame, then acts; one step per frame, in order.
    void When(std::string what, std::function<bool()> ready, std::function<void()> act) {
        steps_.push_back({std::move(what), std::move(ready), std::move(act)});
    }
    void When(std::string what, std::function<bool()> ready) {
        When(std::move(what), std::move(ready), [] {});
    }
    // One play of the demo up to its first message, back to the title: the
    // prologue's picture (EVG) and scene (OPENING) are reached.
    void PlayOnce() {
        At("new game", [this] { Click(InSlot(1)); });
        at_node = [](const ScriptStateNode& node) {
            if (node.m_nKind == TextScript::MESSAGE) JumpRequest = JUMP_TITLE;
        };
        ASSERT_EQ(Play(), kSessionTitle);
        at_node = nullptr;
        seen.clear();
        titles_shown = 0;
    }

    // A condition that holds after n frames.
    static std::function<bool()> After(int n) {
        return [count = 0, n]() mutable { return ++count >= n; };
    }

    // A step taken once the title's menu is up.
    void At(std::string what, std::function<void()> act) {
        When(std::move(what), [this] { return TitleMenuUp(); }, std::move(act));
    }
    // The steps not reached, for a failure message.
    std::string StepsLeft() const {
        std::string out;
        for (const PlayerStep& s : steps_) out += "[" + s.what + "] ";
        return out;
    }
    bool AllStepsTaken() const { return steps_.empty(); }

    // Input from now on: the pointer moves at once, a button goes down at
    // the next frame and up at the one after.
    void Move(POINT p) { Schedule("0 move " + std::to_string(p.x) + " " + std::to_string(p.y) + "\n"); }
    void Click(POINT p, const char* button = "left") {
        Schedule("0 move " + std::to_string(p.x) + " " + std::to_string(p.y) + "\n1 button-down " + button +
                 "\n2 button-up " + button + "\n");
    }
    void RightClick(POINT p) { Click(p, "right"); }
    // Both buttons going down in the same frame.
    void ClickBoth(POINT p) {
        Schedule("0 move " + std::to_string(p.x) + " " + std::to_string(p.y) +
                 "\n1 button-down left\n1 button-down right\n2 button-up left\n2 button-up right\n");
    }

    // The views the screen holds besides the test's own.
    int Attached() const { return ScreenChildren() - 1; }
    int ScreenChildren() const {
        int n = 0;
        for (ssView* v = screen_->GetFirstChild(); v; v = v->GetNextSibling()) ++n;
        return n;
    }

    SurfaceRef sheet;
    static inline int titles_shown = 0;
    int menu_load_index = -1;

private:
    struct PlayerStep {
        std::string what;
        std::function<bool()> ready;
        std::function<void()> act;
    };
    void Step() {
        if (steps_.empty() || !steps_.front().ready()) return;
        std::function<void()> act = std::move(steps_.front().act);
        steps_.pop_front();
        act();
    }

    std::deque<PlayerStep> steps_;
    std::unique_ptr<FrameProbe> probe_;
    ComPtr<IArchive> demo_script_;
    ComPtr<IArchive> demo_sound_;
};

}  // namespace nesu::test
