// The game's seven dialogs on the gtk backend, on a virtual X display with a
// window manager (run under xvfb-run): each is opened with its template and
// its controller (a stand-in where the real one needs a running session),
// and what the toolkit laid out and drew is read from its widgets: the
// dialog and every control at their places and sizes in the units of the
// dialog's font, inside the dialog, their texts drawn in that font, and no
// static text on more lines than its text needs, none cut off.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "lib/exception.h"
#include "lib/text.h"
#include "main/driver_dialog.h"
#include "platform/fonts/font_source.h"
#include "platform/gtk/gtk_platform.h"
#include "platform/platform.h"
#include "script/dialogs/debug_window.h"
#include "script/dialogs/hero_name_dialog.h"
#include "script/dialogs/save_load_dialog.h"
#include "script/dialogs/sound_settings_dialog.h"
#include "script/dialogs/system_settings_dialog.h"
#include "script/dialogs/variable_list_dialog.h"
#include "script/records/save_database.h"
#include "script/state/game_state.h"
#include "script/textscript/variables.h"
#include "tests/support/temp_folder.h"
#include "tests/support/window_manager.h"

namespace nesu {
namespace {

// A window manager on the display for the whole run, so that the dialogs
// are placed and decorated as on a desktop.
class WithWindowManager : public ::testing::Environment {
public:
    void SetUp() override {
        wm_ = std::make_unique<test::WindowManager>(std::string("python3 ") + NESU_TEST_SOURCE_DIR +
                                                    "/x_window.py wm");
        ASSERT_TRUE(wm_->ready()) << "no window manager";
    }
    void TearDown() override { wm_.reset(); }

private:
    std::unique_ptr<test::WindowManager> wm_;
};
::testing::Environment* const kWindowManager = ::testing::AddGlobalTestEnvironment(new WithWindowManager);

using platform::ControlKind;
using platform::ShownControl;
using platform::ShownWindow;

// The debug window's page information as a session at a page with a
// looping effect shows it.
class PageInfoShown : public platform::DialogController {
public:
    void OnInit(platform::Dialog& d) override {
        d.SetText(IDC_DEBUG_LINE, u"1234");
        d.SetText(IDC_DEBUG_PAGE_CHR, u"-----");
        d.SetText(IDC_DEBUG_PAGE_GRP, u"BGA2100");
        d.SetText(IDC_DEBUG_PAGE_CHL, u"-----");
        d.SetText(IDC_DEBUG_PAGE_WAV, u"M_FESTIVAL");
        d.SetText(IDC_DEBUG_PAGE_S1, u"SE_RAIN (Loop)");
        d.SetText(IDC_DEBUG_PAGE_S2, u"-----");
    }
    void OnCommand(platform::Dialog& d, int id) override {
        if (id == 2) d.End(-1);
    }
};

class GtkDialogs : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ::alarm(120);  // a dialog nobody closes would wait for ever
        platform_ = platform::CreatePlatform().release();
        ASSERT_EQ(platform_->name(), "gtk");
        platform::SetCurrentPlatform(platform_);
        ASSERT_TRUE(platform_->window().Create({u"nesu dialogs"}));
    }
    static void TearDownTestSuite() {
        platform::SetCurrentPlatform(nullptr);
        delete platform_;
    }

    // Runs the dialog until it is on the screen, closes it as its close box
    // does and answers what it showed.
    ShownWindow Open(const platform::DialogTemplate& t, platform::DialogController& controller) {
        ShownWindow shown;
        platform::SetShownHook(*platform_, [&](const ShownWindow& w) {
            if (w.kind != ShownWindow::Kind::kDialog) return false;
            shown = w;
            return true;
        });
        try {
            platform_->dialogs().RunDialog(platform::Owner::kMainWindow, t, controller);
        } catch (const ExceptionHandle& e) {
            ADD_FAILURE() << Utf16ToUtf8(t.title) << ": " << Utf16ToUtf8(e.message_view());
        }
        platform::SetShownHook(*platform_, nullptr);
        return shown;
    }

    static platform::Platform* platform_;
};

platform::Platform* GtkDialogs::platform_ = nullptr;

// The face the message text gets for the dialogs' "ＭＳ Ｐゴシック".
std::string DialogFace() {
    std::u16string error;
    auto face = platform::CreateFreeTypeFontSource()->Open({u"ＭＳ Ｐゴシック", 16}, &error);
    if (!face) return "none: " + Utf16ToUtf8(error);
    EXPECT_EQ(face->info().spacing, platform::FontSpacing::kProportional);
    return Utf16ToUtf8(face->info().family);
}

void ExpectLaidOut(const platform::DialogTemplate& t, const ShownWindow& w) {
    SCOPED_TRACE(Utf16ToUtf8(t.title));
    ASSERT_FALSE(w.controls.empty()) << "the dialog was not shown";
    static const std::string face = DialogFace();
    const int width = w.screen.right - w.screen.left, height = w.screen.bottom - w.screen.top;
    EXPECT_EQ(width, std::lround(t.width * w.unitWidth));
    EXPECT_EQ(height, std::lround(t.height * w.unitHeight));
    for (const ShownControl& c : w.controls) {
        const std::string what = std::to_string(c.id) + " " + Utf16ToUtf8(c.text);
        EXPECT_GE(c.area.left, 0) << what;
        EXPECT_GE(c.area.top, 0) << what;
        EXPECT_LE(c.area.right, width) << what;
        EXPECT_LE(c.area.bottom, height) << what;
        // At its place and size in the dialog's units: a static text as
        // wide as its text needs, a drop-down one line tall.
        const auto x = [&](int units) { return std::lround(units * w.unitWidth); };
        const auto y = [&](int units) { return std::lround(units * w.unitHeight); };
        EXPECT_EQ(c.area.left, x(c.units.left)) << what;
        EXPECT_EQ(c.area.top, y(c.units.top)) << what;
        const int shown_width = c.area.right - c.area.left, shown_height = c.area.bottom - c.area.top;
        if (c.kind == ControlKind::kStatic) {
            EXPECT_GE(shown_width, x(c.units.right - c.units.left)) << what;
        } else {
            EXPECT_EQ(shown_width, x(c.units.right - c.units.left)) << what;
        }
        if (c.kind == ControlKind::kComboBox) {
            EXPECT_LT(shown_height, y(16)) << what << ": one line tall";
        } else {
            EXPECT_EQ(shown_height, y(c.units.bottom - c.units.top)) << what;
        }
        if (c.kind != ControlKind::kPicture && c.kind != ControlKind::kTrackbar && c.kind != ControlKind::kListBox) {
            EXPECT_EQ(c.fontFamily, face) << what;
            EXPECT_EQ(c.fontPoints, 9) << what;
        }
        if (c.kind != ControlKind::kStatic) continue;
        if (c.oneLineWidth <= c.area.right - c.area.left) {
            EXPECT_EQ(c.lines, 1) << what;
        }
        EXPECT_LE(c.lines * c.lineHeight, c.area.bottom - c.area.top) << what << ": lines cut off";
        EXPECT_FALSE(c.shortened) << what;
    }
}

TEST_F(GtkDialogs, EachIsLaidOutInsideItselfWithItsTextsOnTheLinesTheyNeed) {
    test::TempFolder folder;
    TheSaveDatabase.SetFolder(folder.U16(""));
    SceneNameList scenes;
    AlbumNameList album;
    OpenSaveDatabase(scenes, album);
    FontList = {u"IPAGothic", u"IPAMincho", u"ＭＳ ゴシック", u"ＭＳ 明朝"};

    std::vector<DDDRIVERINFO> drivers;
    for (const platform::Monitor& m : platform_->display().Monitors()) drivers.push_back({m.description, m.name});
    SelectDriverDlgProc driver(static_cast<int>(drivers.size()), drivers.data());
    ExpectLaidOut(SelectDriverDialogTemplate(), Open(SelectDriverDialogTemplate(), driver));

    for (int mode : {kSaveMode, kLoadMode}) {
        SaveLoadDlgProc slots({mode, 99, 2});
        ExpectLaidOut(SaveLoadDialogTemplate(), Open(SaveLoadDialogTemplate(), slots));
    }

    CONFIGDATA copy = ConfigData;
    SystemSettingsDlgProc system(copy);
    ExpectLaidOut(SystemSettingsDialogTemplate(), Open(SystemSettingsDialogTemplate(), system));
    SoundSettingsDlgProc sound(copy);
    ExpectLaidOut(SoundSettingsDialogTemplate(), Open(SoundSettingsDialogTemplate(), sound));
    HeroNameDlgProc hero;
    ExpectLaidOut(HeroNameDialogTemplate(), Open(HeroNameDialogTemplate(), hero));
    PageInfoShown page;
    ExpectLaidOut(DebugWindowTemplate(), Open(DebugWindowTemplate(), page));
    VariableListDlgProc variables;
    ExpectLaidOut(VariableListTemplate(), Open(VariableListTemplate(), variables));
    TheSaveDatabase.SetFolder(u"");
}

}  // namespace
}  // namespace nesu
