/*
 * Checks that a message box text is built from a UTF-16 format and its arguments, and where it
 * then goes: into the current platform's log of boxes, or to the debug output as "caption: text"
 * when no platform is current.
 */
#include "dxdraw/error_box.h"

#include <gtest/gtest.h>

#include "lib/debug.h"
#include "platform/headless/headless_platform.h"
#include "platform/platform.h"

namespace nesu::DxDraw {
namespace {

TEST(ErrorBox, FormatsAndShowsOnTheCurrentPlatform) {
    platform::HeadlessPlatform p;
    platform::ScopedCurrentPlatform current(&p);
    ShowErrorBox(platform::Owner::kNone, u"DirectSound", u"SetCooperativeLevel(%x)", 0x88780032u);
    ShowErrorBox(platform::Owner::kMainWindow, u"long", u"%s", std::u16string(3000, u'x'));
    const auto& log = p.messageBoxes();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].box.caption, u"DirectSound");
    EXPECT_EQ(log[0].box.text, u"SetCooperativeLevel(88780032)");
    EXPECT_EQ(log[0].box.buttons, platform::MessageButtons::kOk);
    // The 3000 characters are cut to 1023, so an overlong argument shortens the text and the box
    // is still shown.
    EXPECT_EQ(log[1].box.text.size(), 1023u);
}

TEST(ErrorBox, WithoutAPlatformGoesToTheDebugOutput) {
    platform::ScopedCurrentPlatform none(nullptr);
    DebugCapture capture;
    ShowErrorBox(platform::Owner::kNone, u"DirectInput Initialize", u"code %d", 5);
    EXPECT_EQ(capture.text(), u"DirectInput Initialize: code 5\n");
}

}  // namespace
}  // namespace nesu::DxDraw
