// The painters that draw the demo's pictures from their descriptions.
//
// A picture's `kind` names its painter; the painter reads the picture's
// other keys and may use pictures described before it (to compose a
// background code or a character code the way the game does, to crop a
// backdrop under a button, to make a thumbnail) and the layout of
// config.xml (button and item places).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "tools/mkdemo/canvas.h"
#include "tools/mkdemo/description.h"
#include "tools/mkdemo/glyphs.h"
#include "tools/mkdemo/layout.h"

namespace nesu::mkdemo {

// The pictures painted so far, by member name without extension.
// They are kept as the game will read them, 8 bits a channel.
class PictureSet {
public:
    // Keeps the picture; returns its rows (RGBA, straight alpha, top row first).
    std::shared_ptr<const std::vector<uint8_t>> Add(const std::string& name, const Canvas& canvas);
    bool Has(const std::string& name) const { return pictures_.count(name) != 0; }
    Canvas Get(const std::string& name, const Item& asking) const;

    // A background code as the game composes it (a base and its layers;
    // 7 or 9 characters), on an opaque 800 x 600 canvas.
    Canvas ComposeGrp(const std::string& code, const Item& asking) const;
    // A character code: the "H" backdrop (when the code has one) at (0, 0),
    // body and expression at x.
    Canvas ComposeCharacter(const std::string& code, int x, const Item& asking) const;
    // "grp:CODE" or "chr:CODE" or a plain picture name.
    Canvas Compose(const std::string& source, const Item& asking) const;

private:
    struct Stored {
        int width = 0, height = 0;
        std::shared_ptr<const std::vector<uint8_t>> rgba;
    };
    std::map<std::string, Stored> pictures_;
};

struct PaintContext {
    const Item& item;
    int width;
    int height;
    const PictureSet& pictures;
    const Layout& layout;
    Glyphs& glyphs;
    uint32_t seed;  // from the picture's name
};

using Painter = Canvas (*)(PaintContext&);

// The painter of a kind, or null.
Painter FindPainter(const std::string& kind);

// Painters by file.
Canvas PaintTown(PaintContext& c);
Canvas PaintHarbour(PaintContext& c);
Canvas PaintInterior(PaintContext& c);
Canvas PaintHill(PaintContext& c);
Canvas PaintFestivalSky(PaintContext& c);
Canvas PaintShelter(PaintContext& c);
Canvas PaintOverlay(PaintContext& c);
Canvas PaintSilhouettes(PaintContext& c);
Canvas PaintGear(PaintContext& c);
Canvas PaintDiary(PaintContext& c);
Canvas PaintUmbrella(PaintContext& c);
Canvas PaintWindowFrame(PaintContext& c);

Canvas PaintFigure(PaintContext& c);
Canvas PaintExpression(PaintContext& c);

Canvas PaintSystemSheet(PaintContext& c);
Canvas PaintTitleSheet(PaintContext& c);
Canvas PaintPageScreen(PaintContext& c);
Canvas PaintThumbSheet(PaintContext& c);
Canvas PaintThumb(PaintContext& c);
Canvas PaintBacklogFaces(PaintContext& c);
Canvas PaintSelectMap(PaintContext& c);
Canvas PaintSelectButton(PaintContext& c);
Canvas PaintTurnBanner(PaintContext& c);
Canvas PaintBrand(PaintContext& c);
Canvas PaintManualPage(PaintContext& c);
Canvas PaintManualParts(PaintContext& c);
Canvas PaintEnding(PaintContext& c);

// Shared by the painters: skies by time of day, and the "button" look of
// the menus (a rounded plate with a label, normal or lit).
enum class TimeOfDay { kDay, kDusk, kNight };
TimeOfDay ParseTime(const Item& item, const std::string& fallback = "day");
void PaintSky(Canvas& canvas, TimeOfDay time, int horizon, uint32_t seed);
void PaintStars(Canvas& canvas, int bottom, uint32_t seed, int count);
void PaintButtonPlate(Canvas& canvas, Glyphs& glyphs, float left, float top, float right, float bottom,
                      const std::string& label, bool lit, int text_height);

}  // namespace nesu::mkdemo
