// What the playthroughs share: their scripts (text files beside the tests),
// and the readers of what a run leaves behind as a player would notice it:
// the mixed sound, save.dat read with plain SQLite, the demo's own pictures
// to compare the screen with, and regions of screenshots.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "dxdraw/image/jpeg_decoder.h"
#include "dxdraw/image/png_decoder.h"
#include "dxdraw/image/tiff_decoder.h"
#include "lib/archive/archive.h"
#include "lib/combase/com_ptr.h"
#include "lib/text.h"
#include "tests/main/program_run.h"

namespace nesu::test {

// ---- scripts -------------------------------------------------------------

// The text of a playthrough script of tests/play (several are joined: each
// one's relative moments count on from the one before).
inline std::string PlayScript(const std::string& name) {
    const fs::path path = fs::path(NESU_PLAY_SOURCE_DIR) / name;
    std::string text = ReadText(path);
    EXPECT_FALSE(text.empty()) << "no script " << path;
    if (!text.empty() && text.back() != '\n') text += '\n';
    return text;
}
inline std::string PlayScript(std::initializer_list<std::string> names) {
    std::string text;
    for (const std::string& n : names) text += PlayScript(n);
    return text;
}

// The frame at which the run reached a mark (the first of that name).
inline uint64_t MarkFrame(const ProgramResult& r, const std::string& mark) {
    for (const auto& m : r.marks)
        if (m.first == mark) return m.second;
    ADD_FAILURE() << "the run never reached the mark " << mark;
    return 0;
}

// ---- regions of the screen -------------------------------------------------

struct Area {
    int left, top, right, bottom;  // right and bottom not included
};
inline constexpr Area kWholeScreen{0, 0, 800, 600};
// The picture above the message window.
inline constexpr Area kScene{0, 0, 800, 400};
// The message window's text, left of its buttons.
inline constexpr Area kMessageText{0, 400, 740, 600};
// The message window's five buttons (ログ, スキップ, オート, セーブ, ロード),
// one under the other, and the page cursor below them.
inline Area WindowButton(int index) { return {752, 440 + 24 * index, 800, 464 + 24 * index}; }
inline constexpr Area kPageCursor{752, 560, 776, 584};

inline int Channel(uint32_t rgb, int shift) { return static_cast<int>(rgb >> shift & 0xFF); }

// How many pixels of the area differ between two screenshots (every pixel
// when either is missing).
inline size_t Differing(const Picture& a, const Picture& b, Area area = kWholeScreen) {
    if (a.empty() || b.empty() || a.width != b.width || a.height != b.height)
        return static_cast<size_t>(area.right - area.left) * (area.bottom - area.top);
    size_t n = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) n += a.At(x, y) != b.At(x, y);
    return n;
}
inline bool Same(const Picture& a, const Picture& b, Area area = kWholeScreen) {
    return !a.empty() && Differing(a, b, area) == 0;
}
// Whether two screenshots show the same in the area, each channel within
// `tolerance` (a translucent layer redrawn in other pieces may come out a
// step off where the pieces meet).
inline bool Similar(const Picture& a, const Picture& b, Area area = kWholeScreen, int tolerance = 1) {
    if (a.empty() || b.empty() || a.width != b.width || a.height != b.height) return false;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            for (int shift : {16, 8, 0})
                if (std::abs(Channel(a.At(x, y), shift) - Channel(b.At(x, y), shift)) > tolerance) return false;
    return true;
}

// The two screenshots show the same page: the picture and the text (the
// buttons' column aside, whose skip button shows on pages read).
inline bool SamePage(const Picture& a, const Picture& b) {
    return Similar(a, b, kScene) && Similar(a, b, kMessageText);
}

// The smallest area that holds every pixel of `area` in which the two
// differ ({0, 0, 0, 0} when none does).
inline Area DifferenceBox(const Picture& a, const Picture& b, Area area = kWholeScreen) {
    Area box{a.width, a.height, 0, 0};
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (a.At(x, y) != b.At(x, y)) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
    if (box.right == 0) box = {0, 0, 0, 0};
    return box;
}
// The mean of the three channels over the area (0..255).
inline double Brightness(const Picture& p, Area area = kWholeScreen) {
    if (p.empty()) return -1;
    double sum = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) {
            const uint32_t c = p.At(x, y);
            sum += Channel(c, 16) + Channel(c, 8) + Channel(c, 0);
        }
    return sum / 3 / (static_cast<double>(area.right - area.left) * (area.bottom - area.top));
}

// ---- the demo's pictures ---------------------------------------------------

// A picture of the demo data: 0xAARRGGBB with alpha as an opacity (255
// opaque), rows top-down.
struct DataPicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    bool empty() const { return pixels.empty(); }
};

// A member ("K000100.png", "ed01.jpg", "thumb/BGA.tif") of one of the demo's archives,
// decoded.
inline DataPicture LoadDataPicture(const std::string& archive, const std::string& member) {
    DataPicture out;
    ComPtr<IArchive> saf(OpenSafArchive(Utf8ToUtf16((fs::path(kDemoDataPath) / archive).string())));
    if (!saf) {
        ADD_FAILURE() << "no archive " << archive;
        return out;
    }
    uint32_t size = 0;
    void* bytes = ReadArchiveMember(saf.get(), Utf8ToUtf16(member), nullptr, &size);
    if (!bytes) {
        ADD_FAILURE() << "no member " << member << " in " << archive;
        return out;
    }
    const std::string extension = member.size() > 4 ? member.substr(member.size() - 4) : "";
    DxDraw::PackedDib dib;
    if (extension == ".jpg") dib = DxDraw::LoadJpeg(bytes, size);
    else if (extension == ".png") dib = DxDraw::LoadPng(bytes, size);
    else if (extension == ".tif") dib = DxDraw::LoadTiffToDib(bytes, size);
    else if (extension == ".bmp" && size > 14 + 40) {
        // The bitmap follows the file header as it is.
        auto* copy = static_cast<uint8_t*>(std::malloc(size - 14));
        std::memcpy(copy, static_cast<const uint8_t*>(bytes) + 14, size - 14);
        dib = DxDraw::PackedDib(copy, size - 14);
    }
    std::free(bytes);
    const DxDraw::BITMAPINFOHEADER h = dib.header();
    if (!dib || (h.biBitCount != 24 && h.biBitCount != 32) || h.biCompression != 0) {
        ADD_FAILURE() << member << " does not decode to 24 or 32 bits";
        return out;
    }
    out.width = h.biWidth;
    out.height = std::abs(h.biHeight);
    const size_t row_bytes = DxDraw::DibRowBytes(h.biBitCount, static_cast<uint32_t>(h.biWidth));
    const uint8_t* bits = dib.data() + h.biSize;
    // A BMP's fourth byte is not an opacity.
    const int step = h.biBitCount / 8;
    const bool has_alpha = step == 4 && extension != ".bmp";
    out.pixels.resize(static_cast<size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y) {
        const int stored = h.biHeight > 0 ? out.height - 1 - y : y;
        const uint8_t* row = bits + row_bytes * static_cast<size_t>(stored);
        for (int x = 0; x < out.width; ++x) {
            const uint8_t* p = row + static_cast<size_t>(x) * step;
            const uint32_t alpha = has_alpha ? p[3] : 0xFF;
            out.pixels[static_cast<size_t>(y) * out.width + x] = alpha << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
        }
    }
    return out;
}

// How many pixels of the screenshot's area differ, by more than `tolerance`
// in a channel, from the picture's pixels, the picture's point (px, py)
// lying at the area's top left corner.
inline size_t DifferingFromPicture(const Picture& shot, Area area, const DataPicture& pic, int px, int py,
                                   int tolerance = 0) {
    if (shot.empty() || pic.empty()) return static_cast<size_t>(area.right - area.left) * (area.bottom - area.top);
    size_t n = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) {
            const uint32_t a = shot.At(x, y), b = pic.At(px + x - area.left, py + y - area.top);
            for (int shift : {16, 8, 0})
                if (std::abs(Channel(a, shift) - Channel(b, shift)) > tolerance) {
                    ++n;
                    break;
                }
        }
    return n;
}

// A character as the game composes her: the body, and the face over it.
// Only the pixels that are wholly one picture's are kept (opaque); the
// rest, edges blended with what lies below, are left out (transparent).
inline DataPicture Figure(const DataPicture& body, const DataPicture& face) {
    DataPicture out = body;
    for (size_t i = 0; i < out.pixels.size(); ++i) {
        const uint32_t f = face.pixels[i], b = body.pixels[i];
        out.pixels[i] = (f >> 24) == 0xFF ? f : (f >> 24) == 0 && (b >> 24) == 0xFF ? b : 0;
    }
    return out;
}
// The smallest area of the picture, placed at (x, y), that holds every pixel
// that is not wholly transparent.
inline Area VisibleBox(const DataPicture& pic, int x, int y) {
    Area box{pic.width, pic.height, 0, 0};
    for (int py = 0; py < pic.height; ++py)
        for (int px = 0; px < pic.width; ++px)
            if (pic.At(px, py) >> 24) {
                box.left = std::min(box.left, px);
                box.top = std::min(box.top, py);
                box.right = std::max(box.right, px + 1);
                box.bottom = std::max(box.bottom, py + 1);
            }
    return {box.left + x, box.top + y, box.right + x, box.bottom + y};
}
inline bool Inside(Area inner, Area outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right && inner.bottom <= outer.bottom;
}
inline std::ostream& operator<<(std::ostream& out, Area a) {
    return out << "(" << a.left << ", " << a.top << ")-(" << a.right << ", " << a.bottom << ")";
}

// Of the picture's opaque pixels inside `area` of the screen once the
// picture stands at (x, y), the share that the screenshot shows unchanged.
inline double ShareShown(const Picture& shot, const DataPicture& pic, int x, int y, Area area) {
    size_t opaque = 0, shown = 0;
    for (int py = 0; py < pic.height; ++py)
        for (int px = 0; px < pic.width; ++px) {
            const uint32_t c = pic.At(px, py);
            const int sx = x + px, sy = y + py;
            if ((c >> 24) != 0xFF || sx < area.left || sx >= area.right || sy < area.top || sy >= area.bottom) continue;
            ++opaque;
            shown += shot.At(sx, sy) == (c & 0xFFFFFF);
        }
    return opaque ? static_cast<double>(shown) / static_cast<double>(opaque) : 0;
}

// ---- the mixed sound -----------------------------------------------------

// The headless backend's mixed output (NESU_AUDIO_WAV): 16-bit stereo.
struct MixedSound {
    int rate = 0;
    std::vector<int16_t> samples;  // left, right, left, ...

    // The sample frame at which a frame of the run begins (the clock runs
    // 16667 microseconds a frame).
    size_t At(uint64_t frame) const { return static_cast<size_t>(frame * 16667u * static_cast<uint64_t>(rate) / 1000000u); }
    // The loudest sample over frames [from, to) of the run.
    int Peak(uint64_t from, uint64_t to) const {
        int peak = 0;
        const size_t end = std::min(At(to) * 2, samples.size());
        for (size_t i = At(from) * 2; i < end; ++i) peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
        return peak;
    }
    // The root mean square over frames [from, to).
    double Level(uint64_t from, uint64_t to) const {
        const size_t begin = At(from) * 2, end = std::min(At(to) * 2, samples.size());
        if (end <= begin) return 0;
        double sum = 0;
        for (size_t i = begin; i < end; ++i) sum += static_cast<double>(samples[i]) * samples[i];
        return std::sqrt(sum / static_cast<double>(end - begin));
    }
    // The last frame of [from, to) in which something sounds (from - 1 when
    // none does).
    uint64_t LastSounding(uint64_t from, uint64_t to) const {
        for (uint64_t f = to; f > from; --f)
            if (Peak(f - 1, f) > 0) return f - 1;
        return from - 1;
    }
    // The number of frames the sound lasts.
    uint64_t frames() const { return rate ? samples.size() / 2 * 1000000u / 16667u / static_cast<uint64_t>(rate) : 0; }
};

inline MixedSound ReadMixedSound(const fs::path& path) {
    MixedSound s;
    const std::string wav = ReadText(path);
    if (wav.size() < 44 || wav.compare(0, 4, "RIFF") != 0 || wav.compare(8, 4, "WAVE") != 0) {
        ADD_FAILURE() << "no WAV file " << path;
        return s;
    }
    auto u32 = [&](size_t at) {
        return static_cast<uint32_t>(static_cast<uint8_t>(wav[at]) | static_cast<uint8_t>(wav[at + 1]) << 8 |
                                     static_cast<uint8_t>(wav[at + 2]) << 16 |
                                     static_cast<uint32_t>(static_cast<uint8_t>(wav[at + 3])) << 24);
    };
    s.rate = static_cast<int>(u32(24));
    s.samples.resize((wav.size() - 44) / 2);
    std::memcpy(s.samples.data(), wav.data() + 44, s.samples.size() * 2);
    return s;
}

// ---- save.dat --------------------------------------------------------------

struct SlotRow {
    int number = 0;
    std::string header;     // SAVEDATA2
    std::string valueData;  // the saved variables
    bool backlogNull = false;
};

struct SaveData {
    bool opened = false;
    std::vector<std::string> globalNames;  // in id order
    std::string common;                    // COMMONDATA
    std::vector<std::string> scenes;       // the SCENE row's names (CP932 as stored)
    std::vector<std::string> albums;       // the ALBUM row's names
    std::vector<SlotRow> slots;            // by number

    std::vector<int> Numbers() const {
        std::vector<int> n;
        for (const SlotRow& s : slots) n.push_back(s.number);
        return n;
    }
    const SlotRow* Slot(int number) const {
        for (const SlotRow& s : slots)
            if (s.number == number) return &s;
        return nullptr;
    }
    // COMMONDATA's fields.
    int LastSlot() const { return common.size() >= 4 ? static_cast<int>(Le32(common, 0)) : -2; }
    std::string HeroName(int which) const {  // 0 first ("#1"), 1 last ("#2"), as UTF-8
        if (common.size() < 260) return "";
        std::u16string name;
        for (size_t at = 4 + 128 * static_cast<size_t>(which); at < 4 + 128 * (static_cast<size_t>(which) + 1); at += 2) {
            const char16_t c = static_cast<char16_t>(static_cast<uint8_t>(common[at]) | static_cast<uint8_t>(common[at + 1]) << 8);
            if (!c) break;
            name += c;
        }
        return Utf16ToUtf8(name);
    }
    bool ReadFlag(int page) const {
        return common.size() == 2308 && (static_cast<uint8_t>(common[260 + page / 8]) & (0x80 >> (page % 8))) != 0;
    }
    std::vector<int> ReadPages() const {
        std::vector<int> pages;
        for (int n = 0; n < 16384; ++n)
            if (ReadFlag(n)) pages.push_back(n);
        return pages;
    }

    static uint32_t Le32(const std::string& bytes, size_t at) {
        return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8 |
                                     static_cast<uint8_t>(bytes[at + 2]) << 16 |
                                     static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24);
    }
};

// The NUL-separated names of a SCENE or ALBUM value.
inline std::vector<std::string> NameList(const std::string& bytes) {
    std::vector<std::string> names;
    size_t at = 0;
    while (at < bytes.size() && bytes[at] != '\0') {
        const size_t end = bytes.find('\0', at);
        names.push_back(bytes.substr(at, end - at));
        at = end == std::string::npos ? bytes.size() : end + 1;
    }
    return names;
}

inline SaveData ReadSaveData(const fs::path& path) {
    SaveData out;
    if (!fs::exists(path)) return out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return out;
    }
    auto blob = [](sqlite3_stmt* st, int column) {
        const void* p = sqlite3_column_blob(st, column);
        return p ? std::string(static_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(st, column)))
                 : std::string();
    };
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name, value_bin FROM global ORDER BY id;", -1, &st, nullptr) == SQLITE_OK) {
        out.opened = true;
        while (sqlite3_step(st) == SQLITE_ROW) {
            const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            out.globalNames.push_back(name);
            if (name == "COMMON") out.common = blob(st, 1);
            if (name == "SCENE") out.scenes = NameList(blob(st, 1));
            if (name == "ALBUM") out.albums = NameList(blob(st, 1));
        }
    }
    sqlite3_finalize(st);
    if (sqlite3_prepare_v2(db, "SELECT number, header, value_data, backlog IS NULL FROM entry ORDER BY number;", -1, &st,
                           nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            out.slots.push_back({sqlite3_column_int(st, 0), blob(st, 1), blob(st, 2), sqlite3_column_int(st, 3) != 0});
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// The fields of a slot header (SAVEDATA2) that a player meets: the comment
// (CP932 as stored, up to its NUL), the time, the page, the thumbnail's
// size and the five page-state records ("kind name").
struct SlotHeader {
    std::string comment;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int page = -1;
    int thumbWidth = 0, thumbHeight = 0, thumbBits = 0;
    std::vector<std::string> pageState;
};
inline SlotHeader ReadSlotHeader(const std::string& h) {
    SlotHeader out;
    if (h.size() != 65796) return out;
    auto cstr = [&](size_t at, size_t n) { return std::string(h.c_str() + at, strnlen(h.c_str() + at, n)); };
    auto u16 = [&](size_t at) { return static_cast<int>(static_cast<uint8_t>(h[at]) | static_cast<uint8_t>(h[at + 1]) << 8); };
    out.comment = cstr(4, 36);
    out.year = u16(40);
    out.month = u16(42);
    out.day = u16(46);
    out.hour = u16(48);
    out.minute = u16(50);
    out.second = u16(52);
    out.page = static_cast<int>(SaveData::Le32(h, 56));
    out.thumbWidth = static_cast<int>(SaveData::Le32(h, 64));
    out.thumbHeight = static_cast<int>(SaveData::Le32(h, 68));
    out.thumbBits = u16(74);
    for (size_t at = 65636; at < 65796; at += 32)
        out.pageState.push_back(std::to_string(static_cast<uint8_t>(h[at])) + (h[at] ? " " + cstr(at + 1, 31) : ""));
    return out;
}

// The variables of a slot's value_data: "NAME=value" in stored order.
inline std::vector<std::string> SlotVariables(const std::string& bytes) {
    std::vector<std::string> vars;
    size_t at = 0;
    while (at < bytes.size() && bytes[at] != '\0') {
        const size_t end = bytes.find('\0', at);
        if (end == std::string::npos || end + 5 > bytes.size()) break;
        vars.push_back(bytes.substr(at, end - at) + "=" + std::to_string(static_cast<int32_t>(SaveData::Le32(bytes, end + 1))));
        at = end + 5;
    }
    return vars;
}

// The UTF-8 text as CP932 bytes (how save.dat stores names and comments).
inline std::string Cp932(const std::string& utf8) { return Utf16ToCp932(Utf8ToUtf16(utf8)); }

}  // namespace nesu::test
