// The message view: text expansion, printing with its delays and cells,
// the click wait, and the message window that holds a view. Glyphs come
// from the fake font source; frames run on the headless backend.
#include "script/textscript/message_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "dxdraw/text/text_context.h"
#include "lib/act.h"
#include "lib/exception.h"
#include "script/frame/input_state.h"
#include "script/frame/script_exception.h"
#include "script/textscript/message_window.h"
#include "script/textscript/text_cell.h"
#include "sound/sound_manager.h"
#include "tests/dxdraw/surface_fixtures.h"
#include "tests/frame/frame_fixture.h"
#include "tests/support/fake_font_source.h"
#include "tests/support/ogg_sine.h"
#include "tests/support/temp_folder.h"

namespace nesu::TextScript {
namespace {

using test::Px;

// ---- ExpandText ----

std::u16string CellText(const TextCell* cells) {
    // The walk stops only at a TEXTCELL_END cell, so the list must hold one. A cell of another
    // type fails the test without ending it, and its value is still added to the text.
    std::u16string s;
    for (const TextCell* c = cells; c->type != TEXTCELL_END; ++c) {
        EXPECT_EQ(c->type, TEXTCELL_CHAR);
        s.push_back(static_cast<char16_t>(c->value));
    }
    return s;
}

// Gives the expansion its two names through a provider that reads `first` and `last` when it is
// called, so a test can assign new names between two ExpandText calls.
class ExpandTextTest : public ::testing::Test {
protected:
    ExpandTextTest() {
        SetHeroNameProvider([this](int which) { return which == 1 ? first : last; });
    }
    // The provider captures `this`, so it has to go before the fixture does; left in place, it
    // would read destroyed strings in a later test.
    ~ExpandTextTest() override { SetHeroNameProvider(nullptr); }
    std::u16string first = u"太郎";
    std::u16string last = u"山田";
};

TEST_F(ExpandTextTest, NamesAndNumberSigns) {
    struct Case {
        std::u16string text;
        std::u16string cells;
    } cases[] = {
        {u"#1", u"太郎"},   {u"#2#1さん", u"山田太郎さん"},
        {u"#3", u"#3"},     {u"残り#", u"残り#"},
        {u"##1", u"#太郎"}, {u"#", u"#"},
        {u"", u""},
    };
    for (const Case& k : cases) {
        std::vector<TextCell> cells(64);
        TextCell* end = ExpandText(0, cells.data(), 64, k.text.c_str());
        EXPECT_EQ(CellText(cells.data()), k.cells) << Utf16ToUtf8(k.text);
        // The returned pointer is one past the end cell, not at it: "#2#1さん" expands to 6
        // characters, so the result is cells + 7.
        EXPECT_EQ(end, cells.data() + k.cells.size() + 1);
    }
}

TEST_F(ExpandTextTest, NamesInsideNamesAreExpandedToABoundedDepth) {
    std::vector<TextCell> cells(kTextCellCapacity);
    // A first name that holds the last name.
    first = u"#2太郎";
    ExpandText(0, cells.data(), kTextCellCapacity, u"「#1」");
    EXPECT_EQ(CellText(cells.data()), u"「山田太郎」");
    // A name that holds itself stops kHeroNameDepth levels down, where its
    // "#1" is printed as it stands.
    first = u"a#1";
    // Each level adds one "a" and passes its own "#1" on to the next. The last level's "#1" stays
    // as text, followed by the "!" of the outermost text.
    ExpandText(0, cells.data(), kTextCellCapacity, u"#1!");
    EXPECT_EQ(CellText(cells.data()), std::u16string(kHeroNameDepth, u'a') + u"#1!");
    // Two names that hold each other three times each: the capacity holds.
    first = u"#2#2#2";
    last = u"#1#1#1";
    // Each level triples the number of names, so the cell capacity cuts the output here. The cut
    // must still leave room for the end cell, hence one character less than the capacity.
    TextCell* end = ExpandText(0, cells.data(), kTextCellCapacity, u"#1");
    EXPECT_EQ(end, cells.data() + kTextCellCapacity);
    const std::u16string text = CellText(cells.data());
    EXPECT_EQ(text.size(), size_t{kTextCellCapacity - 1});
    // Level 1 is the first name, full of "#2", and level 2 the last name, full of "#1". Finding
    // "#1#1" in front therefore relies on kHeroNameDepth being even; an odd depth would put "#2#2"
    // there.
    EXPECT_EQ(text.substr(0, 4), u"#1#1");  // the innermost level
}

TEST_F(ExpandTextTest, AtMostCapacityMinusOneCellsAndTheEndCellInside) {
    const std::u16string text(2000, u'あ');
    auto cells = std::make_unique<TextCell[]>(kTextCellCapacity);
    // Of the 2000 characters 1023 are kept, and the end cell takes the last of the 1024 places.
    TextCell* end = ExpandText(0, cells.get(), kTextCellCapacity, text.c_str());
    EXPECT_EQ(end, cells.get() + kTextCellCapacity);
    EXPECT_EQ(cells[kTextCellCapacity - 1].type, TEXTCELL_END);
    EXPECT_EQ(CellText(cells.get()).size(), 1023u);

    // A name that does not fit is cut, and the text after it dropped.
    std::vector<TextCell> small(4);
    // Four cells hold "a", the two characters of the name and the end cell, which leaves no place
    // for "b". With a capacity of 1, below, only the end cell is written.
    ExpandText(0, small.data(), 4, u"a#1b");
    EXPECT_EQ(CellText(small.data()), u"a太郎");
    ExpandText(0, small.data(), 1, u"abc");
    EXPECT_EQ(small[0].type, TEXTCELL_END);
}

// Uses no fixture, so no provider is set: "#1" and "#2" are still recognised as names and vanish
// instead of being printed as they stand.
TEST(ExpandTextWithoutNames, NamesAreEmptyUntilTheGameGivesThem) {
    std::vector<TextCell> cells(16);
    ExpandText(0, cells.data(), 16, u"[#1][#2]");
    EXPECT_EQ(CellText(cells.data()), u"[][]");
}

// ---- printing ----

int g_calls = 0;
// The number of the call that throws, counted from 1. With 0 CountCalls never throws, because the
// count is raised before the comparison.
int g_throwAt = 0;
// Stands in for the per-character callback. The 77 shows that the view hands the caller's
// parameter through unchanged.
void CountCalls(int param) {
    EXPECT_EQ(param, 77);
    if (++g_calls == g_throwAt) throw ScriptException(SCRIPTEX_INTERRUPT);
}

// Prints into a 64 x 32 view with a font of height 8. By the fake's default rule a character below
// U+0100 advances 4 pixels and any other 8.
class MessageViewTest : public test::FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        g_calls = 0;
        g_throwAt = 0;
        view = new DxMessView2(64, 32);
        screen_->AddChild(view);
        // The face comes from the fake source because `fake`, a member, is built before SetUp runs
        // and has already made its cache current.
        view->SetFont(8, 0, u"Fake");
    }
    void TearDown() override {
        view->Destroy();
        FrameTest::TearDown();
    }
    uint64_t Frame() const { return platform_.frame(); }
    std::vector<uint32_t> Rendered() const { return fake.fonts.rendered; }

    test::FakeFontScope fake;
    DxMessView2* view = nullptr;
};

TEST_F(MessageViewTest, ANewViewIsTransparentBoldShadowedWhiteTextWithPerPixelAlpha) {
    EXPECT_EQ(view->GetWidth(), 64);
    EXPECT_EQ(view->GetHeight(), 32);
    EXPECT_EQ(view->GetFlags(), DxDraw::TEXT_BOLD | DxDraw::TEXT_SHADOW);
    EXPECT_EQ(view->GetTextColor(), 0xFFFFFFu);
    EXPECT_EQ(view->m_Blt.flags, DxDraw::BLT_ALPHA);
    EXPECT_EQ(view->GetTextContext().box, (RECT{0, 0, 64, 32}));
    EXPECT_EQ(view->autoDelay, 0);
    // The top byte of a pixel counts transparency here: 0xFF is fully clear, and drawing a glyph
    // lowers it.
    EXPECT_EQ(Px(*view, 10, 10), 0xFF000000u);
}

TEST_F(MessageViewTest, PrintTextSwapsTheColourAndDrawsEachCharacter) {
    view->GetTextContext().layoutWords[1] = 5;
    // PrintText takes the colour with red and blue the other way round from GetTextColor, so
    // 0x102030 is read back as 0x302010.
    view->PrintText(0, 0x102030, 0, u"あい", CountCalls, 77);
    EXPECT_EQ(view->GetTextColor(), 0x302010u);
    EXPECT_EQ(view->GetLayoutWord(), 0u);
    // Two characters of 8 pixels each move the pen to x = 16, still on the first line.
    EXPECT_EQ(view->GetTextPos(), (POINT{16, 0}));
    EXPECT_EQ(Rendered(), (std::vector<uint32_t>{u'あ', u'い'}));
    EXPECT_EQ(g_calls, 0) << "no delay, no callback";
    EXPECT_EQ(Frame(), 0u);
    EXPECT_NE(Px(*view, 0, 0) >> 24, 255u);
}

TEST_F(MessageViewTest, EachCharacterWaitsItsDelayAfterTheCallback) {
    view->PrintText(0, 0xFFFFFF, 30, u"a\U00020B9Fb", CountCalls, 77);
    EXPECT_EQ(Rendered(), (std::vector<uint32_t>{u'a', 0x20B9F, u'b'})) << "a pair is one glyph";
    EXPECT_EQ(g_calls, 3) << "and one wait";
    EXPECT_EQ(Frame(), 3u * 2) << "30 ms: two frames each";
}

// Ctrl removes the waiting but not the callbacks: each of the three characters still makes its
// call, while the frame counter stays at 0.
TEST_F(MessageViewTest, HoldingCtrlPrintsWithoutRunningFrames) {
    InputState.held = INPUT_RCTRL;
    view->PrintText(0, 0xFFFFFF, 30, u"abc", CountCalls, 77);
    EXPECT_EQ(g_calls, 3);
    EXPECT_EQ(Frame(), 0u);
}

TEST_F(MessageViewTest, AClickEndsOnlyTheCurrentCharactersWait) {
    // The key is released at frame 1 so that the second character's wait is not cut short as well.
    Schedule("0 key-down 0x1C\n1 key-up 0x1C\n");
    view->PrintText(0, 0xFFFFFF, 100, u"ab", CountCalls, 77);
    // 100 ms is 6 frames: the first wait ends at its first frame.
    EXPECT_EQ(Frame(), 1u + 6u);
}

TEST_F(MessageViewTest, ACallbackThatThrowsLeavesTheCountsBalanced) {
    // The character is drawn before its callback runs, so throwing on the second call leaves "a"
    // and "b" rendered and "c" untouched.
    g_throwAt = 2;
    EXPECT_THROW(view->PrintText(0, 0xFFFFFF, 30, u"abc", CountCalls, 77), ScriptException);
    EXPECT_EQ(view->GetTextContext().GetBeginCount(), 0u);
    EXPECT_EQ(view->GetFont()->GetBeginCount(), 0u);
    EXPECT_EQ(Rendered(), (std::vector<uint32_t>{u'a', u'b'}));
    // The view prints again.
    g_throwAt = 0;
    view->PrintText(0, 0xFFFFFF, 0, u"c", nullptr, 0);
    EXPECT_EQ(Rendered().back(), uint32_t{u'c'});
}

TEST_F(MessageViewTest, HalfASurrogatePairPrintsAReplacementAndAClearDropsIt) {
    // The literal is split because a hex escape takes in every hex digit after it, and "A" is one;
    // joined, the two would be read as a single escape.
    view->PrintText(0, 0xFFFFFF, 30,
                    u"\xD842"
                    u"A",
                    CountCalls, 77);
    EXPECT_EQ(Rendered(), (std::vector<uint32_t>{kReplacementChar, u'A'}));
    EXPECT_EQ(g_calls, 2);

    // A high surrogate waits across prints and control cells.
    TextCell cells[4] = {{TEXTCELL_CHAR, 0xD842}, {TEXTCELL_COLOR, 0x00FF00}, {TEXTCELL_CHAR, 0xDF9F}, {}};
    // The halves combine although a colour cell lies between them: 0x10000 + 0x42 * 0x400 + 0x39F
    // = 0x20B9F.
    view->PutCells(0, cells);
    EXPECT_EQ(Rendered().back(), 0x20B9Fu);

    view->PrintText(0, 0xFFFFFF, 0, u"\xD842", nullptr, 0);
    EXPECT_EQ(view->GetPendingSurrogate(), 0xD842);
    // Without the clear, the next low half would join the stored 0xD842 and render 0x20B9F. Alone
    // it is rendered as 0xDF9F, not replaced as an unpaired high half is.
    view->Clear(0);
    EXPECT_EQ(view->GetPendingSurrogate(), 0);
    view->PrintText(0, 0xFFFFFF, 0, u"\xDF9F", nullptr, 0);
    EXPECT_EQ(Rendered().back(), 0xDF9Fu);
}

TEST_F(MessageViewTest, ControlCellsChangeWhatFollows) {
    TextCell cells[] = {
        {TEXTCELL_BOLD, 0},    {TEXTCELL_SHADOW, 0},
        {TEXTCELL_OUTLINE, 1}, {TEXTCELL_COLOR, 0x0000FF},
        {TEXTCELL_DELAY, 20},  {TEXTCELL_CHAR, u'a'},
        {TEXTCELL_DELAYON, 0}, {TEXTCELL_CHAR, u'b'},
        {TEXTCELL_BUFFER, 0},  {3, 9},
        {TEXTCELL_END, 0},     {TEXTCELL_CHAR, u'c'},
    };
    // Index 8 is the TEXTCELL_BUFFER entry above, so it must follow any change to the order of the
    // cells. The memory comes from malloc and belongs to the cell list once PutCells runs.
    cells[8].value = reinterpret_cast<intptr_t>(std::malloc(16));  // freed by the cell
    view->callback = CountCalls;
    view->callbackParam = 77;
    // Turns the per-character delay on before the cells run. TEXTCELL_DELAYON with 0 then switches
    // it off between "a" and "b", and the delay of 20 itself is kept.
    view->charDelayOn = 1;
    view->PutCells(0, cells);
    EXPECT_EQ(view->GetFlags(), DxDraw::TEXT_OUTLINE);
    // A colour cell is taken as it is, without the red and blue exchange that PrintText makes.
    EXPECT_EQ(view->GetTextColor(), 0x0000FFu);
    EXPECT_EQ(view->charDelay, 20);
    EXPECT_EQ(view->charDelayOn, 0);
    EXPECT_EQ(g_calls, 1) << "only a waits";
    EXPECT_EQ(Rendered(), (std::vector<uint32_t>{u'a', u'b'}));
}

TEST_F(MessageViewTest, SetFontKeepsTheFontForAHeightBelowOne) {
    // A null face name falls back to a default face. The second argument is added to the line
    // height only: 16 + 3 gives a pitch of 16 by 19.
    view->SetFont(16, 3, nullptr);
    EXPECT_EQ(fake.fonts.opened.back().face, u"ＭＳ ゴシック");
    EXPECT_EQ(view->GetCharPitch(), (SIZE{16, 19}));
    DxDraw::DxFont* font = view->GetFont();
    for (int h : {0, -5}) {
        // The whole call is ignored, not just the height: had the 7 been taken, the line pitch
        // would no longer be 19.
        view->SetFont(h, 7, u"Fake");
        EXPECT_EQ(view->GetFont(), font);
        EXPECT_EQ(view->GetCharPitch(), (SIZE{16, 19}));
    }
    fake.fonts.fail = true;
    EXPECT_THROW(view->SetFont(20, 0, u"Fake"), ExceptionHandle);
    EXPECT_EQ(view->GetFont(), font) << "a face that cannot be had keeps the font too";
}

TEST_F(MessageViewTest, ClearLeavesEveryPixelTransparent) {
    view->PrintText(0, 0xFFFFFF, 0, u"あいう", nullptr, 0);
    // Clear stores its colour without exchanging red and blue and sets the top byte to 0xFF, so
    // text drawn earlier leaves no trace.
    view->Clear(0x123456);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_EQ(Px(*view, x, y), 0xFF123456u) << x << "," << y;
}

// ---- the click wait ----

int ChildCount(ssGroup* g) {
    int n = 0;
    for (ssView* v = g->GetFirstChild(); v; v = v->GetNextSibling()) ++n;
    return n;
}

TEST_F(MessageViewTest, TheClickWaitEndsOnEnterButNotOnTheRightButton) {
    // Both counts are taken before the wait, to show that WaitClick removes its cursor from the
    // screen and gives its act back to the pool.
    const int children = ChildCount(screen_);
    const int freeActs = CountFreeACT();
    Schedule("0 move 5 5\n1 button-down right\n2 button-up right\n5 key-down 0x1C\n");
    EXPECT_EQ(view->WaitClick(0, -1), uint32_t{INPUT_ENTER});
    // Enter is polled in the sixth frame; the seventh runs the ending step.
    EXPECT_EQ(Frame(), 7u);
    EXPECT_EQ(ChildCount(screen_), children) << "the cursor is gone";
    EXPECT_EQ(CountFreeACT(), freeActs);
}

TEST_F(MessageViewTest, TheClickWaitShowsItsCursorAtTheViewsCorner) {
    auto* sheet = static_cast<DxDraw::DxSurface32*>(DxDraw::CreateSurface(32));
    sheet->Create(128, 32);
    view->SetCursorSheet(sheet);
    // The cursor goes to the view's bottom right corner: 100 + 64 = 164 across and 50 + 32 = 82
    // down.
    view->SetPos(100, 50);
    ACT* act = view->StartClickWait(1, -1);
    auto* cursor = dynamic_cast<DxDraw::DxSprite*>(screen_->GetNewestChild());
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->GetSurface(), sheet);
    EXPECT_EQ(cursor->m_Blt.flags, DxDraw::BLT_ALPHA);
    EXPECT_EQ(cursor->m_vPos.x, 164.0f);
    EXPECT_EQ(cursor->m_vPos.y, 82.0f);
    TEXANIM frame;
    cursor->GetSpriteInfo(&frame);
    EXPECT_EQ((RECT{frame.left, frame.top, frame.right, frame.bottom}), (RECT{64, 16, 80, 32}));
    // It blinks through the four frames of its row, one each 100 ms.
    std::vector<int32_t> lefts;
    for (int i = 0; i <= 30; ++i) {
        // StartClickWait only hands back the act, so the test steps it by hand and lets WaitFrame
        // move the time on. Only changes of frame are recorded, so a frame shown for several steps
        // counts once.
        RunACT(act);
        cursor->GetSpriteInfo(&frame);
        if (lefts.empty() || lefts.back() != frame.left) lefts.push_back(frame.left);
        WaitFrame();
    }
    EXPECT_EQ(lefts, (std::vector<int32_t>{64, 80, 96, 112, 64}));
    FreeACT(act);
    sheet->Release();
}

class ClickWaitVoiceTest : public MessageViewTest {
protected:
    void SetUp() override {
        MessageViewTest::SetUp();
        // Sound is started after the base fixture and shut down before it, so it never outlives
        // the platform frames run on.
        g_StreamSize = 1;
        SOUNDINITPARAM p{1, 44100, 2, 16, 2, 0, 0};
        ASSERT_EQ(InitSound(platform::Owner::kMainWindow, &p), 0);
        // A third of a second of voice.
        folder.Write("voice.ogg", nesu::test::EncodeOggSine(44100, 1, 14700));
    }
    void TearDown() override {
        ShutdownSound();
        ResetSoundManager();
        MessageViewTest::TearDown();
    }
    test::TempFolder folder;
};

TEST_F(ClickWaitVoiceTest, TheEndOfTheVoiceEndsTheWaitAndAClickStopsTheVoice) {
    ASSERT_GE(PlayOgg(nullptr, folder.U16("voice.ogg"), 3, 0, 4096, 0, 0), 0);
    // The 3 is the id the voice was started under, which ties the wait to it. A result of 0 means
    // that the voice ended and no button was pressed.
    EXPECT_EQ(view->WaitClick(0, 3), 0u);
    // 14700 frames at 44100 Hz last a third of a second, about 20 frames of 60 per second; the
    // bounds leave room for buffering.
    EXPECT_GE(Frame(), 15u);
    EXPECT_LE(Frame(), 40u);

    const int voice = PlayOgg(nullptr, folder.U16("voice.ogg"), 3, 1, 4096, 0, 0);  // looping
    ASSERT_GE(voice, 0);
    // The looping voice does not end by itself, so only this key can end the wait, and the wait
    // must then stop the voice and free its id.
    Schedule("2 key-down 0x01\n");
    EXPECT_EQ(view->WaitClick(0, 3), uint32_t{INPUT_ESCAPE});
    EXPECT_EQ(IsStreamPlaying(voice), 0);
    EXPECT_EQ(GetStreamId(3), -1);
}

TEST_F(MessageViewTest, WithAnAutoDelayAHeldSkipKeyAdvancesAfterTheDelay) {
    view->autoDelay = 200;
    Schedule("2 key-down 0x2A\n");
    const uint64_t start = Frame();
    EXPECT_EQ(view->WaitClick(0, -1), uint32_t{INPUT_LSHIFT}) << "the press that started the delay";
    // Shift held from frame 3; 200 ms later (12 frames) the wait ends.
    EXPECT_GE(Frame() - start, 3u + 12u);
    EXPECT_LE(Frame() - start, 3u + 14u);

    // The right button is a skip key, not a click: it too only starts the
    // delay.
    Schedule("0 key-up 0x2A\n0 move 5 5\n");
    // Lets the release of Shift arrive before the next wait starts; a key still held would start
    // the delay in place of the right button.
    WaitFrame();
    // The button is up again long before the 200 ms are over, so a delay once started runs on
    // without the key being held.
    Schedule("1 button-down right\n2 button-up right\n");
    const uint64_t again = Frame();
    EXPECT_EQ(view->WaitClick(0, -1), uint32_t{INPUT_RBUTTON});
    EXPECT_GE(Frame() - again, 3u + 12u);
}

// ---- the message window ----

class MessageWindowTest : public test::FrameTest {
protected:
    test::FakeFontScope fake;
};

TEST_F(MessageWindowTest, HoldsABackgroundAndAViewWithinItsMargins) {
    // The margins are left 8, right 24, top 44 and bottom 16, which leaves the view 200 - 8 - 24 =
    // 168 by 100 - 44 - 16 = 40 at (8, 44).
    auto* window = new DxMessWindow(200, 100, 8, 24, 44, 16, true);
    screen_->AddChild(window);
    DxDraw::DxSurfaceSprite32* bg = window->GetBackground();
    DxMessView2* view = window->GetView();
    EXPECT_EQ(window->GetFirstChild(), static_cast<ssView*>(bg));
    EXPECT_EQ(window->GetNewestChild(), static_cast<ssView*>(view));
    EXPECT_EQ(bg->m_Blt.flags, 2u);
    EXPECT_EQ(bg->m_Blt.level, 128);
    EXPECT_EQ(Px(*bg, 199, 99), 0x00000000u);
    EXPECT_EQ(view->GetWidth(), 168);
    EXPECT_EQ(view->GetHeight(), 40);
    EXPECT_EQ(view->m_vPos.x, 8.0f);
    EXPECT_EQ(view->m_vPos.y, 44.0f);
    EXPECT_EQ(view->GetFlags(), DxDraw::TEXT_BOLD | DxDraw::TEXT_SHADOW | DxDraw::TEXT_ANTIALIAS);
    EXPECT_EQ(window->charWait, 0);
    window->Destroy();
}

TEST_F(MessageWindowTest, OpenAndCloseActAtOnceAndOnlyWhenTheStateChanges) {
    auto* window = new DxMessWindow(200, 100, 0, 0, 0, 0, false);
    screen_->AddChild(window);
    DxMessView2* view = window->GetView();
    // Runs a frame and then zeroes the view's dirty count, so that a count above 0 later can only
    // come from the call under test.
    auto settle = [&] {
        WaitFrame();
        window->GetView()->m_nDirty = 0;
    };
    settle();

    // Shown already: Open ends in its first step without a change.
    ACT* open = window->Open();
    // A state of -1 marks an act that has finished. It stays allocated, so the test frees each one
    // that Open and Close return.
    EXPECT_EQ(open->state, -1);
    EXPECT_EQ(view->m_nDirty, 0u);
    FreeACT(open);

    ACT* close = window->Close();
    EXPECT_EQ(close->state, -1);
    FreeACT(close);
    EXPECT_FALSE(window->IsShown());
    EXPECT_TRUE(view->IsShown()) << "the view keeps its own flag";
    settle();

    // Hidden already: Close changes nothing, CloseAndWait runs no frame.
    close = window->Close();
    EXPECT_EQ(close->state, -1);
    EXPECT_EQ(view->m_nDirty, 0u);
    FreeACT(close);
    const uint64_t frame = platform_.frame();
    window->CloseAndWait();
    EXPECT_EQ(platform_.frame(), frame);
    EXPECT_FALSE(window->IsShown());

    // Hides the view by its own flag, which Close leaves alone, so that Open has two separate
    // flags to set.
    view->Hide();
    open = window->Open();
    FreeACT(open);
    EXPECT_TRUE(window->IsShown());
    EXPECT_TRUE(view->IsShown()) << "Open shows the text too";
    window->Destroy();
}

}  // namespace
}  // namespace nesu::TextScript
