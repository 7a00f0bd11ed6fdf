/*
 * Keeps the pictures painted so far, builds the game's composite codes out of them, and supplies
 * the painter table and drawing helpers the painters share. A painted picture goes in through Add
 * as 8-bit rows; Compose sorts a source string by its prefix, the two code composers split it into
 * picture names, and Get turns the stored rows back into a canvas. Get fails for a name that has
 * not been added, so a picture has to be painted before the ones that use it. The sky, star and
 * button helpers draw straight onto the caller's canvas, and the same seed repeats the same sky.
 */
#include "tools/mkdemo/painters.h"

#include <cmath>
#include <stdexcept>

#include "lib/text.h"

namespace nesu::mkdemo {

namespace {

// The game's composition of a background code: the base picture (prefix
// and zeros), then one layer per character other than '0', left to right.
std::vector<std::string> GrpPictures(const std::string& code) {
    std::vector<std::string> names;
    // An empty list means a wrong length, and ComposeGrp turns it into a failure; a code of valid
    // length yields at least its base.
    if (code.size() != 7 && code.size() != 9) return names;
    const std::string prefix = code.substr(0, 3);
    const size_t layers = code.size() - 3;
    // "BG10203" has the prefix "BG1" and four layer places, so it gives BG10000, then BG10200 and
    // BG10003.
    names.push_back(prefix + std::string(layers, '0'));
    for (size_t i = 0; i < layers; ++i) {
        if (code[3 + i] == '0') continue;
        std::string layer(layers, '0');
        // The character keeps its place in the name, so the same character in two places means two
        // different pictures.
        layer[i] = code[3 + i];
        names.push_back(prefix + layer);
    }
    return names;
}

}  // namespace

std::shared_ptr<const std::vector<uint8_t>> PictureSet::Add(const std::string& name, const Canvas& canvas) {
    auto rgba = std::make_shared<const std::vector<uint8_t>>(canvas.ToRgba());
    // A repeated name replaces the stored entry, while rows handed out earlier stay alive through
    // their own shared pointer.
    pictures_[name] = Stored{canvas.width(), canvas.height(), rgba};
    return rgba;
}

Canvas PictureSet::Get(const std::string& name, const Item& asking) const {
    auto it = pictures_.find(name);
    // The next line dereferences the iterator, so this relies on Fail not returning.
    if (it == pictures_.end()) asking.Fail("uses the picture " + name + ", which is not described before it");
    return Canvas::FromRgba(it->second.width, it->second.height, *it->second.rgba);
}

Canvas PictureSet::ComposeGrp(const std::string& code, const Item& asking) const {
    const std::vector<std::string> names = GrpPictures(code);
    if (names.empty()) asking.Fail("'" + code + "' is not a background code of 7 or 9 characters");
    Canvas out(800, 600, Rgb(0x000000));
    for (const std::string& n : names) out.Draw(Get(n, asking), 0, 0);
    return out;
}

Canvas PictureSet::ComposeCharacter(const std::string& code, int x, const Item& asking) const {
    if (code.size() != 7) asking.Fail("'" + code + "' is not a character code of 7 characters");
    // One letter and three two-character fields: "A010203" draws H010000 at the left edge, then
    // A000200 and A000003 at x. A field of "00" adds no picture.
    const std::string letter = code.substr(0, 1), a = code.substr(1, 2), b = code.substr(3, 2), c = code.substr(5, 2);
    Canvas out(800, 600);
    if (a != "00") out.Draw(Get("H" + a + "0000", asking), 0, 0);
    if (b != "00") out.Draw(Get(letter + "00" + b + "00", asking), x, 0);
    if (c != "00") out.Draw(Get(letter + "0000" + c, asking), x, 0);
    return out;
}

Canvas PictureSet::Compose(const std::string& source, const Item& asking) const {
    // rfind with position 0 matches at the very start, so this is a prefix test; a source without
    // either prefix is taken as a picture name.
    if (source.rfind("grp:", 0) == 0) return ComposeGrp(source.substr(4), asking);
    if (source.rfind("chr:", 0) == 0) return ComposeCharacter(source.substr(4), 0, asking);
    return Get(source, asking);
}

Painter FindPainter(const std::string& kind) {
    static const std::map<std::string, Painter> kPainters = {
        {"town", PaintTown},
        {"harbour", PaintHarbour},
        {"interior", PaintInterior},
        {"hill", PaintHill},
        {"festival_sky", PaintFestivalSky},
        {"shelter", PaintShelter},
        {"overlay", PaintOverlay},
        {"silhouettes", PaintSilhouettes},
        {"gear", PaintGear},
        {"diary", PaintDiary},
        {"umbrella", PaintUmbrella},
        {"window_frame", PaintWindowFrame},
        {"figure", PaintFigure},
        {"expression", PaintExpression},
        {"system_sheet", PaintSystemSheet},
        {"title_sheet", PaintTitleSheet},
        {"page_screen", PaintPageScreen},
        {"thumb_sheet", PaintThumbSheet},
        {"thumb", PaintThumb},
        {"backlog_faces", PaintBacklogFaces},
        {"select_map", PaintSelectMap},
        {"select_button", PaintSelectButton},
        {"turn_banner", PaintTurnBanner},
        {"brand", PaintBrand},
        {"manual_page", PaintManualPage},
        {"manual_parts", PaintManualParts},
        {"ending", PaintEnding},
    };
    auto it = kPainters.find(kind);
    // An unknown kind gives null, which the caller must test before calling.
    return it == kPainters.end() ? nullptr : it->second;
}

TimeOfDay ParseTime(const Item& item, const std::string& fallback) {
    const std::string t = item.Get("time", fallback);
    if (t == "day") return TimeOfDay::kDay;
    if (t == "dusk") return TimeOfDay::kDusk;
    if (t == "night") return TimeOfDay::kNight;
    item.Fail("time should be day, dusk or night");
}

void PaintSky(Canvas& canvas, TimeOfDay time, int horizon, uint32_t seed) {
    switch (time) {
        case TimeOfDay::kDay:
            canvas.VerticalGradient({{0.0f, Rgb(0x3F7FCF)}, {0.7f, Rgb(0x8EC3EE)}, {1.0f, Rgb(0xD4EAF7)}}, 0, horizon);
            break;
        case TimeOfDay::kDusk:
            canvas.VerticalGradient(
                {{0.0f, Rgb(0x2E3470)}, {0.45f, Rgb(0x9A5A8C)}, {0.8f, Rgb(0xF08A5D)}, {1.0f, Rgb(0xFAD08C)}}, 0,
                horizon);
            break;
        case TimeOfDay::kNight:
            canvas.VerticalGradient({{0.0f, Rgb(0x060B24)}, {0.8f, Rgb(0x18224E)}, {1.0f, Rgb(0x2B3565)}}, 0, horizon);
            PaintStars(canvas, horizon - 20, seed, 140);
            break;
    }
    if (time != TimeOfDay::kNight) {
        // Soft clouds from value noise.
        const Color cloud = time == TimeOfDay::kDay ? Rgb(0xFFFFFF) : Rgb(0xFFD2B0);
        for (int y = 0; y < horizon; ++y)
            for (int x = 0; x < canvas.width(); ++x) {
                // Dividing x by 140 and y by 45 stretches the noise, so clouds come out about
                // three times as wide as they are high.
                const float n = Fbm(x / 140.0f, y / 45.0f, seed + 5, 4);
                // Clouds thin out towards the horizon: the last factor falls from 1 at the top to
                // 0.4, so halfway down the strongest cloud has 0.75 * 0.7 = 0.525.
                const float a = SmoothStep(0.55f, 0.8f, n) * 0.75f * (1.0f - static_cast<float>(y) / horizon * 0.6f);
                if (a > 0) canvas.Blend(x, y, cloud, a);
            }
    }
}

void PaintStars(Canvas& canvas, int bottom, uint32_t seed, int count) {
    Rng rng(seed * 31 + 7);
    for (int i = 0; i < count; ++i) {
        const float x = rng.Range(0, static_cast<float>(canvas.width()));
        // The lower limit of 1, here and in the fade below, keeps a zero or negative bottom from
        // giving an inverted range or a division by zero.
        const float y = rng.Range(0, static_cast<float>(std::max(1, bottom)));
        const float r = rng.Range(0.6f, 1.6f);
        const float a = rng.Range(0.4f, 1.0f) * (1.0f - y / std::max(1, bottom) * 0.5f);
        canvas.Circle(x, y, r, Rgb(0xFFF8E0, a), 1.0f);
        if (r > 1.4f) canvas.Glow(x, y, 6, Rgb(0xCFE0FF), 0.35f);
    }
}

void PaintButtonPlate(Canvas& canvas, Glyphs& glyphs, float left, float top, float right, float bottom,
                      const std::string& label, bool lit, int text_height) {
    // The radius may not exceed half the height: a plate 20 high gets 10, one 40 high gets 12.
    const float r = std::min(12.0f, (bottom - top) / 2);
    if (lit) {
        // The lit halo reaches 2 pixels beyond the given rectangle, plus its soft edge, so the
        // caller needs some room around the plate.
        canvas.RoundRect(left - 2, top - 2, right + 2, bottom + 2, r + 2, Rgb(0xFFE9A8, 0.35f), 4);
        canvas.RoundRect(left, top, right, bottom, r, Rgb(0xFBF1D6, 0.93f), 1.2f);
        canvas.RoundRectFrame(left + 1, top + 1, right - 1, bottom - 1, r - 1, 2, Rgb(0xC89B3C), 1.0f);
    } else {
        canvas.RoundRect(left, top, right, bottom, r, Rgb(0x16203F, 0.62f), 1.2f);
        canvas.RoundRectFrame(left + 1, top + 1, right - 1, bottom - 1, r - 1, 1.5f, Rgb(0xFFFFFF, 0.55f), 1.0f);
    }
    TextStyle style;
    style.height = text_height;
    style.bold = true;
    style.color = lit ? Rgb(0x1A2244) : Rgb(0xFFFFFF);
    if (!lit) style.shadow = 2;
    glyphs.DrawCentered(canvas, label, (left + right) / 2, (top + bottom) / 2 + 1, style);
}

}  // namespace nesu::mkdemo
