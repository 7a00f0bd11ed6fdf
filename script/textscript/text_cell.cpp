#include "script/textscript/text_cell.h"

#include <cstdlib>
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

TextCell* ExpandText(int /*ignored*/, TextCell* out, int capacity, const char16_t* text) {
    if (!out || capacity < 1) return out;
    int written = 0;
    auto put = [&](char16_t c) {
        out[written].type = TEXTCELL_CHAR;
        out[written].value = c;
        ++written;
    };
    for (const char16_t* p = text; p && *p && written < capacity - 1; ++p) {
        if (*p == u'#' && (p[1] == u'1' || p[1] == u'2')) {
            const HeroNameProvider& provider = Provider();
            const std::u16string name = provider ? provider(p[1] - u'0') : std::u16string();
            ++p;
            // The name as it stands: a "#1" inside it stays text.
            for (char16_t c : name) {
                if (c == 0 || written >= capacity - 1) break;
                put(c);
            }
            continue;
        }
        put(*p);
    }
    out[written].type = TEXTCELL_END;
    out[written].value = 0;
    return out + written + 1;
}

}  // namespace nesu::TextScript
