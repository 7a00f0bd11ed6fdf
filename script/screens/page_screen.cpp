/*
 * Runs a paged thumbnail menu from a layout read at construction. Run owns the current page and
 * loops over the menu's choices; turning a page or finishing an item's action leads back to Build,
 * which replaces every sprite and picture. Build and Run share one numbering of menu entries: the
 * page buttons first, then the items in layout order.
 */
#include "script/screens/page_screen.h"

#include <vector>

#include "lib/exception.h"
#include "lib/format.h"
#include "script/config/config_file.h"
#include "script/config/system_config.h"
#include "script/services/sound_naming.h"
#include "script/state/game_state.h"

namespace nesu {
namespace {

constexpr std::u16string_view kSource = u"script/screens/page_screen";

}  // namespace

// The kind is held by reference and must outlive the screen. Refusing an empty layout here lets
// Run build page 0 unchecked.
PageScreen::PageScreen(const PageScreenKind& kind) : kind_(kind), layout_(ReadPageScreenLayout(kind.element)) {
    if (layout_.pages.empty())
        throw MakeException(kSource, __LINE__, kExceptionError, u"%s: the element <page> is missing in <%s>.",
                            kConfigFileName, kind.element);
}

void PageScreen::Run(ItemAction action) {
    Page page;
    page_ = &page;
    // Declared after the page, so page_ is nulled before the page is destroyed, on a return and on
    // an exception alike.
    struct Forget {
        Page*& page;
        ~Forget() { page = nullptr; }
    } forget{page_};
    const int last = static_cast<int>(layout_.pages.size()) - 1;
    current_ = 0;
    Build(page);
    for (;;) {
        const int chosen = page.menu.Choose(MenuBack::kRightFirst);
        if (chosen == MenuScreen::kBack || chosen == PAGEBUTTON_EXIT) return;
        if (chosen == PAGEBUTTON_PREV || chosen == PAGEBUTTON_NEXT) {
            const int to = current_ + (chosen == PAGEBUTTON_NEXT ? 1 : -1);
            // A hidden page button can still be clicked. With three pages last is 2, so next on
            // page 2 gives 3 and is ignored without a rebuild.
            if (to < 0 || to > last) continue;
            current_ = to;
        } else {
            // Entry kPageButtonCount is item 0 of the page, the next one item 1.
            const size_t item = static_cast<size_t>(chosen - kPageButtonCount);
            if (!page.items[item].unlocked) continue;
            action(*this, layout_.pages[static_cast<size_t>(current_)].items[item]);
        }
        Build(page);
    }
}

void PageScreen::ShowPage(bool shown) {
    // Outside Run there is no page, and the call does nothing.
    if (page_) page_->menu.ShowAll(shown);
}

void PageScreen::Build(Page& page) {
    // The sprites go before the pictures they show are released.
    page.menu.Clear();
    page.thumbs.reset();
    page.picture.reset();
    page.items.clear();
    if (kind_.titleMusicAtEveryPage) PlayBgmOrVoice(kMusicChannel, TitleMusicName, 0);

    const PageLayout& layout = layout_.pages[static_cast<size_t>(current_)];
    // The sheet's rows run on across pages: after a first page of 12 items, the second page's
    // first item is row 12.
    const int before = layout_.ItemsBefore(current_);
    DxDraw::DxSprite* background = page.menu.AddSprite(nullptr, nullptr, 0, 0, 0);
    // Added before the buttons, so the buttons are drawn above the items, but made entries only
    // after them, which keeps the button indexes first.
    std::vector<DxDraw::DxSprite*> items;
    for (const PageItemLayout& item : layout.items)
        items.push_back(page.menu.AddSprite(nullptr, nullptr, 0, item.pos.x, item.pos.y));
    page.items.resize(layout.items.size());

    char16_t name[64];
    FormatTo(name, std::size(name), kind_.pagePicture, current_ + 1);
    page.picture.reset(LoadScriptImage(ScriptArchive, name, 0, 0));
    // The layout's button order has to match the PAGEBUTTON values, which are used as entry
    // indexes.
    for (const PageButtonLayout& b : layout_.buttons)
        page.menu.AddButton(page.picture.get(), b.NormalFrame(), b.HoverFrame(), b.x, b.y, b.HitRect());
    if (current_ == 0) page.menu.entrySprite(PAGEBUTTON_PREV)->Hide();
    if (current_ == static_cast<int>(layout_.pages.size()) - 1) page.menu.entrySprite(PAGEBUTTON_NEXT)->Hide();
    background->SetSurface(page.picture.get());
    background->SetSpriteInfo(nullptr);

    page.thumbs.reset(LoadScriptImage(ScriptArchive, kind_.thumbSheet, 0, 0));
    // Item rows count from 0, so the total is the row just past the last item.
    const TEXANIM locked = layout_.ThumbFrame(layout_.TotalItems(), false);
    for (size_t i = 0; i < items.size(); ++i) {
        const PageItemLayout& item = layout.items[i];
        const bool unlocked = kind_.unlocked(item.flag);
        page.items[i].unlocked = unlocked ? 1 : 0;
        const int row = before + static_cast<int>(i);
        const TEXANIM normal = unlocked ? layout_.ThumbFrame(row, false) : locked;
        const TEXANIM hover = unlocked ? layout_.ThumbFrame(row, true) : locked;
        items[i]->SetSurface(page.thumbs.get());
        items[i]->SetSpriteInfo(&normal);
        // Locked items become entries too; leaving one out would shift the indexes Run turns back
        // into items.
        page.menu.AddEntry(items[i], normal, hover, layout_.ItemHitRect(item));
    }
}

}  // namespace nesu
