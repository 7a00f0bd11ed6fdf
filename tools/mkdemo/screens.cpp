// The game's screens: the system sheet the message window is cut from, the
// title sheet, the CG album and scene replay pages with their thumbnail
// sheets, the backlog faces, the selection screen, the brand splash, the
// manual and the ending pictures. Where the game cuts frames at fixed
// places, or where config.xml puts buttons and items, the pictures are
// drawn exactly there.
#include <cmath>

#include "lib/text.h"
#include "tools/mkdemo/painters.h"

namespace nesu::mkdemo {

namespace {

constexpr float kPi = 3.14159265358979f;

// The painters draw at fixed coordinates once this has passed, so a wrong size must stop the item
// here; none of them checks again whether its frames fit. Fail is relied on not to return.
void RequireSize(PaintContext& c, int w, int h) {
    if (c.width != w || c.height != h)
        c.item.Fail("size should be " + std::to_string(w) + "x" + std::to_string(h) + " (it is " +
                    std::to_string(c.width) + "x" + std::to_string(c.height) + ")");
}

// For sheets whose frames have fixed places but which may be larger: the extra area is only
// background.
void RequireAtLeast(PaintContext& c, int w, int h) {
    if (c.width < w || c.height < h)
        c.item.Fail("size should be at least " + std::to_string(w) + "x" + std::to_string(h));
}

TextStyle Style(Face face, int height, const Color& color, bool bold = false) {
    TextStyle s;
    s.face = face;
    s.height = height;
    s.color = color;
    s.bold = bold;
    return s;
}

// The exact count is what lets the callers index the result without a check of their own. A slot
// that should stay empty still needs a word in the list, as the "-" of the title menu shows.
std::vector<std::string> Labels(const Item& item, const std::string& key, size_t count) {
    std::vector<std::string> v = item.GetWords(key);
    if (v.size() != count) item.Fail(key + " should list " + std::to_string(count) + " labels");
    return v;
}

// Backdrops of the menus: a composed picture, darkened so text reads on it.
Canvas Backdrop(PaintContext& c, float dim) {
    // The picture is brought to 800 x 600 first, because the veil and the callers' coordinates
    // assume that size. dim is the veil's opacity, so 0.62 leaves 38% of the picture's own colour,
    // and 0 or less skips the veil.
    Canvas out = c.pictures.Compose(c.item.Get("backdrop"), c.item);
    if (out.width() != 800 || out.height() != 600) out = out.Scaled(800, 600);
    if (dim > 0) {
        Canvas veil(800, 600, Rgb(0x0C1026, dim));
        out.Draw(veil, 0, 0);
    }
    return out;
}

// Shapes are laid out around (cx, cy) in units of s, but not evenly: the tower reaches 52 units up
// and 40 down, so at s = 0.55 it covers about 29 pixels above the centre and 22 below. The thin
// light lines and the clock hands keep a width of 2 at any scale. A name outside the four fails
// the item.
void Icon(Canvas& c, const std::string& icon, float cx, float cy, float s, const Item& item) {
    const Color ink = Rgb(0x2A3350);
    if (icon == "tower") {
        c.Rect(cx - 14 * s, cy - 20 * s, cx + 14 * s, cy + 40 * s, ink, 1.2f);
        c.Polygon({{cx - 20 * s, cy - 20 * s}, {cx, cy - 52 * s}, {cx + 20 * s, cy - 20 * s}}, ink, 1.2f);
        c.Circle(cx, cy, 9 * s, Rgb(0xF4E9CC), 1.0f);
        c.Line(cx, cy, cx, cy - 6 * s, 2, ink, 0.8f);
        c.Line(cx, cy, cx + 5 * s, cy, 2, ink, 0.8f);
    } else if (icon == "harbour") {
        c.Ring(cx, cy - 30 * s, 8 * s, 4 * s, ink, 1.2f);
        c.Line(cx, cy - 22 * s, cx, cy + 30 * s, 6 * s, ink, 1.2f);
        c.Line(cx - 18 * s, cy - 8 * s, cx + 18 * s, cy - 8 * s, 5 * s, ink, 1.2f);
        c.Arc(cx, cy + 4 * s, 28 * s, kPi * 0.15f, kPi * 0.85f, 6 * s, ink, 1.2f);
    } else if (icon == "book") {
        c.Polygon({{cx - 40 * s, cy - 26 * s}, {cx, cy - 18 * s}, {cx, cy + 32 * s}, {cx - 40 * s, cy + 24 * s}}, ink, 1.2f);
        c.Polygon({{cx + 40 * s, cy - 26 * s}, {cx, cy - 18 * s}, {cx, cy + 32 * s}, {cx + 40 * s, cy + 24 * s}}, Shade(ink, 1.3f), 1.2f);
        for (int i = 0; i < 3; ++i) c.Line(cx - 32 * s, cy - 10 * s + i * 12 * s, cx - 8 * s, cy - 6 * s + i * 12 * s, 2, Rgb(0xF4E9CC), 0.8f);
    } else if (icon == "tree") {
        c.Rect(cx - 6 * s, cy + 4 * s, cx + 6 * s, cy + 40 * s, ink, 1.2f);
        c.Circle(cx, cy - 14 * s, 26 * s, ink, 1.2f);
        c.Circle(cx - 22 * s, cy, 18 * s, ink, 1.2f);
        c.Circle(cx + 22 * s, cy, 18 * s, ink, 1.2f);
    } else {
        item.Fail("icon should be tower, harbour, book or tree");
    }
}

// The two frames of one page-screen button on the page picture.
void PageButton(Canvas& canvas, Glyphs& glyphs, const ButtonGeometry& b, const std::string& label) {
    // (nx, ny) is the place of the normal frame and (hx, hy) that of the lit one; both share one
    // size. The plate is inset by 2 pixels on each side, so a frame cut at the exact geometry
    // keeps the plate's soft edge within it.
    PaintButtonPlate(canvas, glyphs, static_cast<float>(b.nx) + 2, static_cast<float>(b.ny) + 2,
                     static_cast<float>(b.nx + b.w) - 2, static_cast<float>(b.ny + b.h) - 2, label, false, 18);
    PaintButtonPlate(canvas, glyphs, static_cast<float>(b.hx) + 2, static_cast<float>(b.hy) + 2,
                     static_cast<float>(b.hx + b.w) - 2, static_cast<float>(b.hy + b.h) - 2, label, true, 18);
}

// The message window's background, the sheet's (0, 40)-(800, 240): a light
// plate that the player's window colour tints, framed by a rim along its
// very edge. The game puts the text at x 8 and y 44 of the window, the five
// buttons at x 752 to 800 and the page cursor at (752, 160), so the rim
// stays within 3 pixels of the edge and nothing else is drawn on the plate.
void PaintWindowBackground(Canvas& s) {
    // The opaque plate goes down before the gradient, since it gives DrawInside the rounded shape
    // to stay in; the rim comes last so that the gradient does not cover it.
    s.RoundRect(0, 40, 800, 240, 7, Rgb(0xFFFFFF), 1.0f);
    Canvas inner(s.width(), s.height());
    inner.VerticalGradient({{0.0f, Rgb(0xFFFFFF)}, {1.0f, Rgb(0xD6DCE8)}}, 40, 240);
    s.DrawInside(inner, 0, 0);
    // A mid grey keeps the rim darker than the plate whatever the colour
    // it is tinted with.
    s.RoundRectFrame(0, 40, 800, 240, 7, 3, Rgb(0x808890), 1.0f);
}

// The panels, the sheet's (72, 240)-(656, 364). The game cuts them from its
// top at four heights: 40 (one choice), 42 (the notice), 82 (two choices,
// the yes/no question) and 124 (three choices), with the text's 32-pixel
// lines 4 pixels below the top and 42 apart. A rule closes each height, so
// that every cut has a top and a bottom edge 3 pixels from its text; inside
// the taller cuts those rules part the lines.
void PaintPanels(Canvas& s) {
    constexpr float kLeft = 72, kTop = 240, kRight = 656, kBottom = 364;
    s.Rect(kLeft, kTop, kRight, kBottom, Rgb(0x141C3C), 1.0f);
    // Lighter towards the middle.
    s.Fill([&](float x, float y) {
        // Fill visits the whole sheet, so points beyond the panel return an empty colour to leave
        // the window background and the rest as they are. Inside, t is 0 at the middle column (x
        // 364) and 1 at either side, which takes the lighter blue from 0.55 opacity down to
        // nothing.
        if (x < kLeft || x > kRight || y < kTop || y > kBottom) return Color{};
        const float t = std::fabs((x - (kLeft + kRight) / 2) / ((kRight - kLeft) / 2));
        return Rgb(0x2A3870, 0.55f * (1 - SmoothStep(0.0f, 1.0f, t)));
    });
    const Color rule = Rgb(0xD8B868);
    // Rows 39, 41, 81 and 123 are the last rows of the 40, 42, 82 and 124 pixel cuts. Row 83 ends
    // no cut: it pairs with 81 as 41 does with 39, giving the third text line a top edge. The text
    // lines take rows 4 to 35, 46 to 77 and 88 to 119, so no rule crosses them; moving a row means
    // checking it against both the cuts and these lines.
    for (int row : {0, 39, 41, 81, 83, 123}) s.Rect(kLeft, kTop + row, kRight, kTop + row + 1, rule, 1.0f);
    s.Rect(kLeft, kTop, kLeft + 1, kBottom, rule, 1.0f);
    s.Rect(kRight - 1, kTop, kRight, kBottom, rule, 1.0f);
}

// One of the window's buttons in its 48 x 24 frame at (752, top): a plate
// that ends 5 pixels short of the frame's right side, clear of the window's
// rim, with its label in the largest size up to 12 pixels that fits it.
void PaintWindowButton(Canvas& s, Glyphs& glyphs, float top, const std::string& label) {
    // The frame runs from 752 to 800, so the plate keeps 1 pixel free on the left and 5 on the
    // right.
    constexpr float kLeft = 753, kRight = 795;
    s.RoundRect(kLeft, top + 2, kRight, top + 22, 6, Rgb(0x24305A, 0.96f), 1.2f);
    s.RoundRectFrame(kLeft + 0.5f, top + 2.5f, kRight - 0.5f, top + 21.5f, 5.5f, 1.2f, Rgb(0xC8D4F0), 1.0f);
    const std::u16string text = Utf8ToUtf16(label);
    // The label may be 795 - 753 - 4 = 38 pixels wide. The size drops from 12 one step at a time,
    // and w is measured anew at each step, so the centring below uses the width of the size
    // finally drawn. The search stops at 9, and a label still too wide is drawn at that size.
    int height = 12, w = glyphs.Measure(text, Face::kGothic, height, true);
    while (height > 9 && w > kRight - kLeft - 4) w = glyphs.Measure(text, Face::kGothic, --height, true);
    glyphs.Draw(s, label, (kLeft + kRight) / 2 - w / 2.0f, top + 12 - height / 2.0f,
                Style(Face::kGothic, height, Rgb(0xFFFFFF), true));
}

}  // namespace

// The helpers draw in the sheet's own coordinates, and the regions do not overlap: the window
// takes rows 40 to 240, and below it the scroll bar, the thumb, the panels and the buttons stand
// side by side. The top 40 rows stay empty. A region can only be moved together with the place the
// game cuts it from.
Canvas PaintSystemSheet(PaintContext& c) {
    RequireSize(c, 800, 808);
    const std::vector<std::string> buttons = Labels(c.item, "buttons", 5);
    Canvas s(c.width, c.height);
    PaintWindowBackground(s);
    PaintPanels(s);
    // The five buttons (752, 288 + 24 i), each 48 x 24.
    for (int i = 0; i < 5; ++i) PaintWindowButton(s, c.glyphs, 288.0f + 24 * i, buttons[i]);
    // Page cursor (752, 408)-(776, 432).
    s.Glow(764, 420, 12, Rgb(0xFFE6A0), 0.6f);
    // The larger pale triangle is drawn first and shows as a border around the smaller gold one.
    s.Polygon({{755, 412}, {773, 412}, {764, 428}}, Rgb(0xFFF4D8), 1.2f);
    s.Polygon({{759, 414}, {769, 414}, {764, 423}}, Rgb(0xD8A848), 1.0f);
    // Backlog scroll bar (0, 240)-(32, 808) with its arrows, and the thumb (32, 240)-(56, 272).
    s.RoundRect(9, 262, 23, 786, 7, Rgb(0x0E1430, 0.7f), 1.2f);
    s.RoundRectFrame(9, 262, 23, 786, 7, 1.2f, Rgb(0xC8D4F0, 0.6f), 1.0f);
    // The arrows keep to y 243 to 258 and 790 to 805, clear of the track, which runs from 262 to
    // 786.
    s.Polygon({{6, 258}, {26, 258}, {16, 243}}, Rgb(0xE8EEFF), 1.2f);
    s.Polygon({{6, 790}, {26, 790}, {16, 805}}, Rgb(0xE8EEFF), 1.2f);
    s.RoundRect(33, 241, 55, 271, 8, Rgb(0xE8EEFF), 1.2f);
    s.RoundRectFrame(33, 241, 55, 271, 8, 1.5f, Rgb(0x6A7AA8), 1.0f);
    // The grip lines lie at y 250, 256 and 262, centred on the thumb's middle, y 256.
    for (int i = 0; i < 3; ++i) s.Line(38, 250.0f + i * 6, 50, 250.0f + i * 6, 1.5f, Rgb(0x6A7AA8), 0.8f);
    return s;
}

Canvas PaintTitleSheet(PaintContext& c) {
    // The minimum is the far corner of the last lit frame: 256 * 2 + 248 = 760 across and 896 + 48
    // * 5 + 40 = 1176 down.
    RequireAtLeast(c, 760, 1176);
    // The six slots are cropped out of the title further down, so all of them must lie inside it:
    // menu_x may be 0 to 552 and menu_y 0 to 320.
    const int mx = c.layout.menu_x, my = c.layout.menu_y;
    if (mx < 0 || my < 0 || mx + 248 > 800 || my + 5 * 48 + 40 > 600)
        c.item.Fail("the title menu of config.xml does not fit the 800 x 600 title");
    Canvas title = Backdrop(c, 0.15f);
    // Darkens the left side, where the logo and the subtitle stand, fading out by x 520.
    title.Fill([](float x, float) { return Rgb(0x0A0E24, 0.45f * (1 - SmoothStep(0, 520, x))); });
    TextStyle logo = Style(Face::kMincho, 62, Rgb(0xFFF6E0), true);
    logo.outline = 3;
    logo.outline_color = Rgb(0x2A1E3A, 0.8f);
    logo.shadow = 4;
    // The logo and the subtitle stand above y 148, where the game asks
    // whether to skip the prologue over the title.
    const std::string name = c.item.Get("title");
    c.glyphs.Draw(title, name, 30, 22, logo);
    title.Line(32, 100, 340, 100, 2, Rgb(0xE8C878, 0.8f), 1.0f);
    TextStyle sub = Style(Face::kMincho, 24, Rgb(0xF4E6C8));
    sub.shadow = 2;
    c.glyphs.Draw(title, c.item.Get("subtitle"), 36, 110, sub);
    TextStyle note = Style(Face::kGothic, 16, Rgb(0xDDE2F0));
    note.shadow = 1.5f;
    c.glyphs.Draw(title, c.item.Get("note"), 24, 568, note);

    // The title is finished, text included, before any frame is cropped from it. Drawing on it
    // after this point would leave the frames different from the picture they are laid over.
    Canvas sheet(c.width, c.height, Rgb(0x000000));
    sheet.Draw(title, 0, 0);
    const std::vector<std::string> columns[3] = {Labels(c.item, "column0", 6), Labels(c.item, "column1", 6),
                                                 Labels(c.item, "column2", 6)};
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 6; ++row) {
            // Each frame is the title under the button's slot, with the plate on it.
            for (int lit = 0; lit < 2; ++lit) {
                // The crop depends on the row only, as the three columns are different labels for
                // the same six slots. For column 1, row 2, lit, it is taken at (menu_x, menu_y +
                // 96) and lands at (256, 992). A "-" label keeps the bare crop, so that the slot
                // looks like plain title.
                Canvas frame = title.Crop(mx, my + 48 * row, 248, 40);
                const std::string& label = columns[col][static_cast<size_t>(row)];
                if (label != "-") PaintButtonPlate(frame, c.glyphs, 3, 3, 245, 37, label, lit == 1, 22);
                sheet.Draw(frame, 256 * col, (lit ? 896 : 608) + 48 * row);
            }
        }
    return sheet;
}

Canvas PaintPageScreen(PaintContext& c) {
    const std::string screen_name = c.item.Get("screen");
    const PageScreenLayout& screen = c.layout.Screen(screen_name);
    const int page = c.item.GetInt("page");
    // Pages count from 1 in the item and from 0 in the layout, hence the page - 1 below.
    if (page < 1 || page > static_cast<int>(screen.pages.size()))
        c.item.Fail("page should be 1 to " + std::to_string(screen.pages.size()));
    // The picture must reach down to the lowest button frame, normal or lit, and is never less
    // than the 600 rows of the screen. A lit frame at y 640 that is 40 high, for example, asks for
    // 680.
    int need_h = 600;
    for (const ButtonGeometry* b : {&screen.exit, &screen.prev, &screen.next})
        need_h = std::max({need_h, b->ny + b->h, b->hy + b->h});
    RequireAtLeast(c, 800, need_h);
    Canvas pic(c.width, c.height, Rgb(0x101428));
    pic.Draw(Backdrop(c, 0.62f), 0, 0);
    pic.Rect(0, 0, 800, 86, Rgb(0x0A0E20, 0.6f), 1.0f);
    pic.Line(0, 86, 800, 86, 2, Rgb(0xD8B868, 0.8f), 1.0f);
    TextStyle head = Style(Face::kMincho, 38, Rgb(0xFFF4DC), true);
    head.shadow = 3;
    c.glyphs.Draw(pic, c.item.Get("title"), 40, 26, head);
    TextStyle num = Style(Face::kGothic, 22, Rgb(0xE8ECF8));
    const std::string counter = std::to_string(page) + " / " + std::to_string(screen.pages.size());
    c.glyphs.Draw(pic, counter, 700, 40, num);
    const std::vector<ScreenItem>& items = screen.pages[static_cast<size_t>(page - 1)];
    // Captions are optional, and an empty list means none are drawn. They are split at '|' rather
    // than at spaces so that a caption may hold several words, and there must be one for each
    // item, in the order of the layout.
    std::vector<std::string> captions;
    if (c.item.Has("captions")) {
        captions = SplitList(c.item.Get("captions"), '|');
        if (captions.size() != items.size())
            c.item.Fail("captions should name the " + std::to_string(items.size()) + " items of the page");
    }
    for (size_t i = 0; i < items.size(); ++i) {
        const float x = static_cast<float>(items[i].x), y = static_cast<float>(items[i].y);
        // The shadow and the frame lie outside the item's own rectangle, by 6 and 5 pixels, so a
        // thumbnail of the layout's size placed at (x, y) leaves them visible.
        pic.RoundRect(x - 6, y - 6, x + screen.width + 6, y + screen.height + 6, 6, Rgb(0x000000, 0.45f), 4.0f);
        pic.RoundRectFrame(x - 5, y - 5, x + screen.width + 5, y + screen.height + 5, 5, 1.5f, Rgb(0xD8B868, 0.8f), 1.0f);
        if (!captions.empty()) {
            TextStyle cap = Style(Face::kGothic, 18, Rgb(0xFFFFFF));
            cap.shadow = 2;
            c.glyphs.DrawCentered(pic, captions[i], x + screen.width / 2.0f, y + screen.height + 22, cap);
        }
    }
    // The strip below the screen holds the buttons' frames.
    pic.Rect(0, 600, 800, static_cast<float>(c.height), Rgb(0x101428), 0.5f);
    const std::vector<std::string> labels = Labels(c.item, "labels", 3);
    // The buttons come after the strip is filled, or the fill would wipe out the frames that lie
    // in it. The labels are taken in the order exit, previous, next.
    PageButton(pic, c.glyphs, screen.exit, labels[0]);
    PageButton(pic, c.glyphs, screen.prev, labels[1]);
    PageButton(pic, c.glyphs, screen.next, labels[2]);
    return pic;
}

Canvas PaintThumbSheet(PaintContext& c) {
    const PageScreenLayout& screen = c.layout.Screen(c.item.Get("screen"));
    const int total = screen.Total();
    // One row per item plus a last one for the locked picture, each pitch pixels apart, with the
    // normal frames at x 0 and the lit ones at hover_x. With 12 items and a pitch of 100, the
    // sheet is 1300 high and the locked row starts at 1200.
    RequireSize(c, screen.hover_x + screen.width, (total + 1) * screen.pitch);
    const std::vector<std::string> cells = c.item.GetAll("cell");
    if (static_cast<int>(cells.size()) != total)
        c.item.Fail("cell should be given once for each of the " + std::to_string(total) + " items");
    Canvas sheet(c.width, c.height);
    const int w = screen.width, h = screen.height;
    // The row g == total has no cell of its own; it is the locked picture.
    for (int g = 0; g <= total; ++g) {
        Canvas thumb;
        if (g < total) {
            thumb = c.pictures.Compose(cells[static_cast<size_t>(g)], c.item).Scaled(w, h);
        } else {
            thumb = Canvas(w, h, Rgb(0x1E2440));
            // Each stripe runs down to the right at 45 degrees, from (i, 0) to (i + h, h).
            // Starting at -h covers the lower left corner, which stripes starting at 0 would leave
            // bare.
            for (int i = -h; i < w; i += 12) thumb.Line(static_cast<float>(i), 0, static_cast<float>(i + h), static_cast<float>(h), 3, Rgb(0x2A3258), 1.0f);
            TextStyle mark = Style(Face::kMincho, 40, Rgb(0x8A94B8), true);
            c.glyphs.DrawCentered(thumb, "？", w / 2.0f, h / 2.0f - 8, mark);
            TextStyle note = Style(Face::kGothic, 14, Rgb(0x8A94B8));
            c.glyphs.DrawCentered(thumb, c.item.Get("locked"), w / 2.0f, h - 16.0f, note);
        }
        const int y = g * screen.pitch;
        // Both frames start from a copy of the untouched thumbnail. The normal one is veiled by
        // 22% so that the lit one stands out in its true brightness; the locked picture is dark
        // already and gets no veil.
        Canvas normal = thumb;
        if (g < total) normal.Draw(Canvas(w, h, Rgb(0x000000, 0.22f)), 0, 0);
        normal.RoundRectFrame(0.5f, 0.5f, w - 0.5f, h - 0.5f, 2, 1.5f, Rgb(0xFFFFFF, 0.5f), 1.0f);
        sheet.Draw(normal, 0, y);
        Canvas lit = thumb;
        if (g < total) {
            lit.Glow(w * 0.3f, h * 0.2f, w * 0.9f, Rgb(0xFFF4D8), 0.18f);
            lit.RoundRectFrame(1.5f, 1.5f, w - 1.5f, h - 1.5f, 3, 3, Rgb(0xF0C860), 1.0f);
        } else {
            // The locked row looks the same in both columns, so pointing at it shows no change.
            lit = normal;
        }
        sheet.Draw(lit, screen.hover_x, y);
    }
    return sheet;
}

// The composed source is scaled to the item's own size, whatever that is.
Canvas PaintThumb(PaintContext& c) {
    return c.pictures.Compose(c.item.Get("source"), c.item).Scaled(c.width, c.height);
}

Canvas PaintBacklogFaces(PaintContext& c) {
    const std::vector<std::string> faces = c.item.GetAll("face");
    int frames = 0;
    // The number of frames follows from the highest face number, not from how many letters there
    // are: letters may share a number, and a gap still takes up a frame. Numbers 0, 1, 1 and 3
    // give 4 frames and a sheet of 192 x 48.
    for (const auto& [letter, number] : c.layout.faces) frames = std::max(frames, number + 1);
    if (static_cast<int>(faces.size()) != frames)
        c.item.Fail("face should be given for each of the " + std::to_string(frames) + " frames of config.xml");
    RequireSize(c, 48 * frames, 48);
    Canvas sheet(c.width, c.height);
    for (int k = 0; k < frames; ++k) {
        const std::vector<std::string> entry = SplitWords(faces[static_cast<size_t>(k)]);
        if (entry.size() != 1) c.item.Fail("face should be one character code");
        Canvas figure = c.pictures.ComposeCharacter(entry[0], 0, c.item);
        // The crop is a fixed square of the composed figure, so the head has to lie within (100,
        // 96)-(260, 256). Scaled to 42 pixels, it matches the inner circle of radius 21, and
        // drawing it at (3, 3) centres it on (24, 24).
        Canvas head = figure.Crop(100, 96, 160, 160).Scaled(42, 42);
        Canvas cell(48, 48);
        cell.Circle(24, 24, 23, Rgb(0xEEF2FA), 1.2f);
        // The head is clipped on a canvas of its own, against the smaller circle. Drawn straight
        // into the cell, it would be held only by the wider disc, and the pale border would be
        // lost.
        Canvas round(48, 48);
        round.Circle(24, 24, 21, Rgb(0xC8D4EC), 1.0f);
        round.DrawInside(head, 3, 3);
        cell.Draw(round, 0, 0);
        cell.Ring(24, 24, 22, 2, Rgb(0x6A7AA8), 1.0f);
        sheet.Draw(cell, 48 * k, 0);
    }
    return sheet;
}

Canvas PaintSelectMap(PaintContext& c) {
    RequireSize(c, 800, 600);
    Canvas map(800, 600, Rgb(0xEADDBE));
    // The paper's grain and everything scattered below are derived from the seed, so the same seed
    // gives the same map.
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) map.Blend(x, y, Rgb(0xB89E70), (Fbm(x / 60.0f, y / 60.0f, c.seed, 4) - 0.4f) * 0.5f);
    // The sea along the right and the bottom, with its shore.
    map.Shape(0, 0, 800, 600, Rgb(0x8FB8C8), [](float x, float y) {
        const float shore = 560 - 0.25f * y + 30 * std::sin(y / 60.0f);
        const float bottom = 520 + 20 * std::sin(x / 70.0f);
        // The value is negative in the sea and positive on land. Taking the smaller of the two
        // makes a point sea if it lies past either shore: (700, 0) gives min(-140, about 509),
        // which is sea, while (0, 0) gives 520, which is land.
        return std::min(shore - x, bottom - y);
    }, 3.0f);
    for (int i = 0; i < 30; ++i) {
        // Each wave has its own generator, so changing the number of waves leaves the others where
        // they are.
        Rng rng(c.seed + static_cast<uint32_t>(i));
        const float x = rng.Range(560, 790), y = rng.Range(20, 590);
        map.Arc(x, y, 8, kPi * 1.1f, kPi * 1.9f, 1.5f, Rgb(0x5E8CA0, 0.7f), 1.0f);
    }
    // Roads between the four places.
    const Color road = Rgb(0xFFF8E6);
    // Three of the roads join the tower at (330, 300) to the tree, the harbour and the book; the
    // fourth leads in from the left edge. An icon that is moved needs its road end moved too.
    map.Line(140, 130, 330, 300, 10, road, 1.5f);
    map.Line(330, 300, 560, 430, 10, road, 1.5f);
    map.Line(330, 300, 420, 140, 10, road, 1.5f);
    map.Line(20, 470, 330, 300, 10, road, 1.5f);
    for (int i = 0; i < 40; ++i) {
        Rng rng(c.seed * 3 + static_cast<uint32_t>(i));
        const float x = rng.Range(200, 480), y = rng.Range(180, 440);
        map.Rect(x, y, x + 14, y + 10, Rgb(0xC8A07A, 0.7f), 1.0f);
    }
    // The icons come after the roads and the scattered blocks, which may fall on the same spots
    // and would otherwise cover them.
    Icon(map, "tower", 330, 292, 0.55f, c.item);
    Icon(map, "harbour", 572, 440, 0.55f, c.item);
    Icon(map, "book", 426, 140, 0.5f, c.item);
    Icon(map, "tree", 140, 124, 0.55f, c.item);
    map.RoundRectFrame(8, 8, 792, 592, 10, 3, Rgb(0x8A6A40), 1.5f);
    TextStyle head = Style(Face::kMincho, 40, Rgb(0x3A2A1A), true);
    c.glyphs.DrawCentered(map, c.item.Get("title"), 400, 80, head);
    map.Line(250, 118, 550, 118, 2, Rgb(0x8A6A40), 1.0f);
    TextStyle hint = Style(Face::kGothic, 22, Rgb(0x3A2A1A));
    c.glyphs.DrawCentered(map, c.item.Get("hint"), 400, 548, hint);
    return map;
}

Canvas PaintSelectButton(PaintContext& c) {
    struct Place {
        const char* name;
        int x, w;
    };
    // The four single cards are 170 wide with gaps of 16, from x 36 to 764. AB and CD each cover
    // two neighbours and the gap between them: 170 + 16 + 170 = 356, so AB ends at 392, where B
    // does.
    static const Place kPlaces[] = {{"A", 36, 170}, {"B", 222, 170}, {"C", 408, 170},
                                    {"D", 594, 170}, {"AB", 36, 356}, {"CD", 408, 356}};
    const std::string place = c.item.Get("place");
    const Place* p = nullptr;
    for (const Place& q : kPlaces)
        if (place == q.name) p = &q;
    // p is used right after this, so an unknown place must not get past it.
    if (!p) c.item.Fail("place should be A, B, C, D, AB or CD");
    RequireSize(c, p->w, 300);
    // Any value other than "yes" paints the normal card.
    const bool lit = c.item.Get("hover") == "yes";
    // The card starts as the piece of the backdrop it will lie on, so its margin and its
    // translucent plate show the picture running on beneath. The backdrop is not scaled here, so
    // it must already have the screen's size and layout.
    Canvas card = c.pictures.Get(c.item.Get("backdrop"), c.item).Crop(p->x, 197, p->w, 300);
    const float w = static_cast<float>(p->w);
    if (lit) {
        // The wide soft halo goes under the plate and shows only around its edge.
        card.RoundRect(2, 2, w - 2, 298, 16, Rgb(0xFFE6A0, 0.5f), 6);
        card.RoundRect(8, 8, w - 8, 292, 12, Rgb(0xFFFBF0, 0.94f), 1.5f);
        card.RoundRectFrame(9, 9, w - 9, 291, 11, 3, Rgb(0xC89B3C), 1.2f);
    } else {
        card.RoundRect(8, 8, w - 8, 292, 12, Rgb(0xF6EEDC, 0.78f), 1.5f);
        card.RoundRectFrame(9, 9, w - 9, 291, 11, 1.5f, Rgb(0x8A6A40, 0.8f), 1.2f);
    }
    const std::vector<std::string> icons = c.item.GetWords("icons");
    for (size_t i = 0; i < icons.size(); ++i) {
        // The icons divide the width evenly: one icon on a 170 card stands at 85, two on a 356
        // card at about 119 and 237.
        const float cx = w * (i + 1) / (icons.size() + 1);
        if (lit) card.Glow(cx, 100, 70, Rgb(0xFFE2A0), 0.5f);
        Icon(card, icons[i], cx, 100, 1.1f, c.item);
    }
    TextStyle label = Style(Face::kMincho, 30, lit ? Rgb(0x7A2A20) : Rgb(0x2A2A3A), true);
    c.glyphs.DrawCentered(card, c.item.Get("label"), w / 2, 196, label);
    TextStyle sub = Style(Face::kGothic, 15, Rgb(0x4A4A5A));
    c.glyphs.DrawCentered(card, c.item.Get("sub"), w / 2, 240, sub);
    return card;
}

Canvas PaintTurnBanner(PaintContext& c) {
    RequireSize(c, 800, 600);
    Canvas b(800, 600);
    b.Rect(0, 220, 800, 380, Rgb(0x0E1430, 0.86f), 0.5f);
    // The band fades in over y 220 to 252 and out over 348 to 380. The mask applies to the whole
    // canvas, so it has to come before the lines and the label are drawn.
    b.MaskWith([](float, float y) { return SmoothStep(220, 252, y) * (1 - SmoothStep(348, 380, y)); });
    for (float y : {268.0f, 332.0f}) {
        // Each line gets its own canvas because its mask fades the left and right ends; the same
        // mask on b would fade the band as well.
        Canvas line(800, 600);
        line.Line(100, y, 700, y, 2, Rgb(0xE8C878), 1.0f);
        line.MaskWith([](float x, float) { return SmoothStep(100, 260, x) * (1 - SmoothStep(540, 700, x)); });
        b.Draw(line, 0, 0);
    }
    b.Polygon({{400, 258}, {408, 268}, {400, 278}, {392, 268}}, Rgb(0xE8C878), 1.0f);
    TextStyle label = Style(Face::kMincho, 18, Rgb(0xF4E6C8));
    c.glyphs.DrawCentered(b, c.item.Get("label"), 400, 352, label);
    return b;
}

Canvas PaintBrand(PaintContext& c) {
    RequireSize(c, 800, 600);
    Canvas b(800, 600);
    b.Fill([](float x, float y) {
        // The distance is measured from (400, 270) and reaches 518.6 in the bottom corners, so the
        // dark colour is almost fully reached there.
        const float d = std::sqrt((x - 400) * (x - 400) + (y - 270) * (y - 270)) / 520;
        return Mix(Rgb(0x26305E), Rgb(0x05060E), std::min(1.0f, d));
    });
    // The opacity falls by 0.06 a ring, from 0.35 to 0.11. A seventh ring would come out below
    // zero.
    for (int i = 0; i < 5; ++i) b.Ring(400, 250, 70.0f + i * 26, 1.5f, Rgb(0xE8C878, 0.35f - i * 0.06f), 1.0f);
    b.Glow(400, 250, 160, Rgb(0xFFE2A0), 0.35f);
    TextStyle logo = Style(Face::kMincho, 84, Rgb(0xFFF6E0), true);
    logo.shadow = 4;
    c.glyphs.DrawCentered(b, c.item.Get("title"), 400, 248, logo);
    TextStyle sub = Style(Face::kGothic, 22, Rgb(0xDCE2F4));
    c.glyphs.DrawCentered(b, c.item.Get("subtitle"), 400, 370, sub);
    TextStyle note = Style(Face::kGothic, 15, Rgb(0x8A94B8));
    c.glyphs.DrawCentered(b, c.item.Get("note"), 400, 560, note);
    return b;
}

Canvas PaintManualPage(PaintContext& c) {
    RequireSize(c, 800, 600);
    Canvas p(800, 600, Rgb(0x2A2F48));
    p.RoundRect(24, 20, 776, 580, 14, Rgb(0xF8F2E4), 1.5f);
    for (int y = 20; y < 580; ++y)
        for (int x = 24; x < 776; ++x) p.Blend(x, y, Rgb(0xC8B48A), (Fbm(x / 40.0f, y / 40.0f, c.seed, 3) - 0.45f) * 0.18f);
    p.Rect(24, 20, 776, 84, Rgb(0x34406A), 1.0f);
    p.RoundRect(24, 20, 776, 40, 14, Rgb(0x34406A), 1.5f);
    TextStyle head = Style(Face::kMincho, 30, Rgb(0xFFF6E0), true);
    c.glyphs.Draw(p, c.item.Get("heading"), 52, 36, head);
    TextStyle num = Style(Face::kGothic, 20, Rgb(0xDCE2F4));
    c.glyphs.Draw(p, c.item.Get("page"), 690, 42, num);
    float y = 112;
    // A lone "-" is a gap of 16 pixels. Other lines are drawn as they stand, without wrapping, so
    // the item has to break long ones itself.
    for (const std::string& line : c.item.GetAll("text")) {
        if (line == "-") {
            y += 16;
            continue;
        }
        // Only a mark at the very start of the line makes it a topic, and the mark is drawn along
        // with the text.
        const bool topic = line.rfind("■", 0) == 0;
        TextStyle body = Style(topic ? Face::kMincho : Face::kGothic, topic ? 24 : 20,
                               topic ? Rgb(0x34406A) : Rgb(0x2A2A34), topic);
        c.glyphs.Draw(p, line, topic ? 56.0f : 76.0f, y, body);
        y += topic ? 38 : 31;
    }
    // y is now the top of the line that would come next. From 112, thirteen body lines of 31 end
    // at 515 and pass; fourteen reach 546 and fail.
    if (y > 520) c.item.Fail("the text runs into the buttons at the bottom; shorten it");
    p.RoundRect(548, 524, 770, 590, 12, Rgb(0x34406A, 0.12f), 2.0f);
    return p;
}

Canvas PaintManualParts(PaintContext& c) {
    // Three rows of two 50 x 50 cells, 56 apart: 56 + 50 = 106 and 112 + 50 = 162. The 6 pixels
    // between cells take up the glow, whose radius of 26 passes the cell's edge by 1.
    RequireSize(c, 106, 162);
    Canvas s(106, 162);
    const std::string back = c.item.Get("back");
    for (int row = 0; row < 3; ++row)
        for (int lit = 0; lit < 2; ++lit) {
            const float cx = 25 + 56.0f * lit, cy = 25 + 56.0f * row;
            if (lit) s.Glow(cx, cy, 26, Rgb(0xFFE6A0), 0.6f);
            s.Circle(cx, cy, 22, lit ? Rgb(0xF6E2A8) : Rgb(0x34406A), 1.5f);
            s.Ring(cx, cy, 22, 2, lit ? Rgb(0xB08030) : Rgb(0xC8D4F0), 1.0f);
            const Color ink = lit ? Rgb(0x34406A) : Rgb(0xFFFFFF);
            if (row == 0) s.Polygon({{cx - 7, cy - 11}, {cx + 11, cy}, {cx - 7, cy + 11}}, ink, 1.2f);
            if (row == 1) s.Polygon({{cx + 7, cy - 11}, {cx - 11, cy}, {cx + 7, cy + 11}}, ink, 1.2f);
            if (row == 2) c.glyphs.DrawCentered(s, back, cx, cy, Style(Face::kGothic, 20, ink, true));
        }
    return s;
}

Canvas PaintEnding(PaintContext& c) {
    RequireSize(c, 800, 600);
    Canvas e = Backdrop(c, 0.35f);
    float y = 250;
    const std::vector<std::string> lines = c.item.GetAll("line");
    // Half of the 44-pixel line step is taken off for each line, so the block grows evenly up and
    // down. Three lines put the title at 184 and the lines at 254, 298 and 342.
    y -= static_cast<float>(lines.size()) * 22;
    TextStyle head = Style(Face::kMincho, 44, Rgb(0xFFF6E0), true);
    head.shadow = 3;
    head.outline = 2;
    head.outline_color = Rgb(0x0A0E24, 0.6f);
    c.glyphs.DrawCentered(e, c.item.Get("title"), 400, y, head);
    y += 70;
    for (const std::string& line : lines) {
        TextStyle body = Style(Face::kGothic, 24, Rgb(0xF4F0E8));
        body.shadow = 2;
        body.outline = 1.5f;
        body.outline_color = Rgb(0x0A0E24, 0.5f);
        c.glyphs.DrawCentered(e, line, 400, y, body);
        y += 44;
    }
    return e;
}

}  // namespace nesu::mkdemo
