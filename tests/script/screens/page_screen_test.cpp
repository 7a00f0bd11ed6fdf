// What the CG album and the scene replay share, each played from the
// title's extras menu: an unlocked item of a later page cut from its own
// row of the thumbnail sheet, and a screen of a single page without page
// buttons.
#include <gtest/gtest.h>

#include <string>

#include "script/screens/page_screen.h"
#include "tests/script/screens/screens_fixture.h"

namespace nesu::test {
namespace {

class PageScreensTest : public ScreensTest {
protected:
    // The screen from the title's extras menu, the pointer away from the
    // title's buttons until then.
    void Open(const PageScreenUnderTest& screen) {
        Move({20, 20});
        At("extras", [this] { Click(InSlot(4)); });
        When("extras up", [this] { return ShowsButton(512, 0, false); },
             [this, &screen] { Click(InSlot(screen.extrasSlot)); });
    }
    // Back from the extras menu, and out of the game.
    void LeaveFromExtras() {
        When("extras again", [this] { return ShowsButton(512, 5, false); }, [this] { Click(InSlot(5)); });
        At("leave", [this] { Click(InSlot(5)); });
    }
};

TEST_F(PageScreensTest, AnUnlockedItemOfTheSecondPageShowsItsOwnThumbnail) {
    for (const PageScreenUnderTest& screen : kPageScreens) {
        SCOPED_TRACE(screen.name);
        const PageScreenLayout layout = ReadPageScreenLayout(screen.element);
        ASSERT_EQ(layout.pages.size(), 2u);
        ASSERT_GE(layout.pages[1].items.size(), 3u);
        const SurfaceRef first = Picture(screen.PagePicture(0));
        const SurfaceRef second = Picture(screen.PagePicture(1));
        const SurfaceRef thumbs = Picture(screen.thumbSheet);
        // The second item of the second page: its row counts every item of
        // the first page before it.
        const PageItemLayout& item = layout.pages[1].items[1];
        const int row = layout.ItemsBefore(1) + 1;
        const auto shows = [&](const PageItemLayout& at, int g, bool hover) {
            return Shows(at.pos.x, at.pos.y, thumbs, layout.ThumbFrame(g, hover));
        };
        When("title", [this] { return TitleMenuUp(); }, [&] { screen.unlock(item.flag); });
        Open(screen);
        When("first page", [&] { return ShowsPage(layout, first, PAGEBUTTON_NEXT); },
             [&] { Click(InPageButton(layout, PAGEBUTTON_NEXT)); });
        When("second page", [&] { return ShowsPage(layout, second, PAGEBUTTON_PREV); }, [&] {
            EXPECT_TRUE(shows(item, row, false));
            for (size_t i : {size_t{0}, size_t{2}})
                EXPECT_TRUE(shows(layout.pages[1].items[i], layout.TotalItems(), false)) << "locked " << i;
            Move({item.pos.x + 30, item.pos.y + 30});
        });
        When("under the pointer", After(3), [&] {
            EXPECT_TRUE(shows(item, row, true));
            RightClick({400, 300});
        });
        LeaveFromExtras();
        EXPECT_EQ(Play(), kSessionLeave);
        EXPECT_TRUE(AllStepsTaken()) << StepsLeft();
        EXPECT_EQ(Attached(), 0);
    }
}

TEST_F(PageScreensTest, AScreenOfOnePageHidesBothPageButtonsAndTheirPlacesDoNothing) {
    UseScript("あ\n", PageScreenGame("<page><cg pos=\"100,100\" flag=\"ONE\"/></page>"));
    LoadSystemConfig();
    sheet = Picture("title/title");
    for (const PageScreenUnderTest& screen : kPageScreens) {
        SCOPED_TRACE(screen.name);
        const PageScreenLayout layout = ReadPageScreenLayout(screen.element);
        const SurfaceRef page = Picture(screen.PagePicture(0));
        // Only the page's background where a hidden button stands.
        const auto hidden = [&](int b) {
            const PageButtonLayout& l = layout.buttons[b];
            return Shows(l.x, l.y, page, AreaFrame(l.x, l.y, l.w, l.h));
        };
        const auto page_up = [&] {
            return Shown(5, 5) == kPageBackground && ShowsPageButton(layout, page, PAGEBUTTON_EXIT);
        };
        Open(screen);
        When("the page", page_up, [&] {
            EXPECT_TRUE(hidden(PAGEBUTTON_PREV));
            EXPECT_TRUE(hidden(PAGEBUTTON_NEXT));
            Click(InPageButton(layout, PAGEBUTTON_PREV));
        });
        When("previous clicked", After(6), [&] {
            EXPECT_TRUE(page_up() && hidden(PAGEBUTTON_PREV) && hidden(PAGEBUTTON_NEXT)) << "nothing happens";
            Click(InPageButton(layout, PAGEBUTTON_NEXT));
        });
        When("next clicked", After(6), [&] {
            EXPECT_TRUE(page_up() && hidden(PAGEBUTTON_PREV) && hidden(PAGEBUTTON_NEXT)) << "nothing happens";
            Click(InPageButton(layout, PAGEBUTTON_EXIT));
        });
        LeaveFromExtras();
        EXPECT_EQ(Play(), kSessionLeave);
        EXPECT_TRUE(AllStepsTaken()) << StepsLeft();
        EXPECT_EQ(Attached(), 0);
    }
}

}  // namespace
}  // namespace nesu::test
