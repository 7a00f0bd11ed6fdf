// The CG album after one play of the demo: its pages with unlocked and
// locked items, the page buttons at the first and the last page, and the
// viewer stepping through an item's pictures.
#include <gtest/gtest.h>

#include <string>

#include "script/pictures/picture_composer.h"
#include "script/screens/cg_album.h"
#include "tests/script/screens/screens_fixture.h"

namespace nesu::test {
namespace {

// The canvas the viewer composes for a code, as the test composes it.
SurfaceRef Composed(std::u16string_view code) {
    // The reference takes over the raw pointer at once and is what the caller gets back, so a
    // canvas lives as long as someone holds its SurfaceRef.
    SurfaceRef canvas(static_cast<DxDraw::DxSurface32*>(DxDraw::CreateSurface(32)));
    canvas->Create(800, 600);
    ComposeGrpLayers(canvas.get(), code, u"CG-MODE");
    return canvas;
}

// Places and frames come from the layout the album element describes, and the tests compare the
// screen with the same pictures at those places. Apart from OpenAlbum, which queues steps, the
// helpers compute points or look at the screen at the moment they are called, so they belong
// inside a step's condition or act.
class CgAlbumTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        layout = ReadPageScreenLayout(kCgAlbumElement);
        pages[0] = Picture("title/cg_p1");
        pages[1] = Picture("title/cg_p2");
        thumbs = Picture("title/cg_thumb1");
    }
    void TearDown() override {
        // Dropped before the base fixture tears down, so that none of these surfaces is still held
        // by then.
        pages[0] = pages[1] = thumbs = SurfaceRef();
        ScreensTest::TearDown();
    }

    // The page's background where no item or button stands.
    bool PageUp(int page) const { return Shows(0, 0, pages[page], AreaFrame(0, 0, 800, 130)); }
    // Both indices count from 0 and are not checked here.
    const PageItemLayout& Item(int page, int i) const { return layout.pages[page].items[i]; }
    POINT InItem(int page, int i) const { return {Item(page, i).pos.x + 30, Item(page, i).pos.y + 30}; }
    // Item i shows the thumbnail of row `row`, or the locked one.
    bool ItemShows(int page, int i, int row, bool hover) const {
        return Shows(Item(page, i).pos.x, Item(page, i).pos.y, thumbs, layout.ThumbFrame(row, hover));
    }
    // The items' own rows count from 0 across all pages, so the row numbered TotalItems() comes
    // after the last of them and holds the locked picture.
    bool ItemLocked(int page, int i) const { return ItemShows(page, i, layout.TotalItems(), false); }
    bool ButtonShown(int page, int b) const {
        const PageButtonLayout& l = layout.buttons[b];
        // The visible button is also cut from the page's picture, but from another place than the
        // one it stands on. That difference is what tells it from ButtonHidden, where source and
        // position are the same.
        return Shows(l.x, l.y, pages[page], l.NormalFrame());
    }
    // Only the page's background where the button stands.
    bool ButtonHidden(int page, int b) const {
        const PageButtonLayout& l = layout.buttons[b];
        return Shows(l.x, l.y, pages[page], AreaFrame(l.x, l.y, l.w, l.h));
    }
    POINT InButton(int b) const { return {layout.buttons[b].x + 10, layout.buttons[b].y + 10}; }
    // The album from the title's extras menu.
    void OpenAlbum() {
        // Slot 4 of the title opens the extras and slot 0 there opens the album. This queues the
        // two steps, which are taken once Play() runs.
        At("extras", [this] { Click(InSlot(4)); });
        When("extras up", [this] { return ShowsButton(512, 0, false); }, [this] { Click(InSlot(0)); });
    }

    PageScreenLayout layout;
    SurfaceRef pages[2];
    SurfaceRef thumbs;
};

TEST_F(CgAlbumTest, AfterOnePlayThePagesShowUnlockedAndLockedItemsAndTheViewerStepsThroughAnItem) {
    PlayOnce();

    OpenAlbum();
    When("page 1", [this] { return PageUp(0); }, [this] {
        EXPECT_EQ(PlayingOn(0), "M_ALBUM");
        EXPECT_TRUE(ItemShows(0, 0, 0, false)) << "EVG is unlocked";
        for (int i = 1; i < 4; ++i) EXPECT_TRUE(ItemLocked(0, i)) << i;
        EXPECT_TRUE(ButtonShown(0, PAGEBUTTON_EXIT));
        EXPECT_TRUE(ButtonHidden(0, PAGEBUTTON_PREV)) << "no previous page";
        EXPECT_TRUE(ButtonShown(0, PAGEBUTTON_NEXT));
        Move(InItem(0, 0));
    });
    // The pointer moves on only after the lit frame was seen, so the next step's unlit frame
    // proves that the move to item 1 has arrived.
    When("item 0 lit", [this] { return ItemShows(0, 0, 0, true); }, [this] { Move(InItem(0, 1)); });
    When("onto a locked item", [this] { return ItemShows(0, 0, 0, false); }, [this] {
        EXPECT_TRUE(ItemLocked(0, 1)) << "a locked item keeps its frame under the pointer";
        Click(InItem(0, 1));
    });
    // A click that must do nothing gives no change to wait for, so a fixed wait leaves a wrong
    // reaction time to show.
    When("locked item clicked", After(6), [this] {
        EXPECT_TRUE(PageUp(0) && ItemLocked(0, 1)) << "nothing happens";
        Click(InButton(PAGEBUTTON_PREV));
    });
    // Still page 1 also means that previous does not wrap round to the last page.
    When("hidden previous clicked", After(6), [this] {
        EXPECT_TRUE(PageUp(0)) << "nothing happens on the first page";
        Click(InButton(PAGEBUTTON_NEXT));
    });
    When("page 2", [this] { return PageUp(1); }, [this] {
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(ItemLocked(1, i)) << i;
        EXPECT_TRUE(ButtonShown(1, PAGEBUTTON_PREV));
        EXPECT_TRUE(ButtonHidden(1, PAGEBUTTON_NEXT)) << "no next page";
        Click(InButton(PAGEBUTTON_NEXT));
    });
    When("hidden next clicked", After(6), [this] {
        EXPECT_TRUE(PageUp(1)) << "nothing happens on the last page";
        Click(InButton(PAGEBUTTON_PREV));
    });
    // Both canvases are named locals because the steps look at them during Play().
    const SurfaceRef first = Composed(u"EVG100000");
    const SurfaceRef second = Composed(u"EVG000000");
    const auto showing = [this](const SurfaceRef& canvas) {
        // The returned check keeps a reference to the canvas, not a hold on it. Pass a surface
        // that outlives Play(); a temporary would be gone when the check runs.
        return [this, &canvas] { return Shows(0, 0, canvas, AreaFrame(0, 0, 800, 600)); };
    };
    When("page 1 again", [this] { return PageUp(0); }, [this] { Click(InItem(0, 0)); });
    When("first picture", showing(first), [this] { Click({400, 300}); });
    When("second picture", showing(second), [this] { Click({400, 300}); });
    // The left click on the second picture came round to the first, so the item has two pictures.
    // The right click closes the viewer from there.
    When("first picture again", showing(first), [this] { RightClick({400, 300}); });
    // The viewer's clicks left the pointer at 400,300, away from item 0, so the item must come
    // back unlit.
    When("page 1 after the viewing", [this] { return PageUp(0) && ItemShows(0, 0, 0, false); },
         [this] { RightClick({400, 300}); });
    When("extras after the album", [this] { return ShowsButton(512, 0, false); }, [this] {
        EXPECT_EQ(PlayingOn(0), "M_TITLE");
        Click(InSlot(5));
    });
    When("title", [this] { return TitleMenuUp(); }, [this] { Click(InSlot(5)); });
    EXPECT_EQ(Play(), kSessionLeave);
    // A step whose condition never came true would take its expectations with it unnoticed; this
    // makes that a failure.
    EXPECT_TRUE(AllStepsTaken()) << StepsLeft();
    EXPECT_EQ(Attached(), 0);
}

TEST_F(CgAlbumTest, TheViewerShowsWhatItCanComposeAndReportsEachMissingPicture) {
    // In the last row the code asks for EVG000009, which does not exist: one box reports it, and
    // the layers that were found still show, looking like EVG100000.
    struct Case {
        const char* code;
        const char* button;
        // 1 in the rows closed with the left button and 0 in the one closed with the right.
        int result;
        std::vector<std::string> boxes;
        const char16_t* looksLike;  // the code whose composition shows; null black
    } cases[] = {
        {"EVG100000", "left", 1, {}, u"EVG100000"},
        {"EVG10000", "left", 1, {}, nullptr},  // 8 characters compose nothing
        {"EVG100009", "right", 0, {"CG-MODE:画像ファイル EVG000009 がありません。"}, u"EVG100000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Counted before Composed() runs, so a box raised while composing the expected canvas
        // would count against the case. A looksLike code must therefore compose without a missing
        // picture.
        const size_t boxes = platform_.messageBoxes().size();
        const SurfaceRef expected = c.looksLike ? Composed(c.looksLike) : SurfaceRef();
        bool looked = false;
        // Only frame 0 is judged, before the scheduled click at 2 can close the picture. If no
        // such frame comes, looked stays false and the case fails.
        FrameProbe look([&](int frame) {
            if (frame != 0) return;
            looked = expected ? Shows(0, 0, expected, AreaFrame(0, 0, 800, 600))
                              : Shown(10, 10) == 0 && Shown(400, 300) == 0 && Shown(790, 590) == 0;
        });
        // Scheduled before the call, because ShowCgModePicture runs its own frames until it
        // returns and the test cannot click meanwhile.
        Schedule(std::string("0 move 400 300\n2 button-down ") + c.button + "\n3 button-up " + c.button + "\n");
        try {
            EXPECT_EQ(ShowCgModePicture(U(c.code)), c.result);
        } catch (const ExceptionHandle& e) {
            ADD_FAILURE() << Utf16ToUtf8(e.message_view());
        }
        EXPECT_TRUE(looked);
        std::vector<std::string> shown;
        for (size_t i = boxes; i < platform_.messageBoxes().size(); ++i) {
            shown.push_back(Utf16ToUtf8(platform_.messageBoxes()[i].box.text));
            EXPECT_EQ(platform_.messageBoxes()[i].box.caption, U("エラー"));
        }
        EXPECT_EQ(shown, c.boxes);
        // The picture can be gone while the button-up line is still pending. The loop after this
        // check plays such lines out, or they would reach the next case.
        EXPECT_EQ(Attached(), 0);
        while (platform_.pendingScriptLines() != 0) WaitFrame();
    }
}

}  // namespace
}  // namespace nesu::test
