#include "script/textscript/text_cell.h"

#include <cstdlib>
#include <string_view>
#include <utility>

namespace nesu::TextScript {
namespace {

HeroNameProvider& Provider() {
    static HeroNameProvider provider;
    return provider;
}

}  // namespace

TextCell::~TextCell() {
    if (type == TEXTCELL_BUFFER) std::free(reinterpret_cast<void*>(value));
}

void SetHeroNameProvider(HeroNameProvider provider) { Provider() = std::move(provider); }

namespace {

// Writes the character cells of `text` (up to its end or a NUL) from cell
// `written` on, expanding "#1" and "#2" while `depth` allows; returns the
// new count, at most capacity - 1.
int ExpandInto(TextCell* out, int capacity, int written, std::u16string_view text, int depth) {
    for (size_t i = 0; i < text.size() && text[i] != 0 && written < capacity - 1; ++i) {
        const char16_t c = text[i];
        if (c == u'#' && depth < kHeroNameDepth && i + 1 < text.size() && (text[i + 1] == u'1' || text[i + 1] == u'2')) {
            const HeroNameProvider& provider = Provider();
            const std::u16string name = provider ? provider(text[i + 1] - u'0') : std::u16string();
            ++i;
            written = ExpandInto(out, capacity, written, name, depth + 1);
            continue;
        }
        out[written].type = TEXTCELL_CHAR;
        out[written].value = c;
        ++written;
    }
    return written;
}

}  // namespace

TextCell* ExpandText(int /*ignored*/, TextCell* out, int capacity, const char16_t* text) {
    if (!out || capacity < 1) return out;
    const int written = text ? ExpandInto(out, capacity, 0, std::u16string_view(text), 0) : 0;
    out[written].type = TEXTCELL_END;
    out[written].value = 0;
    return out + written + 1;
}

}  // namespace nesu::TextScript
