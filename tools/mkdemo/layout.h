// The parts of config.xml that the demo's pictures must agree with: the
// title menu's place, the page screens' buttons, items and thumbnail
// cells, the backlog faces. Read from the converted (Shift-JIS) file with
// the program's own XML reader, so the pictures follow what the game reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nesu::mkdemo {

struct ButtonGeometry {
    int x = 0, y = 0, w = 0, h = 0;  // on the screen
    int nx = 0, ny = 0;              // normal frame in the page picture
    int hx = 0, hy = 0;              // hover frame
};

struct ScreenItem {
    int x = 0, y = 0;
    std::string flag;  // UTF-8
    std::string text;  // UTF-8; the album's picture codes
};

struct PageScreenLayout {
    int width = 140, height = 105;  // one thumbnail
    int hover_x = 0, pitch = 0;     // the hover column's offset and the row pitch of the sheet
    ButtonGeometry exit, prev, next;
    std::vector<std::vector<ScreenItem>> pages;
    // Items of all pages together (the locked frame's row).
    int Total() const;
    // Running number of item i of page p.
    int RunningNumber(int page, int item) const;
};

struct Layout {
    std::string first_name, last_name;
    int menu_x = 0, menu_y = 0;
    int credit = 0;
    std::string title_music, album_music;
    std::vector<std::pair<char16_t, int>> chr, chl;
    std::vector<std::pair<char16_t, int>> faces;  // letter, frame number
    PageScreenLayout album, scenes;

    const PageScreenLayout& Screen(const std::string& name) const;  // "cgalbum" or "sceneplay"
};

// Throws std::runtime_error naming what is missing or unreadable.
Layout ReadLayout(const std::vector<uint8_t>& cp932_xml);

}  // namespace nesu::mkdemo
