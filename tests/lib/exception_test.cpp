/*
 * Checks that an ExceptionHandle carries source, line, pointer, type and message intact through a
 * throw, that long texts are cut, and that both report forms have the exact expected wording.
 * SetSource and Format fill the object and can be chained; Clear empties the texts again.
 */
#include "lib/exception.h"

#include <gtest/gtest.h>

#include "lib/debug.h"

namespace nesu {
namespace {

TEST(Exception, ThrowIdiomFillsEveryField) {
    try {
        throw MakeException(u"act", 224, kExceptionError, u"MakeACT: Empty Memory!!");
    } catch (const ExceptionHandle& e) {
        EXPECT_EQ(e.source_view(), u"act");
        EXPECT_EQ(e.line, 224);
        EXPECT_EQ(e.ptr, nullptr);
        EXPECT_EQ(e.message_view(), u"MakeACT: Empty Memory!!");
        // Compared with the number itself, so this also fixes the value of kExceptionError at 0.
        EXPECT_EQ(e.type, 0);
    }
}

TEST(Exception, FreshObjectIsValueInitialised) {
    ExceptionHandle e;
    EXPECT_EQ(e.source[0], 0);
    EXPECT_EQ(e.message[0], 0);
    EXPECT_EQ(e.line, 0);
    EXPECT_EQ(e.type, 0);
    EXPECT_EQ(e.ptr, nullptr);
}

TEST(Exception, LongTextIsCutAt255) {
    std::u16string long_text(400, u'x');
    ExceptionHandle e;
    ExceptionHandle copy = e.SetSource(long_text, 1).Format(0, nullptr, u"%s", long_text);
    EXPECT_EQ(copy.source_view().size(), 255u);
    EXPECT_EQ(copy.message_view().size(), 255u);
    // 255 units of the 400 are kept, which leaves index 255 for the terminator.
    EXPECT_EQ(copy.source[255], 0);
    EXPECT_EQ(copy.message[255], 0);
}

TEST(Exception, ClearKeepsLinePointerAndType) {
    ExceptionHandle e;
    int dummy = 0;
    e.SetSource(u"src", 7).Format(1, &dummy, u"Quit");
    e.Clear();
    EXPECT_EQ(e.source[0], 0);
    EXPECT_EQ(e.message[0], 0);
    // A cleared object is therefore not the same as a fresh one, whose line, type and pointer are
    // zero.
    EXPECT_EQ(e.line, 7);
    EXPECT_EQ(e.type, 1);
    EXPECT_EQ(e.ptr, &dummy);
}

TEST(Exception, ReportsInBothForms) {
    ExceptionHandle e = MakeException(u"script/scr_gui", 42, 0, u"セーブファイルを開けません\n");
    EXPECT_EQ(FormatExceptionBoxText(e),
              u"Type: 0\r\nSource: script/scr_gui\r\nLine: 42\r\nPtr: 0000000000000000\r\n"
              u"Message: セーブファイルを開けません\n");
    DebugCapture capture;
    WriteExceptionReport(e);
    std::vector<std::u16string> expected = {
        u"Exception Error:\n", u"    Type: 0\n",         u"  Source: script/scr_gui\n",
        u"    Line: 42\n",     u"     Ptr: 0000000000000000\n", u" Message: セーブファイルを開けません\n\n",
    };
    // The debug form ends its lines in LF alone and comes as one piece per line. It adds a line
    // end of its own, so a message that already has one ends in two.
    EXPECT_EQ(capture.pieces(), expected);
}

}  // namespace
}  // namespace nesu
