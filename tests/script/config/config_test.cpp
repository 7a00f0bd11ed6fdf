// config.xml: the value formats, a whole file read by each of its readers,
// and broken files, each with the error that names what is wrong.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/debug.h"
#include "script/config/backlog_faces.h"
#include "script/config/config_file.h"
#include "script/config/page_screen_layout.h"
#include "script/config/system_config.h"
#include "script/config/value_formats.h"
#include "script/records/save_records.h"
#include "tests/script/game_fixture.h"
#include "tests/support/u16.h"

namespace nesu {
namespace {

using test::U;
using Parts = std::vector<std::u16string>;

// Feeds readers an archive whose config.xml holds the sample text kConfig, or that text with one
// or more passages replaced, and checks the globals, tables and layouts they produce.
// LoadSystemConfig writes into process-wide values, so the fixture resets those around its tests;
// the backlog and page-layout readers return their results instead. Tests keep the archive scope
// in a local variable while a reader runs. Broken input is expected to end in one thrown error
// whose text names the element or attribute, while unreadable numbers in several optional-looking
// values just leave the earlier value.
std::vector<uint8_t> SjisBytes(const std::string& utf8) {
    const std::string sjis = test::Sjis(utf8);
    return std::vector<uint8_t>(sjis.begin(), sjis.end());
}

// ---- value formats ----

TEST(ConfigValues, NumberListsReadAsScanfReadsThem) {
    // Reading stops at the first thing that does not fit, and the result counts the numbers stored
    // up to there. For "12abc,3" the 12 is stored, the 'a' is not the comma that has to follow, so
    // the count is 1 and the second field stays 7. Numbers too large for an int end at the limits;
    // the lower one is written as a subtraction because 2147483648 is not an int literal.
    struct Case {
        std::u16string text;
        int read;
        int a, b;  // the fields after reading, both 7 before
    } cases[] = {
        {u"120,380", 2, 120, 380},
        {u"120, 380", 2, 120, 380},   // blanks after the comma
        {u" 120,\t380", 2, 120, 380},
        {u"120 ,380", 1, 120, 7},     // a blank before the comma ends the reading
        {u"-5,+6", 2, -5, 6},
        {u"12abc,3", 1, 12, 7},
        {u"abc,3", 0, 7, 7},
        {u"", 0, 7, 7},
        {u"1,", 1, 1, 7},
        {u"99999999999,-99999999999", 2, 2147483647, -2147483647 - 1},
    };
    for (const Case& c : cases) {
        // Starting at 7 and not at 0 tells a field that was left alone from one that was read as
        // zero.
        int fields[2] = {7, 7};
        EXPECT_EQ(ScanIntList(c.text, fields, 2), c.read) << Utf16ToUtf8(c.text);
        EXPECT_EQ(fields[0], c.a) << Utf16ToUtf8(c.text);
        EXPECT_EQ(fields[1], c.b) << Utf16ToUtf8(c.text);
    }
}

TEST(ConfigValues, DecimalsWordsAndCommaLists) {
    // ReadDecimal has no count to return, so text without a number gives the same 0 as a real
    // zero. Leading blanks are skipped and anything after the digits is dropped.
    EXPECT_EQ(ReadDecimal(u"-40"), -40);
    EXPECT_EQ(ReadDecimal(u"  12px"), 12);
    EXPECT_EQ(ReadDecimal(u"abc"), 0);
    EXPECT_EQ(ReadDecimal(u""), 0);
    // Leading blanks are skipped and the next blank ends the word; a text of blanks alone gives an
    // empty word, not an error.
    EXPECT_EQ(ScanWord(u"  sora ai"), u"sora");
    EXPECT_EQ(ScanWord(u"   "), u"");

    // Each comma makes one more part, so "A,,B" with two commas gives three, the middle one empty.
    // For the same reason the empty text gives one empty part and not an empty list. Blanks stay
    // in the parts, so a caller that wants them gone has to trim them itself.
    struct Case {
        std::u16string text;
        Parts parts;
    } cases[] = {
        {u"EVA0100,EVA0110", {u"EVA0100", u"EVA0110"}},
        {u"EVA0100", {u"EVA0100"}},
        {u"A,,B", {u"A", u"", u"B"}},
        {u"A,", {u"A", u""}},
        {u",A", {u"", u"A"}},
        {u"", {u""}},
        {u" A , B", {u" A ", u" B"}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitComma(c.text), c.parts) << Utf16ToUtf8(c.text);
}

// ---- the file ----

const char* const kConfig = R"(<?xml version="1.0" encoding="Shift_JIS"?>
<config>
  <system>
    <name first="太郎" last="山田"/>
    <title menu="120, 380"/>
    <ending credit="12"/>
    <bgm mode="title" name="op01"/>
    <bgm mode="other" name="ignored"/>
    <bgm mode="cgmode" name="memories"/>
    <bgm mode="title" name="op02"/>
    <chr>
      <pos name="a" x="100"/>
      <pos name="*" x="-40"/>
      <pos name="Kou" x="abc"/>
    </chr>
    <chl>
      <pos name="k" x=" 560"/>
    </chl>
    <backlog>
      <face chr="a" number="0"/>
      <face chr=" sora" number="3"/>
      <face chr="m" number="1"/>
    </backlog>
  </system>
  <cgalbum width="abc" height="90" thumbsize="150, 110" exit="700,540,80,40,0,600,80,600"
           prev="20,540,60,40,0,640,60,640" next="100,540,60,40,60,640,120,640">
    <page>
      <cg pos="40,60" flag="EVA">EVA0100,EVA0110</cg>
      <cg pos="200, 60" flag="evb">EVB0100,
        EVB0200</cg>
      <note/>
    </page>
    <page>
      <cg pos="40,60" flag="EVC">EVC0100</cg>
    </page>
  </cgalbum>
  <sceneplay width="140" height="105" thumbsize="150,110" exit="1,2,3,4,5,6,7,8"
             prev="9,10,11,12,13,14,15,16" next="17,18,19,20,21,22,23,24">
    <page>
      <cg pos="40,60" flag="scene01"/>
    </page>
  </sceneplay>
</config>
)";

// Gives tests a known start for the values LoadSystemConfig may leave alone, and keeps records
// from leaking into a later test.
class ConfigFileTest : public ::testing::Test {
protected:
    // Several tests rely on these zeros and empty names: an attribute that is only partly readable
    // is expected to show the reset value in its unread half.
    ConfigFileTest() {
        ClearCommonData();
        TitleMenuPosition = {0, 0};
        EndingPictureCount = 0;
        TitleMusicName.clear();
        AlbumMusicName.clear();
    }
    // The position lists are emptied here and not in the constructor; the menu position, count and
    // music names are reset when the next test's fixture is built.
    ~ConfigFileTest() override {
        ClearCommonData();
        ChrPositions.clear();
        ChlPositions.clear();
    }
    // config.xml as the script archive's member (its text given in UTF-8,
    // stored in CP932).
    static std::unique_ptr<test::ScriptArchiveScope> Archive(const std::string& utf8) {
        // The scope comes back by pointer so that the caller decides how long it lives; the loop
        // over broken files makes a new one for each case.
        return std::make_unique<test::ScriptArchiveScope>(
            std::vector<test::SafNode>{test::File(u"config.xml", SjisBytes(utf8), test::Packing::Packed)});
    }
    // Changes the first match alone, so a pattern has to be long enough to hit the right element:
    // pos="40,60" occurs several times in the sample and needs its flag beside it. A pattern that
    // is not found adds a test failure, otherwise a mistyped one would quietly run the reader on
    // the unchanged file.
    static std::string Replaced(std::string text, const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        return text;
    }
};

TEST_F(ConfigFileTest, TheSystemValues) {
    auto archive = Archive(kConfig);
    LoadSystemConfig();
    EXPECT_EQ(std::u16string(CommonData.firstName), U("太郎"));
    EXPECT_EQ(std::u16string(CommonData.lastName), U("山田"));
    EXPECT_EQ(TitleMenuPosition, (POINT{120, 380}));
    EXPECT_EQ(EndingPictureCount, 12);
    EXPECT_EQ(TitleMusicName, u"op02");  // the later of two title elements
    EXPECT_EQ(AlbumMusicName, u"memories");
    // Positions keep the file's order, and the letter is the first character of the name in upper
    // case: "a" gives A, "Kou" gives K, and "*" stays as it is.
    ASSERT_EQ(ChrPositions.size(), 3u);
    EXPECT_EQ(ChrPositions[0].letter, u'A');
    EXPECT_EQ(ChrPositions[0].x, 100);
    EXPECT_EQ(ChrPositions[1].letter, u'*');
    EXPECT_EQ(ChrPositions[1].x, -40);
    EXPECT_EQ(ChrPositions[2].letter, u'K');
    // "abc" holds no digits and becomes 0; the entry is still listed. The " 560" further down
    // shows that a leading blank does no harm.
    EXPECT_EQ(ChrPositions[2].x, 0);
    ASSERT_EQ(ChlPositions.size(), 1u);
    EXPECT_EQ(ChlPositions[0].letter, u'K');
    EXPECT_EQ(ChlPositions[0].x, 560);
}

TEST_F(ConfigFileTest, ValuesThatDoNotParseKeepWhatTheyWere) {
    // The blank before the comma ends the list after 120, so x is set and y keeps the 0 from the
    // fixture's constructor. The expected point is therefore {120, 0}, a half-updated value and
    // not the old one.
    std::string text = Replaced(kConfig, R"(menu="120, 380")", R"(menu="120 ,380")");
    text = Replaced(text, R"(credit="12")", R"(credit="none")");
    text = Replaced(text, R"(<bgm mode="cgmode" name="memories"/>)", "");
    auto archive = Archive(text);
    // These differ from the constructor's values on purpose: a loader that reset them to 0 or to
    // an empty name would otherwise pass unnoticed.
    EndingPictureCount = 5;
    AlbumMusicName = u"kept";
    LoadSystemConfig();
    EXPECT_EQ(TitleMenuPosition, (POINT{120, 0}));
    EXPECT_EQ(EndingPictureCount, 5);
    EXPECT_EQ(AlbumMusicName, u"kept");
}

TEST_F(ConfigFileTest, ListsMayBeAbsent) {
    std::string text = kConfig;
    // All four music elements have to go, since a title or album element left behind would set its
    // name again. With none there, the load succeeds and the names stay empty.
    for (const char* from : {R"(<bgm mode="title" name="op01"/>)", R"(<bgm mode="other" name="ignored"/>)",
                             R"(<bgm mode="cgmode" name="memories"/>)", R"(<bgm mode="title" name="op02"/>)"})
        text = Replaced(text, from, "");
    text = Replaced(text, R"(<pos name="k" x=" 560"/>)", "");
    auto archive = Archive(text);
    // A leftover entry proves that the load empties the list even when <chl> has no <pos>. Lists
    // are replaced as a whole, unlike the single values, which survive an absent or unreadable
    // entry.
    ChlPositions = {{u'Z', 1}};
    LoadSystemConfig();
    EXPECT_TRUE(TitleMusicName.empty());
    EXPECT_TRUE(AlbumMusicName.empty());
    EXPECT_TRUE(ChlPositions.empty());
    EXPECT_EQ(ChrPositions.size(), 3u);
}

// Of 70 characters 63 are kept and the field still reads back as a terminated string. The cut is
// reported in the debug output and does not fail the load, so the capture has to exist before the
// load starts.
TEST_F(ConfigFileTest, LongHeroNamesAreCutToTheirField) {
    const std::string longName(70, 'n');
    auto archive = Archive(Replaced(kConfig, R"(first="太郎")", "first=\"" + longName + "\""));
    DebugCapture debug;
    LoadSystemConfig();
    EXPECT_EQ(std::u16string(CommonData.firstName), std::u16string(63, u'n'));
    EXPECT_NE(debug.text().find(u"hero name 'first' is cut to 63"), std::u16string::npos);
}

// A face is keyed by one upper-case letter, so shortening "mikagesumire" to 9 characters costs a
// debug message but still gives M.
TEST_F(ConfigFileTest, TheBacklogFaces) {
    auto archive = Archive(Replaced(kConfig, R"(chr="m")", R"(chr="mikagesumire")"));
    DebugCapture debug;
    BacklogFaceTable table = ReadBacklogFaces();
    ASSERT_EQ(table.faces.size(), 3u);
    EXPECT_EQ(table.faces[0].chr, u'A');
    EXPECT_EQ(table.faces[0].number, 0);
    EXPECT_EQ(table.faces[1].chr, u'S');  // read from its first non-blank on
    EXPECT_EQ(table.faces[1].number, 3);
    EXPECT_EQ(table.faces[2].chr, u'M');
    // The frame count follows the highest number, not the count of faces: the numbers 0, 3 and 1
    // need frames 0 to 3, which makes 4 although there are three faces.
    EXPECT_EQ(table.frameCount, 4);
    EXPECT_NE(debug.text().find(u"face chr 'mikagesumire' is cut to 9"), std::u16string::npos);
    // Frames lie side by side in one row, 48 pixels wide each, so frame 3 begins at 3 * 48 = 144
    // and ends at 192.
    const TEXANIM f = BacklogFaceFrame(3);
    EXPECT_EQ(f.width, 48);
    EXPECT_EQ(f.height, 48);
    EXPECT_EQ((RECT{f.left, f.top, f.right, f.bottom}), (RECT{144, 0, 192, 48}));

}

// An empty <backlog> is accepted. The count has to be 0 here, where "highest number plus one" with
// a highest number starting at 0 would give 1.
TEST_F(ConfigFileTest, NoFacesGiveNoFrames) {
    std::string text = kConfig;
    for (const char* from : {R"(<face chr="a" number="0"/>)", R"(<face chr=" sora" number="3"/>)",
                             R"(<face chr="m" number="1"/>)"})
        text = Replaced(text, from, "");
    auto archive = Archive(text);
    BacklogFaceTable table = ReadBacklogFaces();
    EXPECT_TRUE(table.faces.empty());
    EXPECT_EQ(table.frameCount, 0);
}

TEST_F(ConfigFileTest, TheCgAlbumLayout) {
    auto archive = Archive(kConfig);
    PageScreenLayout album = ReadPageScreenLayout(kCgAlbumElement);
    EXPECT_EQ(album.thumbWidth, 140);  // "abc" keeps the default
    EXPECT_EQ(album.thumbHeight, 90);
    // The two numbers of thumbsize are distances in the thumbnail picture: the first is the offset
    // of the hovered column, the second the step from one row to the next. They are separate from
    // the width and height of the thumbnail itself.
    EXPECT_EQ(album.hoverX, 150);
    EXPECT_EQ(album.rowPitch, 110);
    // The eight numbers are the button's place, its size, then the top left corners of its normal
    // and hover pictures. Both pictures share the one size: 700 + 80 = 780 and 540 + 40 = 580 on
    // the screen, 0 + 80 and 600 + 40 in the normal picture.
    const PageButtonLayout& exit = album.buttons[PAGEBUTTON_EXIT];
    EXPECT_EQ(exit.HitRect(), (RECT{700, 540, 780, 580}));
    const TEXANIM normal = exit.NormalFrame(), hover = exit.HoverFrame();
    EXPECT_EQ((RECT{normal.left, normal.top, normal.right, normal.bottom}), (RECT{0, 600, 80, 640}));
    EXPECT_EQ((RECT{hover.left, hover.top, hover.right, hover.bottom}), (RECT{80, 600, 160, 640}));
    EXPECT_EQ(album.buttons[PAGEBUTTON_NEXT].HitRect(), (RECT{100, 540, 160, 580}));

    ASSERT_EQ(album.pages.size(), 2u);
    EXPECT_EQ(album.pages[0].elementCount, 3);  // the other element counts too
    ASSERT_EQ(album.pages[0].items.size(), 2u);
    EXPECT_EQ(album.pages[0].items[1].pos, (POINT{200, 60}));
    EXPECT_EQ(album.pages[0].items[1].flag, u"evb");
    EXPECT_EQ(SplitComma(album.pages[0].items[0].text), (Parts{u"EVA0100", u"EVA0110"}));
    // Over two lines: the trimmed lines joined by a line feed.
    EXPECT_EQ(SplitComma(album.pages[0].items[1].text), (Parts{u"EVB0100", u"\nEVB0200"}));
    // Page 0 counts three elements, <note/> included, although it has two items. The first
    // thumbnail of page 1 therefore has number 3, and the total is 3 + 1 = 4.
    EXPECT_EQ(album.ItemsBefore(1), 3);
    EXPECT_EQ(album.TotalItems(), 4);
    // Thumbnail 3 in its hovered form: left is the hover offset 150, top is 3 * 110 = 330, and the
    // size 140 by 90 gives 290 and 420 for the far edges.
    const TEXANIM cell = album.ThumbFrame(3, true);
    EXPECT_EQ((RECT{cell.left, cell.top, cell.right, cell.bottom}), (RECT{150, 330, 290, 420}));
    EXPECT_EQ(cell.width, 140);
    EXPECT_EQ(cell.height, 90);

    // The same reader serves the scene list; only the element name differs. Its <cg> has a flag
    // and no text, which is accepted.
    PageScreenLayout replay = ReadPageScreenLayout(kScenePlayElement);
    EXPECT_EQ(replay.thumbWidth, 140);
    EXPECT_EQ(replay.thumbHeight, 105);
    EXPECT_EQ(replay.buttons[PAGEBUTTON_PREV].hy, 16);
    ASSERT_EQ(replay.pages.size(), 1u);
    EXPECT_EQ(replay.pages[0].items[0].flag, u"scene01");
}

TEST_F(ConfigFileTest, HitRectanglesStopAtTheEndsOfTheIntRange) {
    // Far-off places and sizes: the edges stay at the ends of the range
    // instead of wrapping round to the other side of the screen.
    std::string text = Replaced(kConfig, "exit=\"700,540,80,40,0,600,80,600\"",
                                "exit=\"2147483647,2147483600,2147483647,100,0,0,0,0\"");
    text = Replaced(text, "prev=\"20,540,60,40,0,640,60,640\"", "prev=\"-2147483648,-10,-1,-2147483648,0,0,0,0\"");
    text = Replaced(text, "height=\"90\"", "height=\"2147483647\"");
    text = Replaced(text, "<cg pos=\"40,60\" flag=\"EVC\">", "<cg pos=\"2147483600,-2147483648\" flag=\"EVC\">");
    auto archive = Archive(text);
    const PageScreenLayout album = ReadPageScreenLayout(kCgAlbumElement);
    // The top 2147483600 plus the height 100 would pass the limit, so the bottom stops at
    // 2147483647; the left edge is already there and the right edge stays with it.
    EXPECT_EQ(album.buttons[PAGEBUTTON_EXIT].HitRect(), (RECT{2147483647, 2147483600, 2147483647, 2147483647}));
    // Negative sizes run into the lower limit: -2147483648 - 1 stays at the minimum, and so does
    // -10 - 2147483648.
    EXPECT_EQ(album.buttons[PAGEBUTTON_PREV].HitRect(), (RECT{-2147483647 - 1, -10, -2147483647 - 1, -2147483647 - 1}));
    EXPECT_EQ(album.buttons[PAGEBUTTON_NEXT].HitRect(), (RECT{100, 540, 160, 580}));
    // Only the right edge is held back here. The bottom is an exact sum, -2147483648 + 2147483647
    // = -1, and must not be clamped.
    EXPECT_EQ(album.ItemHitRect(album.pages[1].items[0]), (RECT{2147483600, -2147483647 - 1, 2147483647, -1}));
    EXPECT_EQ(album.ItemHitRect(album.pages[0].items[1]), (RECT{200, 60, 340, 2147483647}));
}

TEST_F(ConfigFileTest, BrokenFilesNameWhatIsWrong) {
    enum Reader { System, Faces, Album, Replay };
    // Renaming a start tag leaves its end tag as it was, yet the expected error is the missing
    // element and not a parse failure. Number lists in the layouts have to be complete: seven
    // numbers of eight, or one of two in pos, are an error, whereas the title menu accepts a short
    // list.
    struct Case {
        Reader reader;
        std::string from, to;  // the change to the good file ("" from: the whole file)
        std::string message;
    } cases[] = {
        {System, "", "<config><system>", "config.xml: the file does not parse."},
        {Album, "", "not xml at all", "config.xml: the file does not parse."},
        {System, "<system>", "<systen>", "config.xml: the element <system> is missing."},
        {Faces, "<system>", "<systen>", "config.xml: the element <system> is missing."},
        {System, R"(<name first="太郎" last="山田"/>)", "", "config.xml: the element <name> is missing in <system>."},
        {System, R"(first="太郎")", "", "config.xml: the attribute 'first' of <system/name> is missing."},
        {System, R"(last="山田")", "", "config.xml: the attribute 'last' of <system/name> is missing."},
        {System, R"(<title menu="120, 380"/>)", "", "config.xml: the element <title> is missing in <system>."},
        {System, R"(menu="120, 380")", "", "config.xml: the attribute 'menu' of <system/title> is missing."},
        {System, R"(<ending credit="12"/>)", "<ending/>",
         "config.xml: the attribute 'credit' of <system/ending> is missing."},
        {System, R"(mode="other" )", "", "config.xml: the attribute 'mode' of <system/bgm> is missing."},
        {System, R"(name="memories")", "", "config.xml: the attribute 'name' of <system/bgm> is missing."},
        {System, "<chl>", "<chx>", "config.xml: the element <chl> is missing in <system>."},
        {System, R"(name="Kou" )", "", "config.xml: the attribute 'name' of <system/chr/pos> is missing."},
        {System, R"( x=" 560")", "", "config.xml: the attribute 'x' of <system/chl/pos> is missing."},
        {Faces, "<backlog>", "<backlock>", "config.xml: the element <backlog> is missing in <system>."},
        {Faces, R"(chr="m" )", "", "config.xml: the attribute 'chr' of <system/backlog/face> is missing."},
        {Faces, R"( number="3")", "", "config.xml: the attribute 'number' of <system/backlog/face> is missing."},
        {Album, "<cgalbum ", "<cgalbun ", "config.xml: the element <cgalbum> is missing."},
        {Album, R"(width="abc" )", "", "config.xml: the attribute 'width' of <cgalbum> is missing."},
        {Album, R"(thumbsize="150, 110")", "", "config.xml: the attribute 'thumbsize' of <cgalbum> is missing."},
        {Album, "exit=\"700,540,80,40,0,600,80,600\"", "exit=\"700,540,80,40,0,600,80\"",
         "config.xml: the attribute 'exit' of <cgalbum> needs 8 numbers separated by commas."},
        {Album, R"(prev="20,540,60,40,0,640,60,640")", "",
         "config.xml: the attribute 'prev' of <cgalbum> is missing."},
        {Album, R"(next="100,540,60,40,60,640,120,640")", R"(next="100,540,60,40,60,640,120,x")",
         "config.xml: the attribute 'next' of <cgalbum> needs 8 numbers separated by commas."},
        {Album, R"(<cg pos="40,60" flag="EVC">)", R"(<cg pos="40" flag="EVC">)",
         "config.xml: the attribute 'pos' of <cgalbum/page/cg> needs 2 numbers separated by commas."},
        {Album, R"(pos="200, 60" )", "", "config.xml: the attribute 'pos' of <cgalbum/page/cg> is missing."},
        {Album, R"( flag="EVA")", "", "config.xml: the attribute 'flag' of <cgalbum/page/cg> is missing."},
        {Replay, R"(height="105")", "", "config.xml: the attribute 'height' of <sceneplay> is missing."},
        {Replay, R"(flag="scene01")", "", "config.xml: the attribute 'flag' of <sceneplay/page/cg> is missing."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message + " / " + c.from);
        // Each case gets its own archive built from the good text, so changes do not add up from
        // one case to the next.
        auto archive = Archive(c.from.empty() ? c.to : Replaced(kConfig, c.from, c.to));
        test::Thrown e = test::ErrorOf([&] {
            switch (c.reader) {
                case System: LoadSystemConfig(); break;
                case Faces: ReadBacklogFaces(); break;
                case Album: ReadPageScreenLayout(kCgAlbumElement); break;
                case Replay: ReadPageScreenLayout(kScenePlayElement); break;
            }
        });
        EXPECT_EQ(e.message, U(c.message));
        EXPECT_EQ(e.type, kExceptionError);
    }
}

TEST_F(ConfigFileTest, AMissingFileIsAnError) {
    // The archive is there but has no config.xml in it, which is a different path from having no
    // archive at all, tried further down. Both have to give the same message.
    test::ScriptArchiveScope empty({test::File(u"other.xml", SjisBytes("<a/>"))});
    // The plus turns each lambda into a plain function pointer. Without it the three lambdas have
    // three different types and the braced list would not compile.
    for (auto read : {+[] { LoadSystemConfig(); }, +[] { ReadBacklogFaces(); },
                      +[] { ReadPageScreenLayout(kCgAlbumElement); }})
        EXPECT_EQ(test::ErrorOf(read).message, u"config.xml: the file is missing.");
    IArchive* saved = ScriptArchive;
    ScriptArchive = nullptr;
    EXPECT_EQ(test::ErrorOf([] { LoadSystemConfig(); }).message, u"config.xml: the file is missing.");
    // Put back before the scope above ends. ErrorOf catches the error and EXPECT_EQ does not
    // return, so this line is reached even when the check fails.
    ScriptArchive = saved;
}

}  // namespace
}  // namespace nesu
