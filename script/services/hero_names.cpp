/*
 * Replaces hero-name markers in message text in one left-to-right pass, so a name that itself
 * contains "#1" is not expanded again.
 */
#include "script/services/hero_names.h"

#include "script/records/save_records.h"

namespace nesu {

std::u16string_view HeroName(int which) {
    const char16_t* name = which == 1 ? CommonData.firstName : CommonData.lastName;
    // The bound ends the scan even if no terminator turns up within kHeroNameChars.
    size_t n = 0;
    while (n < static_cast<size_t>(kHeroNameChars) && name[n]) ++n;
    return {name, n};
}

std::u16string WithHeroNames(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'#' && i + 1 < text.size() && (text[i + 1] == u'1' || text[i + 1] == u'2')) {
            out += HeroName(text[i + 1] - u'0');
            ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

}  // namespace nesu
