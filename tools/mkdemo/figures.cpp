// Characters: a body picture (hair, face, clothes) and expression pictures
// (eyes, brows, mouth) drawn over it. All share one geometry on a 360 x 600
// canvas, so any expression fits any body of the same character, and the
// edges are soft so the figures sit well on any background.
#include <cmath>

#include "tools/mkdemo/painters.h"

namespace nesu::mkdemo {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kSoft = 1.8f;

// Face geometry.
constexpr float kHeadX = 180, kHeadY = 178, kHeadRx = 64, kHeadRy = 70;
// The glasses of PaintFigure and the eyes of PaintExpression both use these values, which keeps
// the two separately painted pictures aligned. The eyes sit at x = 180 - 25 = 155 and 180 + 25 =
// 205.
constexpr float kEyeY = 198, kEyeDx = 25, kMouthY = 234, kBrowY = 170;

// Opposite points mirror about x = 180, so their x values add up to 360; keep that when moving
// one. The skirt narrows to 132 pixels at y = 420 and flares to 224 at the hem, and the circles
// round off the shoulders.
void Torso(Canvas& c, const Color& col, bool skirt) {
    if (skirt)
        c.Polygon({{104, 290}, {256, 290}, {246, 420}, {292, 600}, {68, 600}, {114, 420}}, col, kSoft);
    else
        c.Polygon({{98, 290}, {262, 290}, {258, 600}, {102, 600}}, col, kSoft);
    c.Circle(112, 306, 20, col, kSoft);
    c.Circle(248, 306, 20, col, kSoft);
}

// The hands come after the sleeves and start at y = 516 - 16 = 500, where the sleeve lines end, so
// no gap shows at the wrist.
void Arms(Canvas& c, const Color& sleeve, const Color& skin) {
    c.Line(106, 304, 84, 500, 34, sleeve, kSoft);
    c.Line(254, 304, 276, 500, 34, sleeve, kSoft);
    c.Circle(84, 516, 16, skin, kSoft);
    c.Circle(276, 516, 16, skin, kSoft);
}

// Light from the upper left: the right side of a shape a little darker.
void ShadeRight(Canvas& c) {
    // The dark layer's opacity climbs from 0 at x = 190 to 0.22 at x = 290. It affects only what c
    // holds at the time of the call; collars, bows and buttons painted afterwards keep their plain
    // colour.
    Canvas shade(c.width(), c.height());
    shade.Fill([](float x, float) { return Rgb(0x1A1020, 0.22f * SmoothStep(190, 290, x)); });
    c.DrawInside(shade, 0, 0);
}

// Scatters 70 small flowers over the area of the clothes. The random values come from seed alone,
// in the order x, y, r; drawing another value in between would shift the flowers that follow.
void Pattern(Canvas& c, const Color& col, uint32_t seed) {
    Canvas dots(c.width(), c.height());
    Rng rng(seed);
    for (int i = 0; i < 70; ++i) {
        const float x = rng.Range(60, 300), y = rng.Range(290, 600);
        const float r = rng.Range(5, 10);
        // Five petals stand 72 degrees apart. With r = 10 they have radius 5.5 and their centres
        // lie about 11.8 apart, so neighbours just about touch.
        for (int k = 0; k < 5; ++k)
            dots.Circle(x + r * std::cos(k * 2 * kPi / 5), y + r * std::sin(k * 2 * kPi / 5), r * 0.55f, col, 1.2f);
        dots.Circle(x, y, r * 0.35f, Rgb(0xFFF4C0), 1.0f);
    }
    c.DrawInside(dots, 0, 0);
}

// Has to be painted before the neck, clothes and head, which cover its middle and leave only the
// outer hair visible.
void BackHair(Canvas& c, const std::string& style, const Color& hair) {
    if (style == "bob" || style == "ponytail") {
        c.RoundRect(94, 110, 266, 276, 80, hair, kSoft);
    } else if (style == "long") {
        c.RoundRect(92, 110, 268, 300, 84, hair, kSoft);
        c.Polygon({{96, 240}, {264, 240}, {258, 470}, {226, 486}, {134, 486}, {102, 470}}, hair, kSoft);
    } else if (style == "short") {
        c.Ellipse(kHeadX, kHeadY - 6, kHeadRx + 6, kHeadRy + 2, hair, kSoft);
    }
    // A separate test rather than another else branch, because a ponytail is the bob's cap plus
    // this tail and its band.
    if (style == "ponytail") {
        c.Polygon({{238, 128}, {286, 150}, {300, 250}, {276, 310}, {262, 240}, {248, 170}}, hair, kSoft);
        c.Circle(246, 132, 12, Rgb(0xE8544A), kSoft);
    }
}

void FrontHair(Canvas& c, const std::string& style, const Color& hair) {
    if (style == "short") {
        // The function gives a distance that is negative inside the shape, and the max keeps only
        // what lies inside both the head ellipse and the area above a wavy line. At x = 180 that
        // line is at y = 145.5: y = 110 gives max(-8.1, -35.5), which is hair, while y = 160 gives
        // 14.5, which is bare forehead. The factor 60 brings the ellipse term roughly to pixels.
        c.Shape(100, 90, 260, 170, hair, [](float x, float y) {
            const float nx = (x - kHeadX) / (kHeadRx + 4), ny = (y - (kHeadY - 4)) / (kHeadRy + 4);
            const float outside = (std::sqrt(nx * nx + ny * ny) - 1) * 60;
            const float fringe = y - (140 + 6 * std::sin(x / 9.0f));
            return std::max(outside, fringe);
        }, kSoft);
        return;
    }
    // The crown and a fringe of pointed locks.
    std::vector<Vec2> shape;
    // Half an ellipse from the left (108, 174) over the top (180, 96) to the right (252, 174). y
    // grows downwards, so angles between pi and 2 pi lie above the centre.
    for (int i = 0; i <= 24; ++i) {
        const float a = kPi + kPi * i / 24;
        shape.push_back({kHeadX + (kHeadRx + 8) * std::cos(a), kHeadY - 4 + (kHeadRy + 8) * std::sin(a)});
    }
    const float tips[] = {186, 162, 180, 158, 176, 160, 184};
    // Runs back from right to left, so that the outline closes without crossing the crown. Each
    // lock adds a tip and then a notch at y = 150; the even ones reach 6 pixels lower, giving tips
    // at 192, 162, 186, 158, 182, 160 and 190.
    for (int i = 0; i < 7; ++i) {
        const float x = 246 - i * 22.0f;
        shape.push_back({x, tips[i] + (i % 2 ? 0.0f : 6.0f)});
        shape.push_back({x - 11, 150});
    }
    c.Polygon(shape, hair, kSoft);
    // Two mirrored side locks hang down to y = 270 and pass over the ears. The short style has
    // returned by now, so its ears stay visible.
    c.Polygon({{112, 150}, {128, 150}, {124, 262}, {110, 270}}, hair, kSoft);
    c.Polygon({{232, 150}, {248, 150}, {250, 270}, {236, 262}}, hair, kSoft);
    // The highlight covers only the upper left quarter of the crown, in keeping with the light
    // that ShadeRight assumes.
    c.Arc(kHeadX - 6, kHeadY - 8, 58, kPi * 1.18f, kPi * 1.5f, 6, Rgb(0xFFFFFF, 0.3f), 3.0f);
}

}  // namespace

// Paints from back to front: back hair, neck, clothes, head, beard, front hair, glasses. The
// clothes get a canvas of their own, so that Pattern and ShadeRight work on them without touching
// the hair already in fig. Coordinates are fixed and don't scale with c.width and c.height.
Canvas PaintFigure(PaintContext& c) {
    const Color hair = c.item.GetColor("hair");
    const std::string hairstyle = c.item.Get("hairstyle");
    // Checked up front because the hair painters don't complain: FrontHair would give an unknown
    // style the pointed fringe, and BackHair would paint nothing.
    if (hairstyle != "bob" && hairstyle != "long" && hairstyle != "short" && hairstyle != "ponytail")
        c.item.Fail("hairstyle should be bob, long, short or ponytail");
    const Color skin = c.item.GetColor("skin", 0xF7DDC9);
    const std::string outfit = c.item.Get("outfit");
    const Color main = c.item.GetColor("main");
    const Color accent = c.item.GetColor("accent");
    // Only the exact word "yes" switches these on; other values count as no.
    const bool beard = c.item.Get("beard", "no") == "yes";
    const bool glasses = c.item.Get("glasses", "no") == "yes";

    Canvas fig(c.width, c.height);
    BackHair(fig, hairstyle, hair);
    // Body and clothes.
    Canvas body(c.width, c.height);
    if (outfit == "dress") {
        Torso(body, main, true);
        Arms(body, main, skin);
        ShadeRight(body);
        body.Polygon({{150, 290}, {180, 304}, {168, 330}, {130, 300}}, Rgb(0xFFFFFF), kSoft);
        body.Polygon({{210, 290}, {180, 304}, {192, 330}, {230, 300}}, Rgb(0xFFFFFF), kSoft);
        body.Circle(180, 310, 9, accent, kSoft);
        body.Polygon({{180, 310}, {162, 340}, {174, 340}}, accent, kSoft);
        body.Polygon({{180, 310}, {198, 340}, {186, 340}}, accent, kSoft);
        body.Rect(112, 412, 248, 426, Shade(main, 0.8f), kSoft);
    } else if (outfit == "yukata") {
        Torso(body, main, true);
        Arms(body, main, skin);
        // The pattern follows the arms so that the sleeves carry it too, and precedes the shading
        // so that the flowers darken with the cloth. The key is looked up only here, so with
        // another outfit it stays unread.
        if (c.item.Has("pattern")) Pattern(body, c.item.GetColor("pattern"), c.seed);
        ShadeRight(body);
        body.Polygon({{160, 288}, {200, 288}, {222, 372}, {206, 372}, {180, 300}, {154, 372}, {138, 372}}, Rgb(0xF4EEE2), kSoft);
        body.Polygon({{146, 372}, {180, 300}, {214, 372}}, skin, kSoft);
        // The sash begins at y = 372, exactly where the collar bands and the skin triangle end,
        // and so hides their cut edges.
        body.Rect(112, 372, 248, 420, accent, kSoft);
        body.RoundRect(196, 360, 260, 430, 14, Shade(accent, 0.85f), kSoft);
        body.Line(112, 396, 248, 396, 3, Rgb(0xFFE9A8, 0.8f), 1.0f);
    } else if (outfit == "cardigan") {
        // The accent colour is the dress underneath. The two coat panels leave it showing in a gap
        // that narrows from 20 pixels at the top to 8 at y = 470, and again below their hem.
        Torso(body, accent, true);
        Canvas coat(c.width, c.height);
        coat.Polygon({{104, 290}, {170, 290}, {176, 470}, {108, 470}}, main, kSoft);
        coat.Polygon({{190, 290}, {256, 290}, {252, 470}, {184, 470}}, main, kSoft);
        coat.Circle(112, 306, 20, main, kSoft);
        coat.Circle(248, 306, 20, main, kSoft);
        body.Draw(coat, 0, 0);
        Arms(body, main, skin);
        ShadeRight(body);
        for (int i = 0; i < 4; ++i) body.Circle(168, 330.0f + i * 34, 4, Shade(main, 0.6f), 1.0f);
        body.Polygon({{150, 290}, {180, 312}, {210, 290}}, Rgb(0xFFFFFF), kSoft);
    } else if (outfit == "vest") {
        Torso(body, Rgb(0xF2EFE8), false);
        Arms(body, Rgb(0xF2EFE8), skin);
        // The vest's V reaches down to (180, 420), leaving the shirt visible above it; the buttons
        // start below that point, at y = 440, 480 and 520.
        body.Polygon({{104, 296}, {168, 296}, {180, 420}, {192, 296}, {256, 296}, {254, 600}, {106, 600}}, main, kSoft);
        ShadeRight(body);
        body.Polygon({{166, 296}, {180, 306}, {194, 296}, {194, 318}, {180, 308}, {166, 318}}, accent, kSoft);
        for (int i = 0; i < 3; ++i) body.Circle(180, 440.0f + i * 40, 4, Shade(main, 0.6f), 1.0f);
        body.Rect(130, 500, 160, 506, Rgb(0xC8A040), 1.0f);
        body.Arc(150, 500, 12, kPi * 0.1f, kPi * 0.9f, 2, Rgb(0xC8A040), 1.0f);
    } else {
        c.item.Fail("outfit should be dress, yukata, cardigan or vest");
    }
    // Neck, head and ears.
    fig.Rect(164, 228, 196, 296, skin, kSoft);
    // Shadow under the chin. The head reaches down to y = 178 + 70 = 248 and later covers the
    // strip's upper part.
    fig.Rect(164, 240, 196, 262, Rgb(0xC89A88, 0.45f), 6.0f);
    fig.Draw(body, 0, 0);
    // The ears must come before the head, which hides their inner halves.
    fig.Ellipse(118, 204, 9, 14, skin, kSoft);
    fig.Ellipse(242, 204, 9, 14, skin, kSoft);
    fig.Ellipse(kHeadX, kHeadY, kHeadRx, kHeadRy, skin, kSoft);
    fig.Ellipse(kHeadX, kHeadY + 36, 44, 26, Rgb(0xF1C7B4, 0.35f), 14.0f);
    if (beard) {
        // An ellipse around (180, 232) with its top cut off: 216 - y turns positive above y = 216
        // and wins the max, so the beard starts there and ends at 232 + 52 = 284.
        fig.Shape(120, 200, 240, 300, hair, [](float x, float y) {
            const float nx = (x - kHeadX) / 56, ny = (y - 232) / 52;
            const float outside = (std::sqrt(nx * nx + ny * ny) - 1) * 50;
            return std::max(outside, 216 - y);
        }, kSoft);
        fig.Ellipse(kHeadX, kMouthY - 8, 26, 8, Shade(hair, 0.92f), kSoft);
    }
    FrontHair(fig, hairstyle, hair);
    if (glasses) {
        fig.Ring(kHeadX - kEyeDx, kEyeY, 17, 3, Rgb(0x4A3A2A), 1.0f);
        fig.Ring(kHeadX + kEyeDx, kEyeY, 17, 3, Rgb(0x4A3A2A), 1.0f);
        // The bridge spans the gap between the rings exactly: 155 + 17 = 172 and 205 - 17 = 188.
        fig.Line(kHeadX - 8, kEyeY - 2, kHeadX + 8, kEyeY - 2, 2.5f, Rgb(0x4A3A2A), 1.0f);
    }
    return fig;
}

// Leaves the canvas empty apart from eyes, brows, mouth and blush, placed by the same constants as
// the head so that the result can be laid straight over a figure.
Canvas PaintExpression(PaintContext& c) {
    const std::string mood = c.item.Get("mood");
    const Color iris = c.item.GetColor("eyes");
    const Color brow = c.item.GetColor("brows");
    // Scales the eyes only; brows, mouth and blush keep their size.
    const float size = c.item.GetFloat("scale", 1.0f);
    // The default depends on the mood, so a smile blushes unless the item says otherwise.
    const bool blush = c.item.Get("blush", mood == "smile" ? "yes" : "no") == "yes";
    const Color lash = Rgb(0x2A1A16);
    const Color lips = Rgb(0xB24A4A);
    Canvas e(c.width, c.height);
    // Layers white, iris, pupil, highlights and lash line, in that order. ry_scale stretches the
    // eye vertically, and half lowers the upper lid.
    auto open_eye = [&](float x, float ry_scale, bool half) {
        const float rx = 11 * size, ry = 14 * size * ry_scale;
        // For a half-closed eye the second term is positive above y = 196 and cuts away that part
        // of both white and iris.
        auto clip = [=](float py, float d) { return half ? std::max(d, kEyeY - 2 - py) : d; };
        e.Shape(x - rx, kEyeY - ry, x + rx, kEyeY + ry, Rgb(0xFFFFFF), [=](float px, float py) {
            const float nx = (px - x) / rx, ny = (py - kEyeY) / ry;
            return clip(py, (std::sqrt(nx * nx + ny * ny) - 1) * rx);
        }, 1.2f);
        const float irx = 8.5f * size, iry = 12 * size * ry_scale;
        e.Shape(x - irx, kEyeY - iry, x + irx, kEyeY + iry, iris, [=](float px, float py) {
            const float nx = (px - x) / irx, ny = (py - kEyeY - 1) / iry;
            return clip(py, (std::sqrt(nx * nx + ny * ny) - 1) * irx);
        }, 1.2f, [=](float, float py) { return Mix(Shade(iris, 0.55f), Shade(iris, 1.25f), SmoothStep(kEyeY - iry, kEyeY + iry, py)); });
        e.Ellipse(x, kEyeY + 1, 4 * size, 6 * size * ry_scale, Rgb(0x140C10), 1.0f);
        // Left out for a half-closed eye: at scale 1 it spans y = 190 to 196, entirely above the
        // lowered lid.
        if (!half) e.Circle(x - 3 * size, kEyeY - 5 * size, 3 * size, Rgb(0xFFFFFF), 1.0f);
        e.Circle(x + 3 * size, kEyeY + 5 * size * ry_scale, 1.6f * size, Rgb(0xFFFFFF, 0.8f), 1.0f);
        const float top = half ? kEyeY - 2 : kEyeY - ry;
        e.Line(x - rx - 2, top + 3, x + rx + 2, top + (half ? 3.0f : 1.0f), 3.5f * size, lash, 1.2f);
    };
    auto closed_eye = [&](float x) { e.Arc(x, kEyeY + 6, 11 * size, kPi * 1.15f, kPi * 1.85f, 3.5f * size, lash, 1.2f); };
    // A greater lift moves both ends up; tilt lowers the inner end and raises the outer one by 0.3
    // of it. The sad brows(2, -6) puts the inner ends at 170 - 2 - 6 = 162 and the outer ones at
    // 169.8, so they rise towards the nose.
    auto brows = [&](float lift, float tilt) {
        for (int side = -1; side <= 1; side += 2) {
            const float x = kHeadX + side * kEyeDx;
            const float inner = kBrowY - lift + tilt, outer = kBrowY - lift - tilt * 0.3f;
            e.Line(x - side * 10, inner, x + side * 10, outer, 3.5f, brow, 1.2f);
        }
    };
    if (mood == "normal") {
        open_eye(kHeadX - kEyeDx, 1.0f, false);
        open_eye(kHeadX + kEyeDx, 1.0f, false);
        brows(0, 0);
        e.Arc(kHeadX, kMouthY - 8, 9, kPi * 0.25f, kPi * 0.75f, 2.5f, lips, 1.0f);
    } else if (mood == "smile") {
        closed_eye(kHeadX - kEyeDx);
        closed_eye(kHeadX + kEyeDx);
        brows(2, 0);
        // The lower half of an ellipse around y = 230: the second term of the max removes what
        // lies above, leaving a flat upper lip and an open mouth down to 242.
        e.Shape(kHeadX - 14, kMouthY - 6, kHeadX + 14, kMouthY + 10, Rgb(0x8A2A30), [](float x, float y) {
            const float nx = (x - kHeadX) / 13, ny = (y - (kMouthY - 4)) / 12;
            return std::max((std::sqrt(nx * nx + ny * ny) - 1) * 12, (kMouthY - 4) - y);
        }, 1.2f);
        e.Ellipse(kHeadX, kMouthY + 4, 7, 3.5f, Rgb(0xE27A7A), 1.0f);
    } else if (mood == "surprised") {
        open_eye(kHeadX - kEyeDx, 1.2f, false);
        open_eye(kHeadX + kEyeDx, 1.2f, false);
        brows(8, -2);
        e.Ellipse(kHeadX, kMouthY, 6, 8, Rgb(0x7A2A30), 1.2f);
    } else if (mood == "sad") {
        open_eye(kHeadX - kEyeDx, 0.9f, true);
        open_eye(kHeadX + kEyeDx, 0.9f, true);
        brows(2, -6);
        // Uses the upper part of a circle centred below the mouth, so the corners point down; the
        // normal mouth is the lower part of a circle centred above it.
        e.Arc(kHeadX, kMouthY + 6, 9, kPi * 1.2f, kPi * 1.8f, 2.5f, lips, 1.0f);
    } else {
        c.item.Fail("mood should be normal, smile, surprised or sad");
    }
    if (blush) {
        e.Ellipse(kHeadX - 40, kEyeY + 22, 13, 6, Rgb(0xF08A8A, 0.45f), 5.0f);
        e.Ellipse(kHeadX + 40, kEyeY + 22, 13, 6, Rgb(0xF08A8A, 0.45f), 5.0f);
    }
    return e;
}

}  // namespace nesu::mkdemo
