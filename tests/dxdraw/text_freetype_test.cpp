// Text drawn with the installed Japanese faces, in both modes.
#include <gtest/gtest.h>

#include <cstdint>

#include "dxdraw/text/font.h"
#include "dxdraw/text/text_context.h"
#include "tests/dxdraw/surface_fixtures.h"

namespace nesu::DxDraw {
namespace {

using test::MakeSurface;
using test::Px;

// Pixels that are no longer invisible.
int Inked(const DxSurface& s, const RECT& r) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) n += (Px(s, x, y) >> 24) != 255;
    return n;
}

TEST(TextOnInstalledFaces, JapaneseTextHasInkInBothModesAndOddCharactersPass) {
    for (uint32_t mode : {0u, TEXT_ANTIALIAS}) {
        SCOPED_TRACE(mode);
        DxFont* font = new DxFont();
        font->Create(u"ＭＳ ゴシック", 32);
        test::SurfacePtr s = MakeSurface(256, 96, [](int, int) { return 0xFF000000u; });
        TextContext t;
        t.font = font;
        t.box = {0, 0, 256, 96};
        t.flags = TEXT_BOLD | TEXT_SHADOW | mode;
        ASSERT_TRUE(t.Begin(s.get()));
        EXPECT_EQ(s->PutChar(&t, u'あ'), 1);
        EXPECT_GT(Inked(*s, {0, 0, 34, 33}), 100);
        EXPECT_EQ(Inked(*s, {34, 0, 256, 96}), 0);
        // A character beyond the basic plane, one no face has, a private-use
        // one and a lone surrogate all take a cell and draw safely.
        for (uint32_t c : {0x20B9Fu, 0x10FFFDu, 0xE000u, 0xDC00u}) EXPECT_EQ(s->PutChar(&t, c), 1);
        t.End();
        EXPECT_EQ(t.cursorX, 5 * 32);
        EXPECT_EQ(font->Release(), 0u);
    }
}

}  // namespace
}  // namespace nesu::DxDraw
