// Scenery: the town, the harbour, the interiors, the hill and the event
// pictures, each painter drawing either its base picture or one of its
// layers (the same geometry from the same seed, so layers fit their base).
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "tools/mkdemo/painters.h"

namespace nesu::mkdemo {

namespace {

constexpr float kPi = 3.14159265358979f;

// Returns the item's "part", or "base" when the key is absent. The list of allowed names is put
// together only for the error message, and Fail does not return, so no value is needed after it.
std::string Part(const Item& item, const std::vector<std::string>& allowed) {
    const std::string part = item.Get("part", "base");
    for (const std::string& a : allowed)
        if (a == part) return part;
    std::string list;
    for (const std::string& a : allowed) list += (list.empty() ? "" : ", ") + a;
    item.Fail("part should be one of: " + list);
}

// ---------------------------------------------------------------- town

struct House {
    // The wall's box in canvas pixels, with y growing downwards. The roof rises above top, which
    // is why IsSky tests it separately.
    float x0, x1, top, bottom;
    int roof;  // 0 pitched, 1 flat with a cornice, 2 steep gable
    Color wall, roof_color;
    // Each window is left, top, right, bottom. DrawHouse paints the panes and DrawNight lights
    // some of the same boxes, so a night layer fits the base picture.
    std::vector<std::array<float, 4>> windows;
    bool shop;
    // Used modulo 5 as an index, so -1 must occur only together with shop == false, where it is
    // never looked up.
    int sign;  // index of the shop sign, -1 none
};

// x is the middle of the post, top is where the lantern box sits on it and ground is its foot. The
// scale shrinks widths and the lantern for distant lamps, but not top and ground, which are
// absolute.
struct Lamp {
    float x, top, ground, scale;
};

// The geometry shared by the base picture and its layers. BuildTown fills it from the view and the
// seed, the drawing functions read it, and IsSky answers from the same numbers.
struct Town {
    int horizon;
    float ground;  // where the houses stand
    bool tower;
    // The tower's middle, the width of its shaft, the y of its foot and the y of its roof's tip.
    // The other tower measures are fractions of tower_w.
    float tower_x, tower_w, tower_base, tower_top;
    std::vector<House> houses;
    std::vector<Lamp> lamps;
    bool road;

    uint32_t seed = 1;

    // The hills' ridge behind the town.
    float Ridge(float x) const {
        // Two sine waves around horizon - 50, shifted by the seed. With the horizon at 340 the
        // ridge stays between 248 and 332, so it never dips below the horizon.
        return horizon - 50 - 30 * std::sin(x / 140.0f + static_cast<float>(seed)) - 12 * std::sin(x / 47.0f);
    }
    // Whether (x, y) shows the sky: above the hills and outside every building.
    bool IsSky(float x, float y) const {
        // Smaller y is higher up, so anything at or under the ridge is land. The building tests
        // below therefore matter only where a building stands out above the hills.
        if (y >= Ridge(x)) return false;
        for (const House& h : houses) {
            const float w = h.x1 - h.x0;
            // No test against the wall's bottom is needed, because points that low have already
            // been rejected by the ridge.
            if (x >= h.x0 && x < h.x1 && y >= h.top) return false;
            if (h.roof == 0 && x >= h.x0 - 6 && x < h.x1 + 6) {
                // The pitched roof overhangs by 6 pixels on each side. A house 100 wide has half =
                // 56: the edge is at top - 28 in the middle and at top + 2 at the eaves, the same
                // triangle that DrawHouse fills.
                const float mid = (h.x0 + h.x1) / 2, half = w / 2 + 6;
                if (y >= h.top - 28 + 30 * std::fabs(x - mid) / half) return false;
            }
            if (h.roof == 1 && x >= h.x0 - 4 && x < h.x1 + 4 && y >= h.top - 10) return false;
            if (h.roof == 2 && x >= h.x0 - 4 && x < h.x1 + 4) {
                // The steep gable has its tip at 30 % of the width. t runs from 0 at the tip to 1
                // at either eave, so the edge goes from top - 34 to top + 2; for a house 100 wide
                // the slopes span 34 and 74 pixels.
                const float apex = h.x0 + w * 0.3f;
                const float t = x < apex ? (apex - x) / (apex - h.x0 + 4) : (x - apex) / (h.x1 + 4 - apex);
                if (y >= h.top - 34 + 36 * t) return false;
            }
        }
        if (tower) {
            const float dx = std::fabs(x - tower_x), w = tower_w;
            // These proportions are repeated in DrawTower. Changing them in one place only would
            // leave a strip of wrongly tinted pixels around the tower in the dusk and night
            // layers.
            const float roof_h = w * 0.75f, belfry_h = w * 0.68f;
            // Below the roof's slope the tower is tested from top to bottom: roof, belfry, shaft.
            // With a width of 84 their half widths are 52, 46 and 42, so there is still sky beside
            // the belfry and the shaft under the eaves. Returning at once is fine, as the houses
            // have been tested before.
            if (dx < w * 0.62f && y >= tower_top + (roof_h + 2) * dx / (w * 0.62f)) {
                if (y < tower_top + roof_h + 2) return false;
                if (y < tower_top + roof_h + belfry_h + 4) return dx >= w * 0.55f;
                return dx >= w * 0.5f;
            }
        }
        return true;
    }
};

// Seven colours, matching the bounds 0 and 6 of the random draws here and in PaintHill.
// PaintInterior also takes entries 1 to 4 for its stack of books.
const uint32_t kWalls[] = {0xF1E3C6, 0xBFD6E0, 0xE8B7A0, 0xC9DEC0, 0xF4F1EA, 0xE9D48F, 0xD9C3DE};
// Five colours, matching the bounds 0 and 4 of the random draws and the modulo 5 that picks a
// shop's awning stripe.
const uint32_t kRoofs[] = {0xB5523B, 0x4F5D75, 0x3E6B6B, 0x8A4B3A, 0x5B6E4A};

// The numbers are drawn from one generator in a fixed order, so the same view and seed give the
// same town to the base and to each layer. Adding or removing a draw changes the houses that come
// after it.
Town BuildTown(const std::string& view, uint32_t seed) {
    Rng rng(seed);
    Town t;
    t.seed = seed;
    t.horizon = 340;
    t.ground = 430;
    // The road belongs to the street view alone, while the tower is missing only from the shops
    // view.
    t.road = view == "street";
    t.tower = view != "shops";
    // In the plaza the tower stands near the viewer: 130 wide with its foot on the ground line at
    // 430. Otherwise it is 84 wide and ends at 345, just under the horizon.
    if (view == "plaza") {
        t.tower_x = 590;
        t.tower_w = 130;
        t.tower_base = 430;
        t.tower_top = 10;
    } else {
        t.tower_x = 400;
        t.tower_w = 84;
        t.tower_base = 345;
        t.tower_top = 40;
    }
    // Sets houses side by side from one x to another, each starting where the last ended.
    auto row = [&](float from, float to, float min_top, float max_top, bool shops) {
        for (float x = from; x < to;) {
            House h;
            const float w = shops ? rng.Range(150, 190) : rng.Range(70, 118);
            h.x0 = x;
            // The last house is cut off at the row's end, and a remainder narrower than 40 pixels
            // stays empty. With a row ending at 330, a house starting at 300 would be 30 wide and
            // is left out.
            h.x1 = std::min(x + w, to);
            if (h.x1 - h.x0 < 40) break;
            h.top = rng.Range(min_top, max_top);
            h.bottom = t.ground;
            h.roof = rng.Int(0, 2);
            h.wall = Rgb(kWalls[rng.Int(0, 6)]);
            h.roof_color = Rgb(kRoofs[rng.Int(0, 4)]);
            h.shop = shops;
            // The number of houses so far, taken before this one is added, so neighbouring shops
            // get consecutive signs.
            h.sign = shops ? static_cast<int>(t.houses.size()) : -1;
            // One column for each full 38 pixels, but at least one. A house 100 wide gets two,
            // centred at 25 and 75 pixels from its left wall.
            const int cols = std::max(1, static_cast<int>((h.x1 - h.x0) / 38));
            // Keeps windows out of the lowest part of the wall: 120 pixels for a shop's awning and
            // glass front, 40 for the door of a house.
            const float bottom_limit = shops ? h.bottom - 120 : h.bottom - 40;
            // Rows are 44 pixels apart. A house with its top at 200 and its foot at 430 has the
            // limit 390 and gets windows at 222, 266, 310 and 354; the next, at 398, would pass
            // the limit.
            for (float wy = h.top + 22; wy + 26 < bottom_limit; wy += 44)
                for (int i = 0; i < cols; ++i) {
                    const float cx = h.x0 + (h.x1 - h.x0) * (i + 0.5f) / cols;
                    h.windows.push_back({cx - 9, wy, cx + 9, wy + 24});
                }
            t.houses.push_back(h);
            x = h.x1;
        }
    };
    if (view == "street") {
        // The two rows leave x from 330 to 470 open, which keeps the tower at 400 and the road
        // leading to it in view.
        row(-10, 330, 200, 290, false);
        row(470, 810, 200, 290, false);
        // A near pair at full scale and a far pair at 0.45 with higher feet give the street its
        // depth.
        t.lamps = {{232, 300, 480, 1.0f}, {568, 300, 480, 1.0f}, {338, 372, 432, 0.45f}, {462, 372, 432, 0.45f}};
    } else if (view == "plaza") {
        row(-10, 470, 250, 320, false);
        t.lamps = {{120, 330, 500, 0.9f}, {455, 360, 460, 0.55f}};
    } else {
        row(-20, 820, 130, 190, true);
        t.lamps = {{40, 280, 520, 1.0f}, {760, 280, 520, 1.0f}};
    }
    return t;
}

// Angles grow clockwise because y points down, and 0 points to three o'clock; the hands therefore
// start from -pi/2, which is twelve.
void DrawClock(Canvas& c, float cx, float cy, float r) {
    c.Circle(cx, cy, r + 4, Rgb(0x6E5B3E), 1.2f);
    c.Circle(cx, cy, r, Rgb(0xF7F0DC), 1.2f);
    for (int i = 0; i < 12; ++i) {
        const float a = i * kPi / 6;
        c.Line(cx + std::cos(a) * r * 0.78f, cy + std::sin(a) * r * 0.78f, cx + std::cos(a) * r * 0.92f,
               cy + std::sin(a) * r * 0.92f, std::max(1.0f, r / 14), Rgb(0x3A2F22), 0.8f);
    }
    // Stopped at 3:12.
    const float minute = -kPi / 2 + 12.0f / 60 * 2 * kPi;
    // The hour hand moves on with the minutes: 3.2 twelfths of a turn are 96 degrees, less 90
    // gives 6, a little past the three. The minute hand is at 72 - 90 = -18 degrees.
    const float hour = -kPi / 2 + (3 + 12.0f / 60) / 12 * 2 * kPi;
    c.Line(cx, cy, cx + std::cos(hour) * r * 0.5f, cy + std::sin(hour) * r * 0.5f, r / 7, Rgb(0x2A2118), 0.8f);
    c.Line(cx, cy, cx + std::cos(minute) * r * 0.8f, cy + std::sin(minute) * r * 0.8f, r / 11, Rgb(0x2A2118), 0.8f);
    c.Circle(cx, cy, r / 10, Rgb(0x2A2118), 0.8f);
}

// Draws from the shaft upwards so that each part covers the joint beneath it. The outline has to
// follow the proportions in Town::IsSky.
void DrawTower(Canvas& c, const Town& t) {
    const float x = t.tower_x, w = t.tower_w, top = t.tower_top, base = t.tower_base;
    const float roof_h = w * 0.75f, belfry_h = w * 0.68f;
    const float shaft_top = top + roof_h + belfry_h;
    const Color stone = Rgb(0xD8CAB0), shade = Rgb(0xB4A486);
    c.Rect(x - w / 2, shaft_top, x + w / 2, base, stone, 1.0f);
    c.Rect(x + w * 0.18f, shaft_top, x + w / 2, base, shade, 1.0f);
    for (float y = shaft_top + 14; y < base; y += 16) c.Line(x - w / 2, y, x + w / 2, y, 1, Rgb(0x9C8C70, 0.35f), 0.6f);
    // Belfry with its bell.
    c.Rect(x - w * 0.55f, top + roof_h, x + w * 0.55f, shaft_top + 4, Rgb(0xCDBF9F), 1.0f);
    c.RoundRect(x - w * 0.3f, top + roof_h + 8, x + w * 0.3f, shaft_top + 20, w * 0.3f, Rgb(0x2C2A33), 1.0f);
    c.Polygon({{x - w * 0.16f, top + roof_h + belfry_h * 0.75f},
               {x - w * 0.1f, top + roof_h + belfry_h * 0.3f},
               {x + w * 0.1f, top + roof_h + belfry_h * 0.3f},
               {x + w * 0.16f, top + roof_h + belfry_h * 0.75f}},
              Rgb(0x9E7B3C), 1.0f);
    // The roof comes after the belfry to hide its upper edge; the second polygon darkens the side
    // turned away from the light.
    c.Polygon({{x - w * 0.62f, top + roof_h + 2}, {x, top}, {x + w * 0.62f, top + roof_h + 2}}, Rgb(0x3F5566), 1.2f);
    c.Polygon({{x, top}, {x + w * 0.62f, top + roof_h + 2}, {x + w * 0.1f, top + roof_h + 2}}, Rgb(0x2F4252), 1.2f);
    DrawClock(c, x, shaft_top + w * 0.55f, w * 0.34f);
}

// The roof outlines are repeated in Town::IsSky, which decides where dusk and night colour the
// sky, so both have to change together. Without glyphs the sign board is drawn but stays blank.
void DrawHouse(Canvas& c, const House& h, Glyphs* glyphs) {
    const float w = h.x1 - h.x0;
    c.Rect(h.x0, h.top, h.x1, h.bottom, h.wall, 0.8f);
    c.Rect(h.x1 - w * 0.12f, h.top, h.x1, h.bottom, Shade(h.wall, 0.85f), 0.8f);
    if (h.roof == 0) {
        c.Polygon({{h.x0 - 6, h.top + 2}, {(h.x0 + h.x1) / 2, h.top - 28}, {h.x1 + 6, h.top + 2}}, h.roof_color, 1.0f);
    } else if (h.roof == 1) {
        c.Rect(h.x0 - 4, h.top - 10, h.x1 + 4, h.top + 2, Shade(h.roof_color, 0.9f), 0.8f);
    } else {
        c.Polygon({{h.x0 - 4, h.top + 2}, {h.x0 + w * 0.3f, h.top - 34}, {h.x1 + 4, h.top + 2}}, h.roof_color, 1.0f);
    }
    for (const auto& win : h.windows) {
        c.Rect(win[0] - 2, win[1] - 2, win[2] + 2, win[3] + 2, Rgb(0xFFFFFF, 0.9f), 0.6f);
        c.Rect(win[0], win[1], win[2], win[3], Rgb(0x4C6A85), 0.6f);
        c.Rect(win[0], win[1], win[2], win[1] + 8, Rgb(0x8FB4CF, 0.8f), 0.6f);
        c.Line((win[0] + win[2]) / 2, win[1], (win[0] + win[2]) / 2, win[3], 1.2f, Rgb(0xFFFFFF, 0.8f), 0.5f);
    }
    if (h.shop) {
        // Awning and shop sign over a glass front.
        const float aw_top = h.bottom - 112, aw_bottom = h.bottom - 88;
        c.Rect(h.x0 + 8, aw_bottom, h.x1 - 8, h.bottom, Rgb(0x6B4A32), 0.8f);
        c.Rect(h.x0 + 16, aw_bottom + 10, h.x1 - 16, h.bottom - 4, Rgb(0xA8C5D6), 0.8f);
        c.Rect(h.x0 + 16, aw_bottom + 10, h.x1 - 16, aw_bottom + 30, Rgb(0xFFFFFF, 0.35f), 0.8f);
        // The same index modulo 5 picks the stripe colour and the sign's word, so a trade keeps
        // its colour.
        const Color stripe = Rgb(kRoofs[h.sign % 5]);
        for (float x = h.x0; x < h.x1; x += 20)
            c.Polygon({{x, aw_top}, {x + 10, aw_top}, {x + 14, aw_bottom}, {x + 4, aw_bottom}},
                      (static_cast<int>((x - h.x0) / 20) % 2) ? Rgb(0xFFFFFF) : stripe, 0.8f);
        // The length must stay equal to the 5 in h.sign % 5.
        static const char* const kSigns[] = {"パン", "金物", "土産", "喫茶", "花"};
        c.RoundRect((h.x0 + h.x1) / 2 - 40, aw_top - 46, (h.x0 + h.x1) / 2 + 40, aw_top - 10, 6, Rgb(0x3A2A1E), 1.0f);
        if (glyphs) {
            TextStyle style;
            style.face = Face::kMincho;
            style.height = 24;
            style.bold = true;
            style.color = Rgb(0xF6E7C1);
            // aw_top - 28 is the middle of the board, which reaches from aw_top - 46 to aw_top -
            // 10.
            glyphs->DrawCentered(c, kSigns[h.sign % 5], (h.x0 + h.x1) / 2, aw_top - 28, style);
        }
    } else {
        const float door_x = h.x0 + w * 0.5f;
        c.RoundRect(door_x - 12, h.bottom - 44, door_x + 12, h.bottom, 8, Shade(h.roof_color, 0.8f), 0.8f);
    }
}

// The pane drawn last is the box that DrawLamps lights up, 6 * s to each side and from 19 * s to 4
// * s above the post, so a change of size has to be made in both.
void DrawLampPost(Canvas& c, const Lamp& l) {
    const float s = l.scale;
    c.Rect(l.x - 3 * s, l.top, l.x + 3 * s, l.ground, Rgb(0x2E3134), 0.8f);
    c.Rect(l.x - 7 * s, l.ground - 8 * s, l.x + 7 * s, l.ground, Rgb(0x2E3134), 0.8f);
    c.RoundRect(l.x - 10 * s, l.top - 24 * s, l.x + 10 * s, l.top, 4 * s, Rgb(0x2E3134), 0.8f);
    c.Rect(l.x - 6 * s, l.top - 19 * s, l.x + 6 * s, l.top - 4 * s, Rgb(0xE8E2C8), 0.8f);
}

// Paints the town by day from back to front, each step covering part of the one before. Dusk and
// night are laid over the finished picture by PaintTown. The coordinates are written for an 800 x
// 600 canvas.
void DrawTownBase(Canvas& c, const Town& t, const std::string& view, uint32_t seed, Glyphs& glyphs) {
    PaintSky(c, TimeOfDay::kDay, t.horizon, seed);
    // Distant hills and the sea between them.
    c.Rect(0, t.horizon - 40, 800, t.horizon + 10, Rgb(0x6A9FC0), 1.0f);
    // The function is negative below the ridge, and the negative side is what gets filled.
    c.Shape(0, t.horizon - 90, 800, t.horizon, Rgb(0x7D9E84), [&](float x, float y) { return t.Ridge(x) - y; }, 1.5f);
    // The slope between the far hills and the houses' street.
    c.Rect(0, t.horizon - 6, 800, t.ground, Rgb(0x93A683), 1.0f);
    for (float x = -20; x < 820; x += 34) c.Circle(x, t.ground - 12, 26, Rgb(0x6F8E5E), 2.0f);
    if (t.tower) DrawTower(c, t);
    // Ground.
    c.Rect(0, t.ground - 4, 800, 600, Rgb(0xC9BDA8), 1.0f);
    for (int y = static_cast<int>(t.ground); y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            // Dividing x by more than y stretches the noise sideways, which makes the flecks look
            // flat on the ground.
            const float n = Fbm(x / 9.0f, y / 6.0f, seed + 11, 3);
            c.Blend(x, y, Rgb(0x8C7E68), (n - 0.35f) * 0.5f);
        }
    if (view == "plaza") {
        // Rings in the paving, seen at a slant: five ellipses around (330, 560), from 230 x 66 to
        // 590 x 170.
        for (int i = 1; i < 6; ++i)
            c.Shape(0, t.ground, 800, 600, Rgb(0x9A8C74, 0.45f), [=](float x, float y) {
                // Dividing by the radii turns the ellipse into a unit circle. The distance from
                // that circle, times 60, is roughly pixels, and subtracting 1.2 leaves a thin line
                // along it.
                const float nx = (x - 330) / (140.0f + i * 90), ny = (y - 560) / (40.0f + i * 26);
                return std::fabs(std::sqrt(nx * nx + ny * ny) - 1) * 60 - 1.2f;
            }, 1.0f);
        // Fountain.
        c.Ellipse(200, 500, 110, 26, Rgb(0x8E8A82), 1.0f);
        c.Ellipse(200, 494, 98, 20, Rgb(0x6FA3C0), 1.0f);
        c.Rect(192, 430, 208, 494, Rgb(0xA9A398), 1.0f);
        c.Ellipse(200, 432, 30, 8, Rgb(0xB9B3A8), 1.0f);
        for (int i = 0; i < 5; ++i)
            c.Arc(200, 470, 36.0f + i * 6, kPi * 1.15f, kPi * 1.85f, 1.5f, Rgb(0xE6F4FF, 0.5f), 1.0f);
    }
    if (t.road) {
        c.Polygon({{300, t.ground}, {500, t.ground}, {700, 600}, {100, 600}}, Rgb(0x9B9181), 1.0f);
        // The far piece of the road narrows from 200 pixels at the ground line to 32 at the
        // tower's foot, where the near piece continues it towards the viewer.
        c.Polygon({{384, t.tower_base}, {416, t.tower_base}, {500, t.ground}, {300, t.ground}}, Rgb(0xA69C8A), 1.0f);
        for (int i = 0; i < 14; ++i) {
            // Squaring i / 14 packs the joints together in the distance: the first gap is under 1
            // pixel, the last about 22.
            const float y = t.ground + (600 - t.ground) * (i / 14.0f) * (i / 14.0f) + 4;
            const float half = 100 + (y - t.ground) * 300 / (600 - t.ground);
            c.Line(400 - half, y, 400 + half, y, 1.0f, Rgb(0x6F6658, 0.35f), 0.8f);
        }
    }
    // Houses come after the road and lamps after the houses, so that the nearer things cover the
    // farther ones.
    for (const House& h : t.houses) DrawHouse(c, h, &glyphs);
    for (const Lamp& l : t.lamps) DrawLampPost(c, l);
}

using SkyTest = std::function<bool(float x, float y)>;

// Lays dusk over whatever the canvas holds. On a finished day picture it recolours it, on an empty
// canvas it makes the layer to put over one; the sky test has to describe the same scene in both
// cases.
void DrawDusk(Canvas& c, const SkyTest& is_sky, float horizon) {
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            // Half a pixel is added to test the pixel's middle rather than its corner.
            const bool sky = is_sky(x + 0.5f, y + 0.5f);
            if (sky) {
                // t is 0 at the top and 1 from the horizon down, and the colour changes in two
                // halves: with the horizon at 340, the middle colour is reached at y = 170.
                const float t = std::min(1.0f, static_cast<float>(y) / horizon);
                const Color col = t < 0.5f ? Mix(Rgb(0x2F3170), Rgb(0xA45C87), t * 2) : Mix(Rgb(0xA45C87), Rgb(0xF7A566), (t - 0.5f) * 2);
                c.Blend(x, y, col, 0.82f);
            } else {
                // Land keeps much of its own colour: a light warm tint first, then a dark one that
                // grows to 0.18 at the bottom of the picture.
                c.Blend(x, y, Rgb(0xD8734A), 0.30f);
                c.Blend(x, y, Rgb(0x2A1E40), 0.18f * std::min(1.0f, static_cast<float>(y) / 600.0f));
            }
        }
    c.Glow(140, horizon - 20, 260, Rgb(0xFFC27A), 0.55f);
}

// Like DrawDusk this works on a painted scene or on an empty canvas. The darkness goes on first,
// so that stars, moon and windows shine on top of it.
void DrawNight(Canvas& c, const SkyTest& is_sky, uint32_t seed, const std::vector<std::array<float, 4>>& windows) {
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            const bool sky = is_sky(x + 0.5f, y + 0.5f);
            // Land is covered less than the sky, so its shapes still show through.
            c.Blend(x, y, sky ? Rgb(0x0B1233) : Rgb(0x0E1230), sky ? 0.86f : 0.68f);
        }
    Rng rng(seed * 7 + 3);
    for (int i = 0; i < 150; ++i) {
        const float x = rng.Range(0, 800), y = rng.Range(0, 330);
        // Testing 4 pixels lower keeps stars from touching roofs and hills. A rejected star draws
        // no size or opacity, so the sky test also influences where later stars fall.
        if (!is_sky(x, y + 4)) continue;
        c.Circle(x, y, rng.Range(0.6f, 1.5f), Rgb(0xFFF6DA, rng.Range(0.5f, 1.0f)), 1.0f);
    }
    c.Circle(660, 70, 22, Rgb(0xFFF4D2), 1.2f);
    c.Glow(660, 70, 90, Rgb(0xFFF0C0), 0.35f);
    // The windows have a generator of their own, so changes to the stars do not alter which
    // windows are lit.
    Rng lit(seed * 13 + 1);
    for (const auto& w : windows) {
        // A draw above 0.62 leaves the window dark; the choice depends on the order of the list as
        // well as on the seed.
        if (lit.Unit() > 0.62f) continue;
        c.Rect(w[0], w[1], w[2], w[3], Rgb(0xFFCF6E), 0.6f);
        c.Glow((w[0] + w[2]) / 2, (w[1] + w[3]) / 2, 26, Rgb(0xFFB24A), 0.35f);
    }
}

void DrawRain(Canvas& c, uint32_t seed, float density) {
    Rng rng(seed * 17 + 5);
    c.Fill(Rgb(0x7C8796, 0.18f));
    const int drops = static_cast<int>(900 * density);
    for (int i = 0; i < drops; ++i) {
        // Streaks may start outside the canvas on the left, right and top, so that the edges are
        // not bare.
        const float x = rng.Range(-60, 820), y = rng.Range(-40, 600);
        const float len = rng.Range(18, 38);
        // The end lies 0.28 of the length to the left, so a streak of 25 pixels slants by 7.
        c.Line(x, y, x - len * 0.28f, y + len, rng.Range(0.8f, 1.6f), Rgb(0xDDE7F2, rng.Range(0.25f, 0.55f)), 1.0f);
    }
}

// Adds the light to posts that DrawLampPost has drawn: a halo, the bright pane and a pool on the
// ground. It has to come after the night tint, which would otherwise dim it.
void DrawLamps(Canvas& c, const std::vector<Lamp>& lamps) {
    for (const Lamp& l : lamps) {
        const float s = l.scale;
        c.Glow(l.x, l.top - 12 * s, 90 * s, Rgb(0xFFD27F), 0.9f);
        c.Rect(l.x - 6 * s, l.top - 19 * s, l.x + 6 * s, l.top - 4 * s, Rgb(0xFFF1B8), 0.8f);
        c.Shape(l.x - 120 * s, l.ground - 30 * s, l.x + 120 * s, l.ground + 30 * s, Rgb(0xFFC46A, 0.55f), [=](float x, float y) {
            // An ellipse of 110 x 24 pixels, times the scale, a little below the lamp's foot. The
            // factor 30 and the softness of 30 together make the pool fade out gradually.
            const float nx = (x - l.x) / (110 * s), ny = (y - l.ground - 6 * s) / (24 * s);
            return (std::sqrt(nx * nx + ny * ny) - 1) * 30;
        }, 30.0f);
    }
}

// Two strings of paper lanterns across the scene, the first at y0.
void DrawLanterns(Canvas& c, float y0, uint32_t seed) {
    Rng rng(seed * 5 + 9);
    for (int row = 0; row < 2; ++row) {
        const float a = y0 + row * 60, sag = 40;
        for (float x = -20; x < 820; x += 46) {
            // t goes from 0 to 1 along the string, and 4 * t * (1 - t) is 0 at the ends and 1 in
            // the middle. With y0 = 120 the first string hangs down to 152 and the second,
            // starting at 180, to 220.
            const float t = (x + 20) / 840;
            const float y = a + sag * 4 * t * (1 - t) * (row ? 1.0f : 0.8f);
            c.Line(x - 23, y - 3, x + 23, y + 3, 1, Rgb(0x1E1A18, 0.8f), 0.8f);
            const Color col = rng.Unit() < 0.5f ? Rgb(0xE2483A) : Rgb(0xF59A3C);
            // The wide glow lies behind the paper and the small pale one, drawn last, in front of
            // it, which makes the lantern look lit from inside.
            c.Glow(x, y + 16, 34, col, 0.7f);
            c.RoundRect(x - 9, y + 4, x + 9, y + 30, 7, col, 1.0f);
            c.Rect(x - 9, y + 2, x + 9, y + 6, Rgb(0x2A2220), 0.8f);
            c.Rect(x - 9, y + 28, x + 9, y + 32, Rgb(0x2A2220), 0.8f);
            c.Glow(x, y + 16, 12, Rgb(0xFFF2C4), 0.8f);
        }
    }
}

// The windows of all houses in the order they were built. DrawNight draws one number for each, so
// this order decides which are lit.
std::vector<std::array<float, 4>> TownWindows(const Town& t) {
    std::vector<std::array<float, 4>> w;
    for (const House& h : t.houses) w.insert(w.end(), h.windows.begin(), h.windows.end());
    return w;
}

// ---------------------------------------------------------------- harbour

void DrawSea(Canvas& c, float horizon, float bottom, TimeOfDay time, uint32_t seed, float sun_x) {
    const Color top = time == TimeOfDay::kDusk ? Rgb(0xB7708A) : (time == TimeOfDay::kNight ? Rgb(0x1A2550) : Rgb(0x5E9CC8));
    const Color low = time == TimeOfDay::kDusk ? Rgb(0x3A3566) : (time == TimeOfDay::kNight ? Rgb(0x0A1030) : Rgb(0x1F5E8E));
    // The gradient is limited to the rows between the horizon and bottom, leaving the sky above
    // untouched.
    c.VerticalGradient({{0.0f, top}, {1.0f, low}}, static_cast<int>(horizon), static_cast<int>(bottom));
    Rng rng(seed * 3 + 1);
    for (int i = 0; i < 260; ++i) {
        const float y = rng.Range(horizon + 2, bottom);
        // 0 at the horizon and 1 at the lower edge. It makes the near waves longer, from 10 up to
        // 70 pixels, and also thicker and brighter.
        const float depth = (y - horizon) / (bottom - horizon);
        const float x = rng.Range(0, 800), len = 10 + 60 * depth;
        c.Line(x, y, x + len, y, 0.8f + depth * 1.5f, Rgb(0xFFFFFF, 0.12f + 0.1f * depth), 0.8f);
    }
    // The reflection under the sun or moon. By day this is skipped and sun_x has no effect.
    if (time != TimeOfDay::kDay) {
        const Color glint = time == TimeOfDay::kDusk ? Rgb(0xFFC27A) : Rgb(0xFFF2C8);
        for (int i = 0; i < 70; ++i) {
            const float y = rng.Range(horizon + 2, bottom);
            // The path of light widens towards the viewer: 8 pixels to each side at the horizon,
            // 43 a hundred pixels below it.
            const float spread = 8 + (y - horizon) * 0.35f;
            const float x = sun_x + rng.Range(-spread, spread);
            c.Line(x - 10, y, x + 10, y, 2.0f, WithAlpha(glint, 0.55f), 1.0f);
        }
    }
}

// Two humps, 40 pixels high near x = 248 and 26 high near x = 630. max cuts off the negative half
// of each wave, and the tests on x confine the humps to their own stretch. PaintHarbour repeats
// these sums in its sky test.
void DrawIslands(Canvas& c, float horizon, uint32_t seed, const Color& col) {
    c.Shape(0, horizon - 60, 800, horizon + 1, col, [=](float x, float y) {
        const float a = std::max(0.0f, 40 * std::sin((x - 60) / 120.0f)) * (x < 380 ? 1.0f : 0.0f);
        const float b = std::max(0.0f, 26 * std::sin((x - 520) / 70.0f)) * (x > 520 && x < 740 ? 1.0f : 0.0f);
        const float ridge = horizon - a - b - 3 * ValueNoise(x / 8, 0, seed);
        return ridge - y;
    }, 1.0f);
}

// The view "sea" gets only what all views share: sky, islands and water. The horizon chosen here
// is repeated in PaintHarbour for the dusk layer.
void DrawHarbourBase(Canvas& c, const std::string& view, TimeOfDay time, uint32_t seed) {
    const float horizon = view == "harbour" ? 300.0f : 330.0f;
    PaintSky(c, time, static_cast<int>(horizon), seed);
    const float sun_x = view == "pier" ? 400.0f : 250.0f;
    if (time == TimeOfDay::kDusk) {
        // The sun is drawn before the sea and reaches 18 pixels below the horizon, so the water
        // covers its lower edge and it appears to be setting.
        c.Glow(sun_x, horizon - 12, 230, Rgb(0xFFC47A), 0.75f);
        c.Circle(sun_x, horizon - 12, 30, Rgb(0xFFE3A6), 1.5f);
    }
    DrawIslands(c, horizon, seed, time == TimeOfDay::kDay ? Rgb(0x6F8FA0) : Rgb(0x4A3E62));
    DrawSea(c, horizon, 600, time, seed, sun_x);
    if (view == "harbour") {
        // Breakwater and lighthouse.
        c.Polygon({{480, 352}, {800, 322}, {800, 362}, {480, 366}}, Rgb(0x8F8A80), 1.0f);
        c.Rect(684, 170, 716, 330, Rgb(0xF4F1EA), 1.0f);
        for (int i = 0; i < 3; ++i) c.Rect(684, 190.0f + i * 48, 716, 212.0f + i * 48, Rgb(0xC8443A), 0.8f);
        c.Rect(680, 150, 720, 172, Rgb(0x3A4650), 1.0f);
        c.Rect(688, 154, 712, 168, Rgb(0xFFF2C0), 0.8f);
        // The lighthouse roof has its tip at (700, 128) and falls one pixel for each pixel
        // sideways, which is the slope the sky test in PaintHarbour uses.
        c.Polygon({{676, 152}, {700, 128}, {724, 152}}, Rgb(0x8A2E28), 1.0f);
        // Quay, bollards and moored boats.
        c.Rect(0, 500, 800, 600, Rgb(0xA49A88), 1.0f);
        c.Rect(0, 500, 800, 512, Rgb(0x857B6A), 1.0f);
        for (int i = 0; i < 5; ++i) {
            const float x = 80.0f + i * 170;
            c.RoundRect(x - 10, 470, x + 10, 506, 6, Rgb(0x3A3633), 1.0f);
        }
        // y is the upper edge of the hull: cabin and mast rise above it, the hull hangs 26 * s
        // below.
        auto boat = [&](float x, float y, float s, const Color& hull) {
            c.Polygon({{x - 70 * s, y}, {x + 80 * s, y}, {x + 60 * s, y + 26 * s}, {x - 56 * s, y + 26 * s}}, hull, 1.0f);
            c.Rect(x - 30 * s, y - 30 * s, x + 20 * s, y, Rgb(0xF2EEE4), 1.0f);
            c.Rect(x - 22 * s, y - 24 * s, x - 6 * s, y - 12 * s, Rgb(0x5A7A94), 0.8f);
            c.Line(x + 40 * s, y, x + 40 * s, y - 90 * s, 2.5f * s, Rgb(0x5C4A3A), 0.8f);
        };
        boat(180, 452, 1.0f, Rgb(0x2F6A8A));
        boat(420, 440, 0.8f, Rgb(0xB8433A));
        // Lantern crates on the quay.
        for (int i = 0; i < 4; ++i) {
            const float x = 560.0f + i * 52;
            c.Rect(x, 540, x + 44, 578, Rgb(0x9A6B42), 1.0f);
            c.Rect(x, 540, x + 44, 546, Rgb(0x7A5032), 0.8f);
            c.RoundRect(x + 12, 520, x + 32, 542, 8, Rgb(0xE4553E), 1.0f);
        }
    } else if (view == "pier") {
        c.Polygon({{378, 372}, {422, 372}, {600, 600}, {200, 600}}, Rgb(0x6E4B32), 1.0f);
        for (int i = 0; i < 16; ++i) {
            // Squaring t sets the planks closer together in the distance, as seen along the pier.
            const float t = i / 16.0f, y = 372 + (600 - 372) * t * t;
            // Follows the pier's edges: half is 22 at y = 372 and 200 at y = 600, the same as the
            // polygon above.
            const float half = 22 + (y - 372) * 178 / 228;
            c.Line(400 - half, y, 400 + half, y, 1 + 2 * t, Rgb(0x3E2A1C, 0.7f), 0.8f);
        }
        // The step of 2 takes side from -1 to 1, one row of posts on each edge. They stand 2
        // pixels outside the planks and grow with t.
        for (int side = -1; side <= 1; side += 2)
            for (int i = 0; i < 5; ++i) {
                const float t = (i + 1) / 5.0f, y = 372 + (600 - 372) * t * t;
                const float x = 400 + side * (24 + (y - 372) * 178 / 228);
                c.Rect(x - 3 - 5 * t, y - 30 * t - 6, x + 3 + 5 * t, y + 30 * t, Rgb(0x3A281C), 1.0f);
            }
    }
}

// ---------------------------------------------------------------- interiors

void DrawBooks(Canvas& c, float x0, float x1, float top, float bottom, uint32_t seed) {
    static const uint32_t kBooks[] = {0x7A2E2E, 0x2E3F6E, 0x3E6A45, 0xB08A3C, 0x6B4A32, 0x4A2E5A, 0x9A4A2A, 0x2E5A5A};
    Rng rng(seed);
    c.Rect(x0 - 12, top - 12, x1 + 12, bottom + 12, Rgb(0x4A3020), 1.0f);
    // A shelf is a 62 pixel opening and a 10 pixel board. From 34 to 470 this makes six shelves,
    // the last starting at 394.
    for (float y = top; y + 60 < bottom; y += 72) {
        c.Rect(x0, y, x1, y + 62, Rgb(0x2A1A10), 1.0f);
        for (float x = x0 + 2; x < x1 - 6;) {
            // Books differ in height but stand on the board, so h is taken off from the opening's
            // lower edge.
            const float w = rng.Range(9, 22), h = rng.Range(44, 60);
            const Color col = Rgb(kBooks[rng.Int(0, 7)]);
            c.Rect(x, y + 62 - h, std::min(x + w, x1 - 2), y + 62, col, 0.7f);
            c.Rect(x, y + 62 - h + 6, std::min(x + w, x1 - 2), y + 62 - h + 9, Rgb(0xE8D49A, 0.6f), 0.5f);
            c.Rect(x + w - 2, y + 62 - h, x + w, y + 62, Shade(col, 0.7f), 0.5f);
            x += w + rng.Range(0, 2);
        }
        c.Rect(x0 - 12, y + 62, x1 + 12, y + 72, Rgb(0x5C3C26), 1.0f);
    }
}

// A window with a round top: the union of a box and the circle of its top.
float ArchDistance(float x, float y, float x0, float x1, float top, float bottom, float grow) {
    // grow pushes the outline outwards: DrawArchWindow passes 10 for the frame and 0 for the
    // glass. For a window from 262 to 358 with its top at 80, the circle without grow has radius
    // 48 around (310, 128).
    const float r = (x1 - x0) / 2 + grow, cx = (x0 + x1) / 2, cy = top + (x1 - x0) / 2;
    const float circle = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy)) - r;
    // The smaller of two signed distances is negative inside either shape, which joins them into
    // one outline.
    return std::min(circle, RoundBoxDistance(x, y, cx - r, cy, cx + r, bottom + grow, 0));
}

// The wooden frame is filled as a whole first, and the glass is laid into it afterwards, leaving a
// border of 10 pixels.
void DrawArchWindow(Canvas& c, float x0, float x1, float top, float bottom, TimeOfDay time, uint32_t seed) {
    const float r = (x1 - x0) / 2;
    c.Shape(x0 - 12, top - 12, x1 + 12, bottom + 12, Rgb(0x6A4A30),
            [=](float x, float y) { return ArchDistance(x, y, x0, x1, top, bottom, 10); }, 1.2f);
    // PaintSky knows nothing of the arch, so the sky goes onto a canvas of its own, is cut to the
    // white arch by DrawInside, and only then reaches the picture.
    Canvas sky(c.width(), c.height());
    PaintSky(sky, time, static_cast<int>(bottom), seed);
    Canvas shaped(c.width(), c.height());
    shaped.Shape(x0, top, x1, bottom, Rgb(0xFFFFFF),
                 [=](float x, float y) { return ArchDistance(x, y, x0, x1, top, bottom, 0); }, 1.2f);
    shaped.DrawInside(sky, 0, 0);
    c.Draw(shaped, 0, 0);
    c.Rect(x0 - 14, bottom, x1 + 14, bottom + 12, Rgb(0x5A3C26), 1.0f);
    c.Line((x0 + x1) / 2, top, (x0 + x1) / 2, bottom, 4, Rgb(0x6A4A30), 0.8f);
    // The crossbars begin where the round top meets the straight sides.
    for (float y = top + r; y < bottom; y += 60) c.Line(x0, y, x1, y, 3, Rgb(0x6A4A30), 0.8f);
}

// Two passes over the same outline, a wide soft one and a narrower one, give the beam a brighter
// core. Strength scales the opacity of beam and dust alike.
void DrawShaft(Canvas& c, const std::vector<Vec2>& quad, float strength, uint32_t seed) {
    c.Polygon(quad, Rgb(0xFFF1C9, 0.20f * strength), 18.0f);
    c.Polygon(quad, Rgb(0xFFF7E0, 0.10f * strength), 4.0f);
    Rng rng(seed);
    // Starting from the far edges of an 800 x 600 canvas lets the first corner replace the values.
    // The dust is spread over the resulting box, so some of it floats beside the beam.
    float left = 800, right = 0, top = 600, bottom = 0;
    for (const Vec2& p : quad) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    for (int i = 0; i < 40; ++i)
        c.Circle(rng.Range(left, right), rng.Range(top, bottom), rng.Range(0.8f, 2.0f), Rgb(0xFFF6D8, 0.35f * strength), 1.0f);
}

void DrawStoneWall(Canvas& c, uint32_t seed) {
    c.VerticalGradient({{0.0f, Rgb(0x2A2624)}, {0.6f, Rgb(0x3D3733)}, {1.0f, Rgb(0x221E1C)}});
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            const float n = Fbm(x / 30.0f, y / 18.0f, seed, 3);
            c.Blend(x, y, Rgb(0x6B625A), (n - 0.4f) * 0.35f);
            const int row = y / 34;
            // Stones are 70 wide in courses 34 high, and odd courses move by half a stone so the
            // joints do not line up. At y = 40 the course is 1, and x = 35 gives bx = 0, a joint.
            const int bx = (x + (row % 2) * 35) % 70;
            if (y % 34 < 2 || bx < 2) c.Blend(x, y, Rgb(0x151210), 0.35f);
        }
}

// The outline runs down the left side and back up the right, which keeps the polygon from crossing
// itself.
void DrawBell(Canvas& c, float cx, float top, float width, float height) {
    const float hw = width / 2;
    std::vector<Vec2> body;
    for (int i = 0; i <= 40; ++i) {
        const float t = i / 40.0f;
        const float y = top + height * t;
        // The half width grows from 0.45 to 1.0 of hw. The sixth power saves the flare for the
        // lip: halfway down it adds only 0.004. The same formula stands in the right side and in
        // the highlight, and all three have to agree.
        const float flare = hw * (0.45f + 0.3f * t + 0.25f * std::pow(t, 6.0f));
        body.push_back({cx - flare, y});
    }
    for (int i = 40; i >= 0; --i) {
        const float t = i / 40.0f;
        const float y = top + height * t;
        const float flare = hw * (0.45f + 0.3f * t + 0.25f * std::pow(t, 6.0f));
        body.push_back({cx + flare, y});
    }
    c.Polygon(body, Rgb(0x8A6A34), 1.5f);
    c.RoundRect(cx - hw * 0.42f, top - height * 0.08f, cx + hw * 0.42f, top + height * 0.12f, hw * 0.4f, Rgb(0x7A5C2C), 1.5f);
    c.Shape(cx - hw, top, cx + hw, top + height, Rgb(0xE2C27A, 0.55f), [=](float x, float y) {
        const float t = (y - top) / height;
        const float flare = hw * (0.45f + 0.3f * t + 0.25f * std::pow(t, 6.0f));
        // The highlight runs 45 % of the way from the middle to the left edge and widens with the
        // bell, so it follows the curve.
        const float hl = cx - flare * 0.45f;
        return std::fabs(x - hl) - flare * 0.12f;
    }, 10.0f);
    c.Rect(cx - hw - 4, top + height * 0.93f, cx + hw + 4, top + height, Rgb(0x6A4E22), 1.2f);
    c.Line(cx - hw * 0.6f, top + height * 0.55f, cx + hw * 0.6f, top + height * 0.55f, 3, Rgb(0x5E4420, 0.7f), 1.0f);
}

}  // namespace

// Draws the whole town, or one transparent effect to lay over it. A layer fits its base only when
// both items give the same view and seed.
Canvas PaintTown(PaintContext& c) {
    const std::string view = c.item.Get("view", "street");
    if (view != "street" && view != "plaza" && view != "shops") c.item.Fail("view should be street, plaza or shops");
    const std::string part = Part(c.item, {"base", "dusk", "night", "lamps", "rain"});
    // The time is read for a base picture only, so giving one for a layer leaves an unread key,
    // which is reported as an error.
    const TimeOfDay time = part == "base" ? ParseTime(c.item) : TimeOfDay::kDay;
    const bool festival = c.item.Get("festival", "no") == "yes";
    const uint32_t seed = static_cast<uint32_t>(c.item.GetInt("seed", 1));
    // Built for the layers too: they need the roofs for the sky test, the windows and the lamp
    // places.
    const Town town = BuildTown(view, seed);
    Canvas canvas(c.width, c.height);
    auto sky = [&town](float x, float y) { return town.IsSky(x, y); };
    if (part == "base") {
        DrawTownBase(canvas, town, view, seed, c.glyphs);
        // The day picture is complete at this point and is tinted as a whole, which is what the
        // separate dusk layer does to it in the game.
        if (time == TimeOfDay::kDusk) DrawDusk(canvas, sky, static_cast<float>(town.horizon));
        if (time == TimeOfDay::kNight) {
            DrawNight(canvas, sky, seed, TownWindows(town));
            // After DrawNight, so that the darkness does not cover the lamplight.
            DrawLamps(canvas, town.lamps);
        }
        if (festival) DrawLanterns(canvas, 120, seed);
    } else if (part == "dusk") {
        DrawDusk(canvas, sky, static_cast<float>(town.horizon));
    } else if (part == "night") {
        // Leaves the lamps out: they have a part of their own and can be laid over this one.
        DrawNight(canvas, sky, seed, TownWindows(town));
        if (festival) DrawLanterns(canvas, 120, seed);
    } else if (part == "lamps") {
        DrawLamps(canvas, town.lamps);
    } else {
        DrawRain(canvas, seed, c.item.GetFloat("density", 1.0f));
    }
    return canvas;
}

Canvas PaintHarbour(PaintContext& c) {
    const std::string view = c.item.Get("view", "harbour");
    if (view != "harbour" && view != "pier" && view != "sea") c.item.Fail("view should be harbour, pier or sea");
    const std::string part = Part(c.item, {"base", "dusk"});
    const uint32_t seed = static_cast<uint32_t>(c.item.GetInt("seed", 2));
    Canvas canvas(c.width, c.height);
    // Has to match the horizon in DrawHarbourBase, or the dusk would split sky and water at the
    // wrong height.
    const float horizon = view == "harbour" ? 300.0f : 330.0f;
    // Tells the sky from the islands, the lighthouse and the sea. The small margins of 2 and 3
    // pixels leave out the soft edges where they meet the sky.
    auto sky = [&](float x, float y) {
        if (y >= horizon - 3) return false;
        if (view == "harbour" && std::fabs(x - 700) < 24 && y >= 128 + std::fabs(x - 700)) return false;
        const float a = std::max(0.0f, 40 * std::sin((x - 60) / 120.0f)) * (x < 380 ? 1.0f : 0.0f);
        const float b = std::max(0.0f, 26 * std::sin((x - 520) / 70.0f)) * (x > 520 && x < 740 ? 1.0f : 0.0f);
        return y < horizon - a - b - 2;
    };
    if (part == "base") {
        DrawHarbourBase(canvas, view, ParseTime(c.item), seed);
    } else {
        DrawDusk(canvas, sky, horizon);
        // The water takes an extra purple tint, since DrawDusk treats it like any other land.
        for (int y = static_cast<int>(horizon); y < 600; ++y)
            for (int x = 0; x < 800; ++x) canvas.Blend(x, y, Rgb(0x6A3A6A), 0.18f);
        for (int i = 0; i < 60; ++i) {
            // A new generator for each glint, so its place depends on its own number and not on
            // how many come before it.
            Rng rng(seed + static_cast<uint32_t>(i));
            const float y = rng.Range(horizon + 4, 500);
            // The sideways spread grows with the distance from the horizon: up to 20 pixels there,
            // up to 40 sixty pixels below.
            const float x = 250 + rng.Range(-20.0f, 20.0f) * (1 + (y - horizon) / 60);
            canvas.Line(x - 12, y, x + 12, y, 2, Rgb(0xFFC27A, 0.5f), 1.0f);
        }
    }
    return canvas;
}

// The room has no default and must be given. The light parts are beams placed to fall from the
// windows or openings of the room they belong to.
Canvas PaintInterior(PaintContext& c) {
    const std::string room = c.item.Get("room");
    const std::string part = Part(c.item, {"base", "light"});
    const uint32_t seed = static_cast<uint32_t>(c.item.GetInt("seed", 3));
    Canvas canvas(c.width, c.height);
    if (room == "library") {
        if (part == "base") {
            canvas.VerticalGradient({{0.0f, Rgb(0xD9C3A0)}, {0.75f, Rgb(0xE6D4B4)}, {1.0f, Rgb(0xC9AE88)}});
            canvas.Rect(0, 380, 800, 470, Rgb(0x8A6240), 1.0f);
            DrawArchWindow(canvas, 262, 358, 80, 330, TimeOfDay::kDay, seed);
            DrawArchWindow(canvas, 442, 538, 80, 330, TimeOfDay::kDay, seed + 1);
            DrawBooks(canvas, 14, 212, 34, 470, seed + 2);
            DrawBooks(canvas, 588, 786, 34, 470, seed + 3);
            canvas.Rect(0, 470, 800, 600, Rgb(0x9A6E46), 1.0f);
            // The factor 1 + 0.15 * i widens the gaps between the floor lines towards the viewer.
            for (int i = 0; i < 9; ++i) canvas.Line(0, 480.0f + i * 15 * (1 + i * 0.15f), 800, 480.0f + i * 15 * (1 + i * 0.15f), 1.5f, Rgb(0x6E4A2E, 0.6f), 0.8f);
            canvas.Rect(230, 478, 570, 500, Rgb(0x6A4428), 1.0f);
            canvas.Rect(240, 500, 256, 600, Rgb(0x5A3820), 1.0f);
            canvas.Rect(544, 500, 560, 600, Rgb(0x5A3820), 1.0f);
            canvas.Rect(300, 462, 360, 478, Rgb(0x2E3F6E), 0.8f);
            canvas.Rect(306, 452, 352, 462, Rgb(0x7A2E2E), 0.8f);
        } else {
            // The beams start as wide as the two windows, 262 to 358 and 442 to 538, so moving a
            // window means moving its beam.
            DrawShaft(canvas, {{262, 120}, {358, 120}, {300, 600}, {120, 600}}, 1.0f, seed);
            DrawShaft(canvas, {{442, 120}, {538, 120}, {520, 600}, {330, 600}}, 1.0f, seed + 1);
            canvas.Glow(300, 560, 160, Rgb(0xFFE6B0), 0.25f);
        }
    } else if (room == "tower") {
        if (part == "base") {
            DrawStoneWall(canvas, seed);
            canvas.RoundRect(556, 150, 604, 270, 24, Rgb(0x9FC6E6), 1.0f);
            canvas.Rect(552, 266, 608, 276, Rgb(0x4A3A2A), 1.0f);
            canvas.Rect(0, 96, 800, 124, Rgb(0x4A3222), 1.0f);
            canvas.Rect(70, 0, 96, 600, Rgb(0x3E2A1C), 1.0f);
            canvas.Rect(704, 0, 730, 600, Rgb(0x3E2A1C), 1.0f);
            // The top at -30 puts the crown above the canvas, so the bell seems to hang in from
            // overhead. It ends at y = 140, where the rope begins.
            DrawBell(canvas, 400, -30, 220, 170);
            canvas.Line(400, 140, 400, 330, 3, Rgb(0xC8B58A), 1.0f);
            const Color brass = Rgb(0xB08D57), dark = Rgb(0x6E5530);
            // Each gear is drawn twice, a larger dark one beneath and a smaller bright one with
            // the same teeth and angle, which leaves a dark rim.
            canvas.Gear(170, 360, 100, 16, 18, 24, 0.1f, dark, 1.5f);
            canvas.Gear(170, 360, 92, 12, 18, 20, 0.1f, brass, 1.5f);
            canvas.Gear(318, 470, 62, 12, 12, 16, 0.3f, dark, 1.5f);
            canvas.Gear(318, 470, 56, 9, 12, 14, 0.3f, brass, 1.5f);
            canvas.Gear(640, 420, 80, 14, 15, 20, 0.2f, dark, 1.5f);
            canvas.Gear(640, 420, 73, 10, 15, 18, 0.2f, Rgb(0xA07E4A), 1.5f);
            for (int i = 0; i < 6; ++i) canvas.Line(170, 360, 170 + 80 * std::cos(i * kPi / 3), 360 + 80 * std::sin(i * kPi / 3), 8, dark, 1.0f);
            canvas.Rect(0, 540, 800, 600, Rgb(0x2E2018), 1.0f);
            for (int i = 0; i < 8; ++i) canvas.Line(0, 548.0f + i * 7, 800, 548.0f + i * 7, 1, Rgb(0x1A120C, 0.6f), 0.6f);
        } else {
            // Starts at the slit window, x from 556 to 604, and falls to the left across the
            // floor.
            DrawShaft(canvas, {{556, 160}, {604, 160}, {470, 560}, {300, 560}}, 1.2f, seed);
            canvas.Glow(440, 80, 120, Rgb(0xFFE2A0), 0.45f);
            canvas.Glow(385, 560, 120, Rgb(0xFFE6B0), 0.3f);
        }
    } else if (room == "bell" && part == "light") {
        DrawShaft(canvas, {{40, 0}, {150, 0}, {520, 600}, {300, 600}}, 1.3f, seed);
        DrawShaft(canvas, {{180, 0}, {240, 0}, {620, 600}, {520, 600}}, 0.8f, seed + 1);
        canvas.Glow(300, 250, 200, Rgb(0xFFE2A0), 0.35f);
    } else if (room == "bell") {
        // Only the base part gets here, because the branch for the light is tested first.
        canvas.Fill([](float x, float y) {
            // Brightness falls off in circles around (400, 120) and is at its darkest about 429
            // pixels away, where d * 1.4 reaches 1.
            const float d = std::sqrt((x - 400) * (x - 400) + (y - 120) * (y - 120)) / 600;
            return Mix(Rgb(0x5A4A3C), Rgb(0x120E0C), std::min(1.0f, d * 1.4f));
        });
        for (int i = 0; i < 14; ++i) {
            // Spreads 14 beams evenly from 27 to 153 degrees, which points downwards since y grows
            // that way. Their length of 900 takes them past the canvas edge.
            const float a = kPi * (0.15f + 0.7f * i / 13.0f);
            canvas.Line(400, 120, 400 + 900 * std::cos(a), 120 + 900 * std::sin(a), 3, Rgb(0x000000, 0.25f), 2.0f);
        }
        canvas.Rect(0, 10, 800, 70, Rgb(0x3A281A), 1.5f);
        canvas.Rect(0, 62, 800, 70, Rgb(0x24180E), 1.0f);
        DrawBell(canvas, 400, 90, 420, 360);
        canvas.Ellipse(400, 442, 150, 22, Rgb(0x1A120A), 2.0f);
        canvas.Circle(400, 428, 26, Rgb(0x4A3820), 1.5f);
        canvas.Line(400, 300, 400, 420, 10, Rgb(0x3A2A18), 1.5f);
    } else if (room == "desk") {
        // Part accepts "light" for any room, so the desk has to refuse it here.
        if (part != "base") c.item.Fail("the desk has no layers of its own");
        canvas.VerticalGradient({{0.0f, Rgb(0xC9B08A)}, {1.0f, Rgb(0xE2CFAE)}}, 0, 300);
        DrawArchWindow(canvas, 520, 680, 30, 250, TimeOfDay::kDay, seed);
        DrawBooks(canvas, 30, 300, 40, 260, seed + 4);
        canvas.VerticalGradient({{0.0f, Rgb(0x8A5A35)}, {1.0f, Rgb(0x5E3A20)}}, 290, 600);
        for (int y = 290; y < 600; ++y)
            for (int x = 0; x < 800; ++x) {
                // x is divided by 30 times as much as y, which draws the noise out into long lines
                // like the grain of wood.
                const float n = Fbm(x / 120.0f, y / 4.0f, seed + 9, 3);
                canvas.Blend(x, y, Rgb(0x3E2410), (n - 0.4f) * 0.4f);
            }
        canvas.Glow(640, 420, 260, Rgb(0xFFE2A8), 0.35f);
        // Lamp, ink and a stack of books.
        canvas.Rect(90, 330, 100, 470, Rgb(0x8A6A34), 1.0f);
        canvas.Ellipse(95, 470, 40, 12, Rgb(0x6A5024), 1.2f);
        canvas.Polygon({{50, 330}, {140, 330}, {118, 280}, {72, 280}}, Rgb(0x2E5A4A), 1.2f);
        canvas.Glow(95, 340, 120, Rgb(0xFFD68A), 0.5f);
        canvas.RoundRect(660, 500, 700, 540, 8, Rgb(0x1E2430), 1.2f);
        for (int i = 0; i < 4; ++i)
            canvas.Rect(600.0f + i * 4, 330.0f + i * 26, 780.0f - i * 6, 356.0f + i * 26, Rgb(kWalls[i + 1]), 1.0f);
    } else {
        c.item.Fail("room should be library, tower, bell or desk");
    }
    return canvas;
}

// The ridge, the crown and the sky test are set up before the part is considered, so the night
// layer leaves out exactly the tree and hill that the base shows.
Canvas PaintHill(PaintContext& c) {
    const std::string part = Part(c.item, {"base", "night"});
    const TimeOfDay time = part == "base" ? ParseTime(c.item) : TimeOfDay::kDay;
    const uint32_t seed = static_cast<uint32_t>(c.item.GetInt("seed", 4));
    Canvas canvas(c.width, c.height);
    // The y of the hill's edge: a broad hump of 60 pixels with its crest near x = 360, and a
    // ripple of 12.
    auto ridge = [](float x) { return 400 - 60 * std::sin(x / 800 * kPi * 0.9f + 0.3f) + 12 * std::sin(x / 60.0f); };
    // The tree's crown: the same circles for the picture and its layers.
    std::vector<std::array<float, 3>> canopy;
    // Separate seeds for the crown, the leaves, the town and the stars let one of them change
    // without moving the others.
    Rng crown(seed + 7);
    for (int i = 0; i < 46; ++i) {
        // A random angle and radius, flattened into an oval: the circles' centres lie within 143
        // pixels sideways and 81 up or down of (605, 185).
        const float a = crown.Range(0, 2 * kPi), r = crown.Range(0, 130);
        canopy.push_back({605 + std::cos(a) * r * 1.1f, 185 + std::sin(a) * r * 0.62f, crown.Range(34, 62)});
    }
    // Tests the sea and the hill first, then the crown, then two boxes: the trunk, and the small
    // tower of the distant town at x from 221 to 241.
    auto sky = [&](float x, float y) {
        if (y >= 300 || y >= ridge(x)) return false;
        for (const auto& [cx, cy, r] : canopy)
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r) return false;
        if (x > 550 && x < 645 && y > 220) return false;
        if (x > 221 && x < 241 && y > 286) return false;
        return true;
    };
    auto draw_base = [&] {
        PaintSky(canvas, TimeOfDay::kDay, 300, seed);
        DrawSea(canvas, 300, 360, TimeOfDay::kDay, seed, 0);
        // The town far below.
        Rng rng(seed);
        // Houses are 12 wide and the step is at least 14, so they do not run into each other.
        for (float x = 40; x < 460; x += rng.Range(14, 24)) {
            const float h = rng.Range(8, 18);
            canvas.Rect(x, 352 - h, x + 12, 366, Rgb(kWalls[rng.Int(0, 6)]), 0.8f);
            canvas.Polygon({{x - 2, 352 - h}, {x + 6, 346 - h}, {x + 14, 352 - h}}, Rgb(kRoofs[rng.Int(0, 4)]), 0.8f);
        }
        canvas.Rect(226, 300, 236, 360, Rgb(0xD8CAB0), 0.8f);
        canvas.Polygon({{223, 302}, {231, 288}, {239, 302}}, Rgb(0x3F5566), 0.8f);
        canvas.Shape(0, 300, 800, 600, Rgb(0x5E9444), [&](float x, float y) { return ridge(x) - y; }, 1.5f);
        for (int y = 300; y < 600; ++y)
            for (int x = 0; x < 800; ++x) {
                // Grass belongs below the ridge only; without this test it would speckle the sea
                // and the town.
                if (y < ridge(x + 0.5f)) continue;
                const float n = Fbm(x / 6.0f, y / 14.0f, seed + 3, 3);
                // The further the noise is from 0.5, the stronger the blade's colour: 0.7 blends
                // the light green at 0.18, and 0.5 changes nothing.
                canvas.Blend(x, y, n > 0.55f ? Rgb(0x8CC463) : Rgb(0x3E6E2E), std::fabs(n - 0.5f) * 0.9f);
                canvas.Blend(x, y, Rgb(0x2E4A22), (static_cast<float>(y) - 400) / 600);
            }
        canvas.Shape(0, 380, 520, 600, Rgb(0xC9B089), [&](float x, float y) {
            // The path winds along a sine and widens towards the viewer, from 8 pixels to each
            // side at y = 380 to 63 at y = 600.
            const float centre = 120 + (y - 380) * 1.2f + 40 * std::sin(y / 50.0f);
            const float half = 8 + (y - 380) * 0.25f;
            return std::fabs(x - centre) - half;
        }, 2.0f);
        // The camphor tree and the shrine at its root.
        canvas.Polygon({{574, 470}, {630, 470}, {612, 300}, {640, 230}, {618, 226}, {596, 290}, {570, 232}, {556, 240}, {586, 310}},
                       Rgb(0x5A3E2A), 1.5f);
        Rng leaf(seed + 8);
        for (const auto& [x, y, r] : canopy) canvas.Circle(x, y, r, Mix(Rgb(0x2F5E2A), Rgb(0x4E8A3A), leaf.Unit()), 2.0f);
        for (int i = 0; i < 24; ++i) {
            // Angles from pi to 2 * pi are the upper half, since y points down, so the light
            // leaves lie on the sunlit top of the crown.
            const float a = leaf.Range(kPi, 2 * kPi), r = leaf.Range(20, 110);
            canvas.Circle(590 + std::cos(a) * r, 170 + std::sin(a) * r * 0.6f, leaf.Range(12, 28), Rgb(0x7FBF5A, 0.55f), 3.0f);
        }
        canvas.Rect(510, 432, 552, 468, Rgb(0x7A5232), 1.0f);
        canvas.Rect(522, 444, 540, 468, Rgb(0x2A1A10), 0.8f);
        canvas.Polygon({{500, 436}, {531, 414}, {562, 436}}, Rgb(0x3A3A44), 1.0f);
        canvas.Rect(504, 432, 558, 438, Rgb(0xB8433A), 0.8f);
    };
    // Used over the finished base and, for the night part, on an empty canvas, so both give the
    // same stars and lights.
    auto draw_night = [&] {
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) canvas.Blend(x, y, Rgb(0x0A1030), sky(x + 0.5f, y + 0.5f) ? 0.88f : 0.7f);
        Rng stars(seed * 31 + 7);
        for (int i = 0; i < 140; ++i) {
            // All of a star's numbers are drawn before the sky test, so a star hidden by the tree
            // does not shift those after it.
            const float x = stars.Range(0, 800), y = stars.Range(0, 280), r = stars.Range(0.6f, 1.6f);
            const float a = stars.Range(0.4f, 1.0f);
            if (sky(x, y)) canvas.Circle(x, y, r, Rgb(0xFFF8E0, a), 1.0f);
        }
        Rng rng(seed + 21);
        for (int i = 0; i < 90; ++i) {
            // The lights are spread over the strip where draw_base puts the town, x from 40 to
            // 460.
            const float x = rng.Range(40, 460), y = rng.Range(336, 366);
            canvas.Circle(x, y, 1.3f, Rgb(0xFFC46A), 1.0f);
            canvas.Glow(x, y, 7, Rgb(0xFF9A4A), 0.4f);
        }
        canvas.Circle(150, 80, 20, Rgb(0xFFF4D2), 1.2f);
        canvas.Glow(150, 80, 80, Rgb(0xFFF0C0), 0.3f);
    };
    if (part == "base") {
        draw_base();
        if (time == TimeOfDay::kDusk) DrawDusk(canvas, sky, 300);
        if (time == TimeOfDay::kNight) draw_night();
    } else {
        draw_night();
    }
    return canvas;
}

// The layers carry no picture of their own: rings and lanterns are placed by the coordinates of
// the base, with the lanterns over the town on the left.
Canvas PaintFestivalSky(PaintContext& c) {
    const std::string part = Part(c.item, {"base", "rings", "lanterns"});
    const uint32_t seed = static_cast<uint32_t>(c.item.GetInt("seed", 5));
    Canvas canvas(c.width, c.height);
    if (part == "base") {
        PaintSky(canvas, TimeOfDay::kNight, 380, seed);
        canvas.Circle(610, 110, 34, Rgb(0xFFF6DC), 1.5f);
        canvas.Glow(610, 110, 160, Rgb(0xFFF0C8), 0.35f);
        // The last argument is the moon's x, so its reflection lies under it.
        DrawSea(canvas, 380, 600, TimeOfDay::kNight, seed, 610);
        // Roofs of the town, and the belfry's arch framing it all.
        Rng rng(seed);
        for (float x = -10; x < 520; x += rng.Range(30, 60)) {
            const float top = rng.Range(400, 470);
            canvas.Rect(x, top, x + rng.Range(34, 62), 600, Rgb(0x151A30), 1.0f);
            canvas.Polygon({{x - 4, top}, {x + 24, top - 18}, {x + 54, top}}, Rgb(0x10142A), 1.0f);
        }
        for (int i = 0; i < 60; ++i) {
            const float x = rng.Range(0, 520), y = rng.Range(430, 590);
            canvas.Rect(x, y, x + 5, y + 7, Rgb(0xFFC86A, 0.8f), 0.8f);
        }
        canvas.Shape(0, 0, 800, 600, Rgb(0x241E1A), [](float x, float y) {
            // The ellipse around (400, 560) has radii 380 and 560, so the opening touches the top
            // edge and spans x from 20 to 780 at the floor. The result is negative outside it,
            // which fills the wall and leaves the view free.
            const float nx = (x - 400) / 380, ny = (y - 560) / 560;
            return (1 - std::sqrt(nx * nx + ny * ny)) * 200;
        }, 3.0f);
        // The floor starts at the ellipse's centre and so hides the lower half, where the opening
        // would close again.
        canvas.Rect(0, 560, 800, 600, Rgb(0x2E2620), 1.0f);
        canvas.Line(0, 560, 800, 560, 3, Rgb(0x5A4A3A), 1.0f);
    } else if (part == "rings") {
        // Seven arcs around (120, 40) with radii from 120 to 690. They get thinner, from 10 to 4
        // pixels, and fainter, from 0.5 to 0.17. The angles cover the quarter to the lower right,
        // since y points down.
        for (int i = 0; i < 7; ++i)
            canvas.Arc(120, 40, 120.0f + i * 95, 0.05f, 1.5f, 10 - i, Rgb(0xFFE9B0, 0.5f - i * 0.055f), 10.0f);
        canvas.Glow(120, 40, 260, Rgb(0xFFE2A0), 0.6f);
        Rng rng(seed + 3);
        for (int i = 0; i < 50; ++i) {
            // The sparks use the same centre and range of angles as the arcs, so they stay within
            // the sound's path.
            const float a = rng.Range(0.05f, 1.5f), r = rng.Range(120, 720);
            canvas.Glow(120 + std::cos(a) * r, 40 + std::sin(a) * r, rng.Range(4, 10), Rgb(0xFFF4D0), 0.8f);
        }
    } else {
        Rng rng(seed + 7);
        for (int row = 0; row < 5; ++row) {
            const float y0 = 430.0f + row * 30;
            for (float x = 0; x < 520; x += rng.Range(9, 16)) {
                // Adding the row number to the sine's argument shifts each row's wave, so the five
                // rows do not run parallel.
                const float y = y0 + 12 * std::sin(x / 70.0f + row);
                canvas.Circle(x, y, 2.0f, Rgb(0xFFD38A), 1.0f);
                canvas.Glow(x, y, 11, rng.Unit() < 0.5f ? Rgb(0xFF7A3C) : Rgb(0xFFB04A), 0.5f);
            }
        }
    }
    return canvas;
}

// Works from the far side of the street to the eave overhead, so the nearer parts cover the
// farther ones.
Canvas PaintShelter(PaintContext& c) {
    const uint32_t seed = static_cast<uint32_t>(c.item.GetInt("seed", 6));
    Canvas canvas(c.width, c.height);
    canvas.VerticalGradient({{0.0f, Rgb(0x10142A)}, {1.0f, Rgb(0x1E2440)}}, 0, 420);
    // Shop fronts across the street, shuttered for the rain.
    for (int i = 0; i < 4; ++i) {
        // Four fronts of 200 pixels fill the width, each 6 narrower at both sides, which leaves
        // dark gaps of 12 between them.
        const float x = i * 200.0f;
        canvas.Rect(x + 6, 120, x + 194, 420, Rgb(0x2A2C3A), 1.0f);
        for (float y = 160; y < 410; y += 10) canvas.Line(x + 20, y, x + 180, y, 2, Rgb(0x3E4254), 0.8f);
        canvas.Glow(x + 100, 110, 70, Rgb(0xFF7A4A), 0.25f);
        canvas.RoundRect(x + 88, 80, x + 112, 118, 10, Rgb(0x6A2A26), 1.0f);
    }
    canvas.VerticalGradient({{0.0f, Rgb(0x1A1E30)}, {1.0f, Rgb(0x0C0E18)}}, 420, 600);
    Rng rng(seed);
    for (int i = 0; i < 40; ++i) {
        const float x = rng.Range(0, 800);
        // Faint vertical streaks with soft edges read as lantern light mirrored on the wet street.
        canvas.Line(x, 430, x + rng.Range(-6, 6), rng.Range(480, 600), rng.Range(3, 9), Rgb(0xFF9A5A, 0.12f), 4.0f);
    }
    for (int i = 0; i < 5; ++i) canvas.Ellipse(rng.Range(60, 740), rng.Range(470, 580), rng.Range(40, 90), rng.Range(6, 12), Rgb(0x3A4A6A, 0.5f), 3.0f);
    // The eave overhead and its hanging lantern.
    canvas.Polygon({{0, 0}, {800, 0}, {800, 70}, {0, 96}}, Rgb(0x2A1C14), 1.5f);
    for (int i = 0; i < 12; ++i) canvas.Line(i * 70.0f, 0, i * 70.0f + 10, 90, 8, Rgb(0x1A120C), 1.0f);
    canvas.Line(640, 76, 640, 130, 2, Rgb(0x1A1210), 0.8f);
    canvas.RoundRect(618, 130, 662, 196, 18, Rgb(0xC8443A), 1.5f);
    // Drawn after the lantern, so the light also brightens its paper.
    canvas.Glow(640, 164, 90, Rgb(0xFF8A4A), 0.55f);
    return canvas;
}

// Effects without a scene of their own. Rain uses the same function as the town's rain part, so an
// equal seed and density give the same drops.
Canvas PaintOverlay(PaintContext& c) {
    const std::string effect = c.item.Get("effect");
    const uint32_t seed = static_cast<uint32_t>(c.item.GetInt("seed", 7));
    Canvas canvas(c.width, c.height);
    if (effect == "rain") {
        DrawRain(canvas, seed, c.item.GetFloat("density", 1.0f));
    } else if (effect == "tint") {
        // Both colours are required. Each may carry its own opacity, which lets a tint fade from
        // top to bottom.
        const Color top = c.item.GetColor("top"), bottom = c.item.GetColor("bottom");
        canvas.VerticalGradient({{0.0f, top}, {1.0f, bottom}});
    } else {
        c.item.Fail("effect should be rain or tint");
    }
    return canvas;
}

Canvas PaintSilhouettes(PaintContext& c) {
    Canvas canvas(c.width, c.height);
    const Color body = c.item.GetColor("color", 0x1A1422);
    const Color rim = c.item.GetColor("rim", 0xFFB070);
    // People are drawn in the order they are listed, so a later one stands in front of an earlier
    // one.
    for (const std::string& person : c.item.GetAll("person")) {
        const std::vector<std::string> v = SplitList(person, ',');
        if (v.size() != 4) c.item.Fail("person should be x,y,scale,pose");
        const float x = std::stof(v[0]), y = std::stof(v[1]), s = std::stof(v[2]);
        // The pose sets two independent flags, and "sit-long" sets both. Any other word gives a
        // standing figure with short hair.
        const bool sit = v[3] == "sit" || v[3] == "sit-long";
        const bool long_hair = v[3] == "long" || v[3] == "sit-long";
        const float head = 34 * s;
        // y is the figure's lower edge and the rest is measured upwards: standing at y = 600 with
        // scale 1, the shoulders are at 350 and the middle of the head at 307.5.
        const float shoulders = y - (sit ? 150 : 250) * s;
        // Each figure has its own canvas, so the rim light is clipped to that figure and does not
        // spill onto those behind it.
        Canvas one(c.width, c.height);
        one.Circle(x, shoulders - head * 1.25f, head, body, 1.5f);
        if (long_hair) one.RoundRect(x - head * 1.05f, shoulders - head * 1.9f, x + head * 1.05f, shoulders + head * 1.2f, head, body, 1.5f);
        one.RoundRect(x - 56 * s, shoulders - 8 * s, x + 56 * s, y, 30 * s, body, 1.5f);
        // Light from the sunset on the edge turned towards it.
        Canvas light(c.width, c.height);
        // The light starts 10 * s right of the middle and reaches half opacity at 60 * s, just
        // past the body's edge at 56 * s.
        light.Fill([&](float px, float) { return WithAlpha(rim, SmoothStep(x + 10 * s, x + 60 * s, px) * 0.5f); });
        one.DrawInside(light, 0, 0);
        canvas.Draw(one, 0, 0);
    }
    return canvas;
}

Canvas PaintGear(PaintContext& c) {
    Canvas canvas(c.width, c.height);
    // A quarter-black fill over the whole canvas dims the scene behind, so the gear stands out.
    canvas.Fill(Rgb(0x000000, 0.25f));
    canvas.Polygon({{170, 600}, {230, 360}, {400, 300}, {590, 350}, {650, 600}}, Rgb(0xD9C08A), 2.5f);
    canvas.Polygon({{230, 360}, {330, 420}, {400, 300}}, Rgb(0xBFA46E), 2.5f);
    canvas.Polygon({{590, 350}, {500, 430}, {400, 300}}, Rgb(0xC7AC76), 2.5f);
    canvas.Glow(400, 400, 300, Rgb(0xFFE2A0), 0.5f);
    // The larger dark gear under the bright one forms its rim; both need the same tooth count and
    // angle to line up.
    canvas.Gear(400, 420, 120, 22, 16, 30, 0.2f, Rgb(0x7A5A26), 2.0f);
    canvas.Gear(400, 420, 112, 18, 16, 26, 0.2f, Rgb(0xD8B060), 2.0f);
    canvas.Ring(400, 420, 70, 10, Rgb(0xB08A40), 1.5f);
    for (int i = 0; i < 5; ++i)
        canvas.Circle(400 + 48 * std::cos(i * 2 * kPi / 5), 420 + 48 * std::sin(i * 2 * kPi / 5), 12, Rgb(0x5A3E18), 1.5f);
    canvas.Arc(400, 420, 95, kPi * 1.1f, kPi * 1.5f, 8, Rgb(0xFFF4D0, 0.7f), 4.0f);
    // This painter has no seed key and takes the seed made from the picture's name, so renaming
    // the picture moves the sparkles.
    Rng rng(c.seed);
    for (int i = 0; i < 12; ++i) {
        const float x = rng.Range(250, 550), y = rng.Range(280, 560), r = rng.Range(10, 28);
        canvas.Glow(x, y, r, Rgb(0xFFF8E0), 0.9f);
        canvas.Line(x - r, y, x + r, y, 1.5f, Rgb(0xFFFFFF, 0.8f), 1.0f);
        canvas.Line(x, y - r, x, y + r, 1.5f, Rgb(0xFFFFFF, 0.8f), 1.0f);
    }
    return canvas;
}

Canvas PaintDiary(PaintContext& c) {
    Canvas canvas(c.width, c.height);
    const Color ink = Rgb(0x5A3A22);
    // The soft shadow is a little lower than the left page and is drawn first, so only its edge
    // shows.
    canvas.Polygon({{120, 200}, {400, 230}, {400, 560}, {110, 530}}, Rgb(0x000000, 0.35f), 12.0f);
    canvas.Polygon({{120, 190}, {400, 216}, {400, 548}, {112, 520}}, Rgb(0xF1E4C4), 1.5f);
    canvas.Polygon({{400, 216}, {684, 188}, {690, 518}, {400, 548}}, Rgb(0xF6EBD0), 1.5f);
    canvas.Line(400, 216, 400, 548, 10, Rgb(0x8A6A44, 0.35f), 8.0f);
    Rng rng(c.seed);
    for (int line = 0; line < 11; ++line) {
        const float y = 250.0f + line * 26;
        float x = 145;
        // Strokes of random length imitate words without being readable. One starts before 370 and
        // is at most 22 long, so it ends short of the fold at 400.
        while (x < 370) {
            const float w = rng.Range(8, 22);
            // Each end gets its own small shift up or down, which makes the line look handwritten.
            canvas.Line(x, y + rng.Range(-2, 2), x + w, y + rng.Range(-2, 2), 1.6f, WithAlpha(ink, 0.75f), 0.8f);
            x += w + rng.Range(3, 8);
        }
    }
    // The sketch: the tree on the hill and the shrine under it.
    canvas.Line(470, 440, 660, 430, 2, ink, 1.0f);
    canvas.Line(560, 432, 556, 330, 5, ink, 1.0f);
    for (int i = 0; i < 7; ++i)
        canvas.Ring(520.0f + i * 14, 300.0f + 12 * std::sin(i * 1.3f), 28, 2, WithAlpha(ink, 0.8f), 1.0f);
    canvas.Polygon({{592, 432}, {610, 416}, {628, 432}}, WithAlpha(ink, 0.8f), 1.0f);
    canvas.Line(596, 432, 596, 444, 1.5f, ink, 0.8f);
    canvas.Line(624, 432, 624, 444, 1.5f, ink, 0.8f);
    canvas.Ring(610, 424, 16, 2, Rgb(0xB8433A, 0.9f), 1.0f);
    TextStyle style;
    style.face = Face::kMincho;
    style.height = 22;
    style.color = WithAlpha(ink, 0.9f);
    c.glyphs.Draw(canvas, "鐘の心は", 450, 470, style);
    c.glyphs.Draw(canvas, "丘の木の根に眠らせる", 450, 496, style);
    // The warm glow goes over the sketch and the text as well, which ties them to the paper.
    canvas.Glow(560, 380, 240, Rgb(0xFFF0C8), 0.25f);
    return canvas;
}

Canvas PaintUmbrella(PaintContext& c) {
    const int x = c.item.GetInt("x");
    Canvas canvas(c.width, c.height);
    // Composed from pictures painted earlier, so the character's parts have to stand above this
    // item in pictures.txt.
    Canvas person = c.pictures.ComposeCharacter(c.item.Get("character"), x, c.item);
    // Night and rain on the figure.
    Canvas night(c.width, c.height);
    // The dark tint is cut to the figure by DrawInside; filling the canvas directly would darken
    // the scene behind it too.
    night.Fill(Rgb(0x141A3A, 0.38f));
    person.DrawInside(night, 0, 0);
    canvas.Draw(person, 0, 0);
    // The umbrella follows the figure: its middle is 180 pixels right of the x at which the
    // character is placed.
    const float cx = static_cast<float>(x) + 180, top = 30;
    const Color red = Rgb(0xB8333A);
    // The handle comes before the canopy, which then covers its upper end.
    canvas.Line(cx + 40, top + 110, cx + 70, 420, 4, Rgb(0x3A2A1E), 1.0f);
    canvas.Shape(cx - 230, top, cx + 230, top + 130, red, [=](float px, float py) {
        const float nx = (px - cx) / 230, ny = (py - (top + 120)) / 110;
        const float d = (std::sqrt(nx * nx + ny * ny) - 1) * 110;
        // The larger of two distances keeps only what lies inside both: the ellipse, and the half
        // above y = top + 120. This cuts the canopy off flat at the bottom.
        return std::max(d, py - (top + 120));
    }, 2.0f);
    for (int i = 0; i < 9; ++i) {
        // Nine ribs fan out from the tip over the upper half circle, from pi on the left to 2 * pi
        // on the right.
        const float a = kPi + kPi * i / 8;
        canvas.Line(cx, top + 12, cx + 226 * std::cos(a), top + 120 + 106 * std::sin(a) * 0.98f, 2, Rgb(0x6A1A20, 0.8f), 1.0f);
    }
    canvas.Shape(cx - 230, top, cx + 230, top + 130, Rgb(0xF4E9DA), [=](float px, float py) {
        const float nx = (px - cx) / 120, ny = (py - (top + 120)) / 78;
        const float d = std::fabs(std::sqrt(nx * nx + ny * ny) - 1) * 78 - 3;
        return std::max(d, py - (top + 120));
    }, 2.0f);
    canvas.Circle(cx, top + 10, 8, Rgb(0x3A2A1E), 1.0f);
    return canvas;
}

Canvas PaintWindowFrame(PaintContext& c) {
    Canvas canvas(c.width, c.height);
    // The pane's opening. The wall and both frames are derived from these numbers.
    const float l = 64, t = 44, r = 736, b = 470, radius = 36;
    // Negating the distance fills everything outside the rounded opening, so the pane stays clear
    // for the scene behind.
    canvas.Shape(0, 0, 800, 600, Rgb(0x2A3430),
                 [=](float x, float y) { return -RoundBoxDistance(x, y, l, t, r, b, radius); }, 1.5f);
    // Edges and corner radius grow by the same amount, which keeps the frame's corners concentric
    // with the opening.
    canvas.RoundRectFrame(l - 14, t - 14, r + 14, b + 14, radius + 14, 6, Rgb(0x46524C), 1.5f);
    canvas.RoundRectFrame(l - 2, t - 2, r + 2, b + 2, radius + 2, 4, Rgb(0x141A18), 1.5f);
    for (int i = 0; i < 3; ++i) {
        const float x0 = 140.0f + i * 150;
        canvas.Polygon({{x0, t}, {x0 + 60, t}, {x0 - 120, b}, {x0 - 180, b}}, Rgb(0xFFFFFF, 0.07f), 20.0f);
    }
    canvas.Rect(0, 500, 800, 520, Rgb(0x3A4440), 1.0f);
    // The seat reaches 40 pixels past both sides, as much as its corner radius, and past the
    // bottom, so the rounded corners fall outside an 800 x 600 canvas and its upper edge runs
    // straight across.
    canvas.RoundRect(-40, 528, 840, 700, 40, Rgb(0x6E2630), 2.0f);
    for (int i = 0; i < 10; ++i) canvas.Line(i * 90.0f + 20, 540, i * 90.0f + 20, 600, 3, Rgb(0x4A1820, 0.6f), 2.0f);
    return canvas;
}

}  // namespace nesu::mkdemo
