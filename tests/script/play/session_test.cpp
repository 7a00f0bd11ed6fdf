// Game sessions as a player meets them: the title's answer, the new game
// or the load, the run with its scene, the end, and what is left after.
#include "script/flow/game_session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "dxdraw/dxdraw/screen_surface.h"
#include "dxdraw/text/text_context.h"
#include "lib/debug.h"
#include "lib/fixheap.h"
#include "script/panels/message_window.h"
#include "script/play/script_state_app.h"
#include "script/records/save_database.h"
#include "script/saves/save_slots.h"
#include "tests/script/records/save_test_support.h"
#include "tests/script/play/session_fixture.h"

namespace nesu::test {
namespace {

// The smallest script folder in which a GRP BGA0000 finds its picture.
std::map<std::string, std::vector<uint8_t>> RedBackground() { return {{"BGA0000.png", SolidPng(8, 8, kRedPng)}}; }

// Counts calls of CountEnding. It is kept outside the tests because a plain function has no test
// object to count in, so a test that reads it has to set it to 0 first.
int endings = 0;
void CountEnding() { ++endings; }

// Covers the whole path of a new game: the order of the nodes, the session's globals while it
// runs, the ending, and the rows that the closing write leaves in save.dat.
TEST_F(SessionTest, ANewGameRunsEveryNodeInOrderToTheEnd) {
    UseScript(
        ".WAV MUSIC\n"
        ".GRP BGA0000\n"
        "@VA\n"
        "こんにちは\n"
        ".SFS scene1\n"
        ".S1B LOOP\n"
        "\n"
        ".LAB START\n"
        "ではまた\n"
        ".PST REPR = 1\n"
        ".END\n",
        RedBackground());
    endings = 0;
    GameSeams.runEnding = CountEnding;
    bool in_session = true;
    // Once one node finds a pointer missing, the flag stays false, so the single check after the
    // run speaks for every node.
    at_node = [&](const ScriptStateNode&) { in_session = in_session && CurrentSession && SceneRoot && BacklogList; };

    EXPECT_EQ(Play(), kSessionTitle) << "END returns to the title";
    // The scene name arrives in capitals although the script writes scene1. No RETURN follows, as
    // END has already ended the run.
    EXPECT_EQ(Order(), (Strings{"WAV MUSIC", "GRP BGA0000", "VOI VA", "MESSAGE こんにちは", "SFS SCENE1", "S1B LOOP",
                                "PAGE", "LAB START", "MESSAGE ではまた", "PST REPR", "END"}));
    EXPECT_EQ(Seen("WAV")->line, 2) << "a command records the line after its own";
    // END stands on the script's eleventh line, the blank one counted.
    EXPECT_EQ(Seen("END")->line, 12);
    EXPECT_TRUE(in_session);
    EXPECT_EQ(endings, 1);
    EXPECT_TRUE(MainMenu->IsEnabled(ID_TO_TITLE));
    EXPECT_TRUE(MainMenu->IsEnabled(ID_LOAD));

    // REPR set the prologue-seen flag, and the session wrote it with the
    // scene and album names into save.dat.
    EXPECT_TRUE(ReadFlags::Test(16383));
    // Cleared before the file is read back, so that the flag tested next is the one from save.dat
    // and not the one still in memory.
    ClearCommonData();
    SceneNameList scenes;
    AlbumNameList album;
    OpenSaveDatabase(scenes, album);
    EXPECT_TRUE(ReadFlags::Test(16383));
    EXPECT_EQ(scenes, SceneNameList{u"SCENE1"});
    // The list holds BGA, the letters of the background's name without its number.
    EXPECT_EQ(album, AlbumNameList{u"BGA"});
}

// The counterpart of the test above: reaching an ending is not enough to set the flag, the script
// has to set REPR.
TEST_F(SessionTest, WithoutREPRThePrologueFlagStaysClear) {
    UseScript("あ\n.END1\n");
    EXPECT_EQ(Play(), kSessionTitle);
    EXPECT_FALSE(ReadFlags::Test(16383));
}

// The checks have to run inside the hook, because the scene exists only while the session does.
// The hook runs at both DOF and RETURN, so the graph must be the same at each.
TEST_F(SessionTest, TheSceneGraphStandsInItsOrderWhileTheRunLasts) {
    UseScript(".DOF\n");
    // An arbitrary value set before the session builds its window, so that the 99 found in the
    // background's level can be traced to the setting.
    ConfigData.alpha = 99;
    // Shows that the hook ran at all; without it, a run with no nodes would pass all the checks
    // inside.
    bool checked = false;
    at_node = [&](const ScriptStateNode&) {
        checked = true;
        // On the screen: the test's own view, then the root and the top group.
        ssView* first = screen_->GetFirstChild();
        // An ASSERT in the hook leaves only the hook. The session itself runs on to its end.
        ASSERT_EQ(first, static_cast<ssView*>(view_));
        EXPECT_EQ(first->GetNextSibling(), static_cast<ssView*>(SceneRoot));
        EXPECT_EQ(SceneRoot->GetNextSibling(), static_cast<ssView*>(SceneTopGroup));
        EXPECT_EQ(SceneTopGroup->GetNextSibling(), nullptr);
        // The 24 layers in index order, ScreenSprite alone in layer 0, the
        // window alone in layer 23.
        ssView* layer = SceneRoot->GetFirstChild();
        // The layer pointer moves in step with the index, so after 24 steps it must be null. A
        // layer too many would show up in the check behind the loop.
        for (int i = 0; i < kSceneLayerCount; ++i, layer = layer->GetNextSibling())
            EXPECT_EQ(layer, static_cast<ssView*>(SceneLayers[i])) << i;
        EXPECT_EQ(layer, nullptr);
        EXPECT_EQ(SceneLayers[0]->GetFirstChild(), static_cast<ssView*>(ScreenSprite));
        EXPECT_EQ(ScreenSprite->GetNextSibling(), nullptr);
        EXPECT_EQ(SceneLayers[23]->GetFirstChild(), static_cast<ssView*>(GameMessageWindow));
        for (int i = 1; i < 23; ++i) EXPECT_EQ(SceneLayers[i]->GetFirstChild(), nullptr) << i;
        // The fade layers, hidden, black below white.
        EXPECT_EQ(SceneTopGroup->GetFirstChild(), static_cast<ssView*>(static_cast<DxDraw::DxSprite*>(BlackLayer)));
        EXPECT_EQ(static_cast<DxDraw::DxSprite*>(BlackLayer)->GetNextSibling(),
                  static_cast<ssView*>(static_cast<DxDraw::DxSprite*>(WhiteLayer)));
        EXPECT_FALSE(static_cast<DxDraw::DxSprite*>(BlackLayer)->IsShown());
        EXPECT_FALSE(static_cast<DxDraw::DxSprite*>(WhiteLayer)->IsShown());
        // The last pixel of an 800 x 600 surface, so the fill is seen to reach the far corner.
        EXPECT_EQ(PixelOf(*BlackLayer, 799, 599), 0x00000000u);
        EXPECT_EQ(PixelOf(*WhiteLayer, 0, 0), 0x00FFFFFFu);
        // Opaque black on the screen and behind it.
        EXPECT_EQ(ScreenSprite->m_Blt.flags, 0u);
        EXPECT_EQ(PixelOf(*ScreenSprite->GetSurface(), 400, 300), 0x00000000u);
        EXPECT_EQ(PixelOf(*BackSurface, 0, 0), 0x00000000u);
        // Exactly the fill bit: no picture is waiting yet, unlike after a load that restores one.
        EXPECT_EQ(PendingScreen, uint32_t{PENDING_FILL});
        // The window: hidden at (0, 400), tinted, its view with the
        // settings' face at 32 pixels and 3 between lines.
        EXPECT_FALSE(GameMessageWindow->IsShown());
        EXPECT_EQ(GameMessageWindow->m_vPos, (VECTOR3{0.0f, 400.0f, 0.0f}));
        EXPECT_EQ(GameMessageWindow->charWait, 10);
        EXPECT_EQ(GameMessageWindow->GetBackground()->m_Blt.flags, DxDraw::BLT_ALPHA | 2u);
        EXPECT_EQ(GameMessageWindow->GetBackground()->m_Blt.level, 99);
        TextScript::DxMessView2* view = GameMessageWindow->GetView();
        // 32 wide and 32 + 3 high. The view's size follows from it: 768 / 32 gives 24 characters
        // in a row and 140 / 35 gives four rows.
        EXPECT_EQ(view->GetCharPitch(), (SIZE{32, 35}));
        EXPECT_NE(static_cast<TextScript::DxMessBase*>(view)->GetFlags() & DxDraw::TEXT_PROPORTIONAL, 0u);
        EXPECT_EQ(view->m_vPos, (VECTOR3{8.0f, 44.0f, 0.0f}));
        EXPECT_EQ(view->GetWidth(), 768);
        EXPECT_EQ(view->GetHeight(), 140);
        ASSERT_FALSE(fonts.fonts.opened.empty());
        EXPECT_EQ(fonts.fonts.opened.back().face, std::u16string(ConfigData.fontName));
    };
    EXPECT_EQ(Play(), kSessionLeave);
    EXPECT_TRUE(checked);
    // All the pointers must be null again, as other code tells from them whether a scene exists;
    // the tests' own hooks test them the same way.
    EXPECT_EQ(SceneRoot, nullptr);
    EXPECT_EQ(SceneTopGroup, nullptr);
    for (auto* layer : SceneLayers) EXPECT_EQ(layer, nullptr);
    EXPECT_EQ(ScreenSprite, nullptr);
    EXPECT_EQ(BackSurface, nullptr);
    EXPECT_EQ(BlackLayer, nullptr);
    EXPECT_EQ(WhiteLayer, nullptr);
    EXPECT_EQ(GameMessageWindow, nullptr);
    EXPECT_EQ(screen_->GetFirstChild()->GetNextSibling(), nullptr) << "only the test's view is left";
}

TEST_F(SessionTest, TheTitlesAnswerDecidesTheSession) {
    UseScript("あ\n");
    struct Case {
        int answer;
        int result;
        bool runs;
    } cases[] = {
        {-1, kSessionTitle, false},  // the title again
        {0, kSessionLeave, false},   // leave the game
        {1, kSessionLeave, true},    // a new game that ends with the script
        {-7, kSessionLeave, true},   // anything else starts a new game too
    };
    for (const Case& c : cases) {
        seen.clear();
        title = [&] { return c.answer; };
        EXPECT_EQ(Play(), c.result) << c.answer;
        EXPECT_EQ(!seen.empty(), c.runs) << c.answer;
        EXPECT_EQ(CurrentSession, nullptr);
    }
}

// The request is made from a frame probe while the message is running, so the run has to stop
// inside a node. WAV, the next node, must never start.
TEST_F(SessionTest, AMenuJumpDuringAMessageEndsTheRunWithItsResult) {
    UseScript(
        ".PST X = 5\n"
        "あいうえおかきくけこさしすせそ\n"
        ".WAV MUSIC\n");
    struct Case {
        int request;
        // SetLoadSlot keeps the slot index, and the result carries it: index 4 comes back as 4 +
        // kSessionLoadBase.
        int loadSlot;
        int result;
        bool snapshot;
    } cases[] = {
        {JUMP_TITLE, 0, kSessionTitle, true},
        {JUMP_LOAD, 4, 4 + kSessionLoadBase, true},
    };
    for (const Case& c : cases) {
        seen.clear();
        // The case before leaves X = 5 in the snapshot, which would satisfy this case's check
        // without a snapshot of its own.
        TextScript::ClearVariableSnapshot();
        SetLoadSlot(c.loadSlot);
        std::unique_ptr<FrameProbe> probe;
        at_node = [&](const ScriptStateNode& node) {
            if (node.m_nKind != TextScript::MESSAGE) return;
            // The probe is owned by the loop body and not by the hook, so it goes on counting
            // frames after the hook has returned.
            probe = std::make_unique<FrameProbe>([&](int frame) {
                if (frame == 5) JumpRequest = c.request;
            });
        };
        EXPECT_EQ(Play(), c.result) << c.request;
        probe.reset();
        EXPECT_EQ(Order(), (Strings{"PST X", "MESSAGE あいうえおかきくけこさしすせそ"})) << "the run ended in the message";
        // The script has no page break, so an X of 5 here comes from a snapshot taken after PST
        // ran, on the way out of the run.
        const TextScript::Variable* x = TextScript::SavedVariables.Find(TextScript::kVariableInteger, u"X");
        EXPECT_EQ(x != nullptr, c.snapshot) << c.request;
        if (x) {
            EXPECT_EQ(x->value, 5);
        }
        EXPECT_EQ(JumpRequest, JUMP_NONE);
    }
}

// The key goes down at the fourth frame of the message. SFS TWO behind it must not run, so ONE
// alone reaches save.dat, which also shows that this way out still writes the globals.
TEST_F(SessionTest, TheQuietQuitEndsTheSessionWithZeroAndTheGlobalsSaved) {
    UseScript(".SFS ONE\nあいうえおかきくけこ\n.SFS TWO\n");
    at_node = [&](const ScriptStateNode& node) {
        if (node.m_nKind == TextScript::MESSAGE) Schedule("4 key-down 0x58\n");  // F12
    };
    EXPECT_EQ(Play(), kSessionLeave);
    EXPECT_EQ(Order(), (Strings{"SFS ONE", "MESSAGE あいうえおかきくけこ"}));
    SceneNameList scenes;
    AlbumNameList album;
    OpenSaveDatabase(scenes, album);
    EXPECT_EQ(scenes, SceneNameList{u"ONE"});
}

// The skip looks for the label PRSK and begins behind the page break before it, so the first node
// seen is the label and not the PAGE.
TEST_F(SessionTest, ThePrologueSkipStartsAfterThePageBreakBeforePRSK) {
    struct Case {
        const char* script;
        int skip;
        Strings order;
    } cases[] = {
        {"序章\n\n.LAB PRSK\n本編\n", 1, {"LAB PRSK", "MESSAGE 本編", "RETURN"}},
        {"序章\n\n.LAB PRSK\n本編\n", 0, {"MESSAGE 序章", "PAGE", "LAB PRSK", "MESSAGE 本編", "RETURN"}},
        // Without the label the new game starts from the first node.
        {"序章\n\n.LAB OTHER\n本編\n", 1, {"MESSAGE 序章", "PAGE", "LAB OTHER", "MESSAGE 本編", "RETURN"}},
    };
    for (const Case& c : cases) {
        UseScript(c.script);
        seen.clear();
        title = [&] {
            // Set by the title, as the player's choice would be. The flag must be 0 after each
            // session, even where the label was not found, or it would carry over into the next
            // new game.
            PrologueSkip = c.skip;
            return 1;
        };
        EXPECT_EQ(Play(), kSessionLeave) << c.script;
        EXPECT_EQ(Order(), c.order) << c.script << " skip " << c.skip;
        EXPECT_EQ(PrologueSkip, 0);
    }
}

TEST_F(SessionTest, APRSKLabelWithoutAPageBreakIsAScriptErrorAsTheRunReportsThem) {
    UseScript(".LAB PRSK\n本編\n");
    title = [] {
        PrologueSkip = 1;
        return 1;
    };
    // Catches the debug output, in which the same error must appear with its script name and line.
    DebugCapture debug;
    const Thrown e = ErrorOf([&] { Play(); });
    EXPECT_EQ(e.message, U("ラベルの直前にページ区切りがありません"));
    EXPECT_EQ(e.source, u"_start.txt");
    EXPECT_EQ(e.line, 2);
    EXPECT_EQ(e.type, kExceptionError);
    EXPECT_NE(debug.text().find(U("_start.txt(2): Runtime Error: ラベルの直前にページ区切りがありません\n")),
              std::u16string::npos);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(CurrentSession, nullptr);
    EXPECT_EQ(PrologueSkip, 0);
}

int loadNumber = 0;

TEST_F(SessionTest, ALoadRestoresTheMusicTheLoopingEffectAndThePictures) {
    UseScript("一\n\n二\n", {{"BGA0000.png", SolidPng(8, 8, kRedPng)},
                            {"H010000.png", Png(8, 8, [](int x, int) { return x < 4 ? 0xFF00FF00 : 0; })}});
    // A title can answer with a load code as well: 3 + kSessionLoadBase is slot index 3, which
    // reaches loadSlot as entry number 4.
    title = [] { return 3 + kSessionLoadBase; };  // slot index 3
    loadNumber = 0;
    GameSeams.loadSlot = [](int number) {
        loadNumber = number;
        // snprintf cuts a name to the record's array and always ends it with a zero.
        auto set = [](int record, int kind, const char* name) {
            PageState[record].kind = static_cast<uint8_t>(kind);
            std::snprintf(PageState[record].name, sizeof PageState[record].name, "%s", name);
        };
        set(PAGE_BGM, 1, "MUSIC");
        set(PAGE_SE1, 2, "LOOP");
        set(PAGE_SE2, 1, "ONCE");
        set(PAGE_BASE, 2, "BGA0000");
        set(PAGE_CHL, 1, "X010000");
        // The run goes on behind the first page break, so 二 is the first message.
        StartPage = 1;
        return true;
    };
    uint64_t message_frame = 0;
    at_node = [&](const ScriptStateNode& node) {
        if (node.m_nKind == TextScript::MESSAGE) {
            // Kept for the check at RETURN, where the distance between the two nodes gives the
            // length of the fade.
            message_frame = platform_.frame();
            // Music and the looping effect play again; the effect played
            // once does not.
            EXPECT_EQ(PlayingOn(0), "MUSIC");
            EXPECT_NE(GetStreamId(1), -1);
            EXPECT_EQ(GetStreamId(2), -1);
            // Both pictures wait on BackSurface for the first flush.
            EXPECT_EQ(PendingScreen, uint32_t{PENDING_FILL | PENDING_PICTURE});
            // The face covers only x < 4, so (1, 1) must be its green while (6, 1) shows the red
            // base through its empty half. The record says X010000 and the picture comes from
            // H010000.png.
            EXPECT_EQ(PixelOf(*BackSurface, 1, 1) & 0xFFFFFF, 0x00FF00u) << "the CHL face over the base";
            EXPECT_EQ(PixelOf(*BackSurface, 6, 1) & 0xFFFFFF, 0xFF0000u);
            // Still black: what is composed on BackSurface must not reach the screen before the
            // flush.
            EXPECT_EQ(PixelOf(*ScreenSprite->GetSurface(), 6, 1), 0x00000000u);
        }
        if (node.m_nKind == TextScript::RETURN) {
            EXPECT_EQ(Shown(6, 1), 0xFF0000u);
            EXPECT_EQ(Shown(1, 1), 0x00FF00u);
            // A fade from the solid screen: 129 frames.
            EXPECT_GE(platform_.frame() - message_frame, 129u);
        }
    };
    EXPECT_EQ(Play(), kSessionLeave);
    EXPECT_EQ(loadNumber, 4) << "entry number = slot index + 1";
    EXPECT_EQ(Order(), (Strings{"MESSAGE 二", "RETURN"})) << "the run starts after page 1";
}

TEST_F(SessionTest, ASavedGameLoadsThroughTheSaveSlotsAndPlaysOnFromItsPage) {
    UseScript(
        ".WAV MUSIC\n.S1B LOOP\n.S2A ONCE\n.GRP BGA0000\n.PST X = 7\n一\n\n二\n",
        {{"BGA0000.png", SolidPng(8, 8, kRedPng)}});
    // The first session saves slot 5 at the message, as the page's state
    // then stands, with the page and the variables of the page's start.
    bool saved = false;
    at_node = [&](const ScriptStateNode& node) {
        // The second message starts in the same session. The guard keeps it from saving again over
        // the slot.
        if (node.m_nKind != TextScript::MESSAGE || saved) return;
        // Sets the page by hand, so that the load resumes behind the first break, at 二. The
        // snapshot comes after PST and so holds X = 7.
        TextScript::CurrentPage = 1;
        TextScript::SnapshotVariables();
        saved = SaveSlot(5, u"");
    };
    EXPECT_EQ(Play(), kSessionLeave);
    ASSERT_TRUE(saved);

    // The next session loads it: entry 5 is slot index 4, code 4 + 2.
    seen.clear();
    // Empties the variables, so that the X = 7 read in the second session must have come from the
    // slot.
    TextScript::ClearScriptVariables();
    std::string playing;
    int x = -1;
    uint32_t composed = 0;
    at_node = [&](const ScriptStateNode& node) {
        if (node.m_nKind != TextScript::MESSAGE) return;
        // One digit for each effect channel, 1 while a stream is open: "MUSIC 10" means the music
        // by name, channel 1 open and channel 2 not.
        playing = PlayingOn(0) + " " + std::to_string(GetStreamId(1) != -1) + std::to_string(GetStreamId(2) != -1);
        x = TextScript::GetArgValue(u"X", -1);
        composed = PixelOf(*BackSurface, 2, 2) & 0xFFFFFF;
    };
    EXPECT_EQ(Play(4 + kSessionLoadBase), kSessionLeave);
    EXPECT_EQ(Order(), (Strings{"MESSAGE 二", "RETURN"})) << "on from page 1";
    EXPECT_EQ(playing, "MUSIC 10") << "the music and the looping effect, not the effect played once";
    EXPECT_EQ(x, 7);
    EXPECT_EQ(composed, 0xFF0000u);
}

// Kind 1 in the base record is a plain white screen and needs no name or picture. It is put on the
// screen and behind it before the first node, so only the fill is pending and there is nothing to
// fade.
TEST_F(SessionTest, AWhiteBaseIsOnTheScreenAtOnceAfterALoad) {
    UseScript("一\n");
    GameSeams.loadSlot = [](int) {
        PageState[PAGE_BASE].kind = 1;
        // With -1 the run starts at the first node, so the script's only message is played.
        StartPage = -1;
        return true;
    };
    at_node = [&](const ScriptStateNode&) {
        EXPECT_EQ(PixelOf(*ScreenSprite->GetSurface(), 400, 300), 0x00FFFFFFu);
        EXPECT_EQ(PixelOf(*BackSurface, 0, 0), 0x00FFFFFFu);
        EXPECT_EQ(PendingScreen, uint32_t{PENDING_FILL});
    };
    EXPECT_EQ(Play(kSessionLoadBase), kSessionLeave) << "a load code skips the title";
    EXPECT_EQ(Order(), (Strings{"MESSAGE 一", "RETURN"}));
}

// Two ways for a load to fail, a loadSlot that answers false and none set at all. Both give
// kSessionTitle without a node run and without the title being asked.
TEST_F(SessionTest, ALoadThatCannotBeMadeLeavesThePlayerAtTheTitle) {
    UseScript("一\n");
    bool titled = false;
    title = [&] {
        titled = true;
        return 1;
    };
    GameSeams.loadSlot = [](int) { return false; };
    EXPECT_EQ(Play(7), kSessionTitle);
    GameSeams.loadSlot = nullptr;
    EXPECT_EQ(Play(7), kSessionTitle);
    EXPECT_TRUE(seen.empty());
    EXPECT_FALSE(titled) << "a load code goes straight to the load";
}

// All three errors come before the globals are read, so nothing may be left behind, not even a
// save.dat.
TEST_F(SessionTest, MissingScriptFilesAndCompileErrorsLeaveTheSessionWithTheirError) {
    struct Case {
        // Empty means that UseScript writes no iv.txt at all; a single newline gives a file that
        // is there but holds no jump.
        const char* iv;
        const char* script;
        const char16_t* start;
        // For a missing file, source and line name a place in the program; for the syntax error,
        // they name the script and its line.
        std::u16string message;
        std::u16string source;
        int line;
    } cases[] = {
        {"", "あ\n", u"_start.txt", u"Script: file not found 'iv.txt'", u"script/scr_gui", 2977},
        {"\n", "あ\n", u"nothere.txt", u"Script: file not found 'nothere.txt'", u"script/scr_gui", 2977},
        {"\n", "ascii\n", u"_start.txt", u"syntax error", u"_start.txt", 1},
    };
    for (const Case& c : cases) {
        // UseScript only adds files, so the folder is emptied first to keep one case's iv.txt out
        // of the next.
        std::filesystem::remove_all(folder.path() / "script");
        UseScript(c.script, {}, c.iv);
        const Thrown e = ErrorOf([&] { RunGame(c.start, 0); });
        EXPECT_EQ(e.message, c.message);
        EXPECT_EQ(e.source, c.source);
        EXPECT_EQ(e.line, c.line);
        EXPECT_EQ(e.type, kExceptionError);
        EXPECT_EQ(CurrentSession, nullptr);
        EXPECT_EQ(BacklogList, nullptr);
        EXPECT_EQ(AlbumList, nullptr);
        EXPECT_FALSE(std::filesystem::exists(folder.path() / "save" / "save.dat")) << "no globals were read or written";
    }
}

// The music record is valid and the picture's bytes are no JPEG, so the restore fails at the
// picture. The scene and the sound channels must still be given up, and the globals written,
// before the error reaches the caller.
TEST_F(SessionTest, AnErrorOfThePageRestoreStillTearsTheSceneDownAndStopsTheSound) {
    UseScript("一\n", {{"BGA0000.jpg", std::vector<uint8_t>{'n', 'o', 't'}}});
    GameSeams.loadSlot = [](int) {
        PageState[PAGE_BGM].kind = 1;
        std::snprintf(PageState[PAGE_BGM].name, sizeof PageState[PAGE_BGM].name, "MUSIC");
        PageState[PAGE_BASE].kind = 2;
        std::snprintf(PageState[PAGE_BASE].name, sizeof PageState[PAGE_BASE].name, "BGA0000");
        return true;
    };
    const Thrown e = ErrorOf([&] { Play(kSessionLoadBase); });
    EXPECT_EQ(e.message, u"Script Error: JPEG decode error 'BGA0000'.");
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(SceneRoot, nullptr);
    EXPECT_EQ(GameMessageWindow, nullptr);
    EXPECT_EQ(ScreenSprite, nullptr);
    EXPECT_EQ(screen_->GetFirstChild()->GetNextSibling(), nullptr);
    for (int channel = 0; channel < kChannelCount; ++channel) EXPECT_EQ(GetStreamId(channel), -1) << channel;
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "save" / "save.dat")) << "the globals were written";
}

// Both halves make the closing write fail. In the first it is the only error and is passed on; in
// the second the restore has already failed, and that error must not be replaced by the later one.
TEST_F(SessionTest, AFailedSaveOfTheGlobalsIsPassedOnUnlessAnErrorCameFirst) {
    UseScript("一\n", {{"BGA0000.jpg", std::vector<uint8_t>{'n', 'o', 't'}}});
    const std::u16string save_folder = folder.U16("save");
    // The title takes the save folder away: the globals cannot be written.
    // The player is asked, and gives up.
    title = [&] {
        // The change is made in the title because the session has read its globals by then, so
        // only the closing write meets the missing folder.
        TheSaveDatabase.SetFolder(folder.U16("gone/deeper"));
        return 1;
    };
    // The answer has to be queued before Play, as the box opens and closes within the call.
    platform_.PushAnswer(platform::Answer::kCancel);
    Thrown e = ErrorOf([&] { Play(); });
    EXPECT_EQ(e.message, U("セーブファイルを開けません\n"));
    EXPECT_EQ(CurrentSession, nullptr);
    ASSERT_EQ(platform_.messageBoxes().size(), 1u);
    // The box shows the error without the line break that ends its message.
    EXPECT_EQ(platform_.messageBoxes()[0].box.text, U("セーブデータを書き込めませんでした。\nセーブファイルを開けません"));

    // An error of the run comes first and is the one passed on.
    TheSaveDatabase.SetFolder(save_folder);
    GameSeams.loadSlot = [](int) {
        PageState[PAGE_BASE].kind = 2;
        std::snprintf(PageState[PAGE_BASE].name, sizeof PageState[PAGE_BASE].name, "BGA0000");
        return true;
    };
    title = [&] {
        TheSaveDatabase.SetFolder(folder.U16("gone/deeper"));
        // A load code as the title's answer, so that this session goes through the failing page
        // restore.
        return kSessionLoadBase;
    };
    platform_.PushAnswer(platform::Answer::kCancel);
    e = ErrorOf([&] { Play(); });
    EXPECT_EQ(e.message, u"Script Error: JPEG decode error 'BGA0000'.");
    // The second session has asked too: the write is tried, and its failure shown, even though
    // another error is already on its way.
    EXPECT_EQ(platform_.messageBoxes().size(), 2u);
    EXPECT_EQ(BacklogList, nullptr);
    EXPECT_EQ(AlbumList, nullptr);
    TheSaveDatabase.SetFolder(save_folder);
}

// The session's closing write of the global rows, failing while another
// program holds save.dat or its folder is read-only: a box asks, Retry
// writes the same rows again and Cancel passes the error on.
TEST_F(SessionTest, AFailedClosingWriteAsksAndRetryWritesTheSameRowsAgain) {
    // Keeps the wait for a locked file short, since each locked attempt has to run into the
    // timeout before the box appears.
    TheSaveDatabase.SetBusyTimeout(100);
    const std::string save_folder = (folder.path() / "save").string();
    const std::string save_dat = save_folder + "/save.dat";
    // The two optionals are the holds themselves: filling one starts the hold and resetting it
    // ends it.
    std::optional<PlainDb> lock;
    std::optional<ReadOnlyFile> read_only;
    const struct {
        const char* what;
        std::function<void()> hold, release;
        std::u16string message;
    } cases[] = {
        {"another program holds the lock",
         [&] {
             lock.emplace(save_dat);
             // IMMEDIATE takes SQLite's write lock at once. A plain BEGIN would take none until
             // its first statement, and the session could still write.
             ASSERT_EQ(lock->Exec("BEGIN IMMEDIATE;"), "");
         },
         [&] { lock.reset(); }, u"database is locked"},
        {"a read-only folder", [&] { read_only.emplace(save_folder); }, [&] { read_only.reset(); },
         u"attempt to write a readonly database"},
    };
    UseScript(".SFS SCENE1\n.DOF\n");
    // The hold starts as the last command runs, after the start has read
    // (or made) the file.
    std::function<void()> hold;
    at_node = [&](const ScriptStateNode& node) {
        // DOF comes after SFS, so the scene name is already in the list when the hold begins, and
        // the closing write has something new to store.
        if (node.m_nKind == TextScript::DOF && hold) hold();
    };
    std::function<void()> release;
    // Lets a scheduled input line call release, so that a hold can end while a box is open and
    // Play has not returned.
    platform_.SetMarkHook([&](const platform::ScriptMark& m) {
        if (m.name == "release" && release) release();
    });
    {
        // File rights do not bind every user, so it is tried out first. The probe sits in a block
        // of its own and is gone before the cases run.
        ReadOnlyFile probe(save_folder);
        if (!probe.holds()) GTEST_SKIP() << "the folder cannot be made read-only here";
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(save_dat);
        // The list of boxes grows over the whole test, so each case counts from where it starts.
        const size_t boxes_before = platform_.messageBoxes().size();
        hold = c.hold;
        // Retry while the hold lasts asks again; Cancel gives up.
        platform_.PushAnswer(platform::Answer::kRetry);
        platform_.PushAnswer(platform::Answer::kCancel);
        const Thrown e = ErrorOf([&] { Play(); });
        c.release();
        EXPECT_EQ(e.message, c.message);
        // A reference, so its size after the next Play includes that run's box as well.
        const auto& boxes = platform_.messageBoxes();
        ASSERT_EQ(boxes.size(), boxes_before + 2);
        for (size_t i = boxes_before; i < boxes.size(); ++i) {
            EXPECT_EQ(boxes[i].box.text, U("セーブデータを書き込めませんでした。\n") + c.message);
            EXPECT_EQ(boxes[i].box.caption, U("エラー"));
            EXPECT_EQ(boxes[i].box.buttons, platform::MessageButtons::kRetryCancel);
            EXPECT_EQ(boxes[i].box.icon, platform::MessageIcon::kExclamation);
            EXPECT_EQ(platform::DefaultAnswer(boxes[i].box), platform::Answer::kRetry);
        }
        {
            PlainDb plain(save_dat);
            // A single zero byte is an empty list of names. SCENE1 must not be there, as both
            // writes failed.
            EXPECT_EQ(plain.Value("SELECT value_bin FROM global WHERE name='SCENE';"), std::string(1, '\0'))
                << "the rows the start wrote";
        }

        // The hold ends while the box is open: Retry writes the rows.
        hold = c.hold;
        release = c.release;
        // When the box opens, the mark ends the hold first and Retry is answered right after it,
        // so the second write succeeds. That makes one box more, three in all for the case.
        Schedule("box mark release\n+0 answer retry\n");
        EXPECT_EQ(Play(), kSessionLeave);
        EXPECT_EQ(boxes.size(), boxes_before + 3);
        PlainDb plain(save_dat);
        // The six letters, the zero that ends the name and the zero that ends the list make eight
        // bytes. The length is given because the text contains zeros.
        EXPECT_EQ(plain.Value("SELECT value_bin FROM global WHERE name='SCENE';"), std::string("SCENE1\0\0", 8));
        hold = nullptr;
    }
}

// Each limit is tried on both sides where the table has a fitting name: 19 characters for music
// and voice, 30 for effects and pictures, 31 for scenes. A name that is too long must end the run
// before it reaches a page record or a sound channel.
TEST_F(SessionTest, NamesLongerThanTheirFieldAreScriptErrorsAtTheirLine) {
    const std::string n19(19, 'M'), n20(20, 'M'), n30(30, 'G'), n31(31, 'G'), n32(32, 'S');
    // Each script stands between two lines ".DOF"; a command's node carries
    // the line after its own, so the command on the script's second line
    // has line 3. A voice beside a message is run by the message, and its
    // error still names the voice's line.
    struct Case {
        std::string command;
        bool fits;
        int line = 3;        // the line of the command whose name is too long
        // The first DOF and the failing command make two. With the voice before the message it is
        // three, DOF, VOI and MESSAGE, since the error comes only when the message runs the voice.
        size_t nodes = 2;    // the nodes that ran, the last one the failing
    } cases[] = {
        {".WAV " + n19, true},  {".WAV " + n20, false}, {"@" + n19, true},       {"@" + n20, false},
        {".VOI " + n20, false}, {".S1A " + n30, true},  {".S1A " + n31, false},  {".S2B " + n31, false},
        {".GRP " + n30, true},  {".GRP " + n31, false}, {".CHR " + n31, false},  {".CHL " + n30, true},
        {".CHL " + n31, false}, {".SFS " + n31, true},  {".SFS " + n32, false},
        {"@" + n20 + "\nあ", false, 3, 3},  // the voice before the message
        {"あ\n@" + n20, false, 4, 2},       // the voice after it
    };
    for (const Case& c : cases) {
        // The name begins behind the first space or @ and ends at the line break, or at the end of
        // the text if there is none: ".WAV M" gives 5, "@M" gives 1. No byte of あ in UTF-8 equals
        // either character, so the last case finds its @ too.
        const size_t at = c.command.find_first_of(" @") + 1;
        const std::string name = c.command.substr(at, c.command.find('\n', at) - at);
        UseScript(".DOF\n" + c.command + "\n.DOF\n");
        seen.clear();
        // Starts from empty records, so that a kind found set afterwards belongs to this case.
        ClearPageStateKinds();
        DebugCapture debug;
        const Thrown e = ErrorOf([&] { Play(); });
        if (c.fits) {
            // No message means that nothing was thrown. None of these names has a file behind it,
            // so a missing sound or picture does not end the run either.
            EXPECT_EQ(e.message, u"") << c.command;
            continue;
        }
        EXPECT_EQ(e.message, U("名前が長すぎます。[" + name + "]")) << c.command;
        EXPECT_EQ(e.source, u"_start.txt");
        EXPECT_EQ(e.line, c.line) << c.command;
        EXPECT_NE(debug.text().find(u"Runtime Error"), std::u16string::npos);
        EXPECT_EQ(seen.size(), c.nodes) << "the run ends at the command: " << c.command;
        for (const PAGESTATE& p : PageState) EXPECT_EQ(p.kind, 0) << c.command;
        for (int channel = 0; channel < kChannelCount; ++channel) EXPECT_EQ(GetStreamId(channel), -1);
    }
}

// Uses each kind of thing a session owns, checks at the last command that it is there, and then
// that it is gone. Without the checks during the run, the ones after it could pass on a session
// that made nothing.
TEST_F(SessionTest, ASessionLeavesNothingBehind) {
    UseScript(
        ".WAV MUSIC\n"
        ".S1B LOOP\n"
        ".S2A ONCE\n"
        ".GRP BGA0000\n"
        "@VA\n"
        "一\n"
        ".SFS SCENE\n"
        ".FLS 1\n"
        "二\n"
        ".END1\n",
        RedBackground());
    // A count and not zero, so the test does not depend on what else holds nodes from this heap.
    const size_t nodes_before = FixHeapFor<ScriptStateNode_App>().used_count();
    size_t nodes_during = 0;
    at_node = [&](const ScriptStateNode& node) {
        if (node.m_nKind == TextScript::END1) {
            nodes_during = FixHeapFor<ScriptStateNode_App>().used_count();
            EXPECT_EQ(BacklogList->size(), 2u);
            EXPECT_EQ(AlbumList->size(), 1u);
            EXPECT_EQ(CurrentSession->sceneNames().size(), 1u);
            // Only the music and the looping effect are sure to have a stream at this point; the
            // effect played once and the voice may have ended.
            EXPECT_NE(GetStreamId(0), -1);
            EXPECT_NE(GetStreamId(1), -1);
        }
    };
    EXPECT_EQ(Play(), kSessionTitle);
    // The whole script is compiled before it runs, so at END1 all of its nodes are still counted,
    // those already run included.
    EXPECT_EQ(nodes_during - nodes_before, 11u) << "ten commands and the RETURN node";
    EXPECT_EQ(FixHeapFor<ScriptStateNode_App>().used_count(), nodes_before);
    EXPECT_EQ(CurrentSession, nullptr);
    EXPECT_EQ(BacklogList, nullptr);
    EXPECT_EQ(AlbumList, nullptr);
    for (const PAGESTATE& p : PageState) EXPECT_EQ(p.kind, 0);
    EXPECT_EQ(SceneRoot, nullptr);
    EXPECT_EQ(screen_->GetFirstChild()->GetNextSibling(), nullptr) << "no sprite of the scene, flash or ending";
    for (int channel = 0; channel < kChannelCount; ++channel) EXPECT_EQ(GetStreamId(channel), -1) << channel;
}

// Compiles a script without any session, as only the allocation matters here. The inner block ends
// the group's life, and its nodes must go back to the heap with it.
TEST(ScriptStateNodeApp, NodesComeFromTheirOwnFixedSizeHeapAndGoBackToIt) {
    // Checked when compiling: a node that fitted a 32-byte block would take away the reason for a
    // heap of its own.
    static_assert(sizeof(ScriptStateNode_App) > 32, "the node record is larger than the engine's 32-byte blocks");
    FixHeap& heap = FixHeapFor<ScriptStateNode_App>();
    const size_t before = heap.used_count();
    {
        ScriptStateGroup_App group;
        const std::string text = Sjis("あ\n.GRP X\n\n.LAB A\n");
        group.Compile(reinterpret_cast<const uint8_t*>(text.data()), text.size(), u"t.txt");
        // The blank line makes the PAGE, and the compiler adds the RETURN at the end.
        EXPECT_EQ(heap.used_count() - before, 5u);  // MESSAGE, GRP, PAGE, LAB, RETURN
        for (ScriptStateNode* n = group.GetFirst(); n; n = n->GetNext())
            EXPECT_NE(dynamic_cast<ScriptStateNode_App*>(n), nullptr);
    }
    EXPECT_EQ(heap.used_count(), before);
}

}  // namespace
}  // namespace nesu::test
