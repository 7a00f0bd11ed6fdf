// Writes the seed corpus of the save.dat fuzz target in its record format
// (fuzz/script/save_dat_fuzz.cpp): the rows of a played game (COMMON with
// hero names and read flags, scene and album lists, saved slots with their
// page-state records and variables, quick saves), and the damage the game
// must take: a header of the wrong length, NULL and empty cells, a variable
// blob cut short, a missing row or table.
//   save_fuzz_seeds <fuzz/corpus folder>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/seed_writer.h"
#include "lib/text.h"
#include "script/records/save_records.h"

namespace {

using namespace nesu;
using Bytes = std::vector<uint8_t>;

nesu::fuzz::SeedWriter g_seeds;

void Record(Bytes& seed, uint8_t tag, const Bytes& body) {
    seed.push_back(tag);
    seed.push_back(static_cast<uint8_t>(body.size()));
    seed.push_back(static_cast<uint8_t>(body.size() >> 8));
    seed.insert(seed.end(), body.begin(), body.end());
}

void Save(const std::string& name, const Bytes& seed) { g_seeds.Save("fuzz_save_dat", name, seed); }

template <class T>
Bytes Of(const T& value) {
    const auto* p = reinterpret_cast<const uint8_t*>(&value);
    return Bytes(p, p + sizeof value);
}

Bytes Common() {
    COMMONDATA c{};
    c.lastSlot = 1;
    const std::u16string first = u"太郎", last = u"山田";
    std::memcpy(c.firstName, first.data(), first.size() * 2);
    std::memcpy(c.lastName, last.data(), last.size() * 2);
    c.readFlags[0] = 0xF0;
    c.readFlags[2047] = 0x01;  // the prologue seen
    return Of(c);
}

Bytes Names(std::initializer_list<const char*> names) {
    Bytes b;
    for (const char* n : names) b.insert(b.end(), n, n + std::strlen(n) + 1);
    b.push_back(0);
    return b;
}

Bytes Variables(std::initializer_list<std::pair<const char*, int32_t>> vars) {
    Bytes b;
    for (const auto& [name, value] : vars) {
        b.insert(b.end(), name, name + std::strlen(name) + 1);
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
    }
    b.push_back(0);
    return b;
}

// A slot record of the right length: number, flags 0, the first 100 bytes
// of the header and the five page-state records.
Bytes Slot(uint8_t number, const char* comment_utf8, int32_t page, const PAGESTATE (&states)[PAGE_RECORD_COUNT]) {
    SAVEDATA2 h{};
    const std::string comment = Utf16ToCp932(Utf8ToUtf16(comment_utf8));
    std::memcpy(h.comment, comment.data(), std::min(comment.size(), sizeof h.comment - 1));
    h.time = {2009, 4, 3, 1, 12, 34, 56, 789};
    h.page = page;
    h.thumbnailHeader.biSize = 40;
    h.thumbnailHeader.biWidth = SAVEDATA2::kThumbnailWidth;
    h.thumbnailHeader.biHeight = SAVEDATA2::kThumbnailHeight;
    h.thumbnailHeader.biPlanes = 1;
    h.thumbnailHeader.biBitCount = 32;
    const auto* p = reinterpret_cast<const uint8_t*>(&h);
    Bytes b{number, 0};
    b.insert(b.end(), p, p + 100);
    const auto* s = reinterpret_cast<const uint8_t*>(states);
    b.insert(b.end(), s, s + sizeof states);
    return b;
}

PAGESTATE State(uint8_t kind, const char* name) {
    PAGESTATE s{};
    s.kind = kind;
    std::strncpy(s.name, name, sizeof s.name - 1);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (!g_seeds.Start(argc, argv)) return 2;
    const PAGESTATE played[PAGE_RECORD_COUNT] = {State(2, "EVA0100"), State(1, "A0101"), State(1, "BGM01"),
                                                State(2, "SE01"), State(1, "SE02")};
    const PAGESTATE black[PAGE_RECORD_COUNT] = {};

    Bytes game;
    Record(game, 0, Common());
    Record(game, 1, Names({"SC01", "SC02"}));
    Record(game, 2, Names({"EVA", "EVB", "CGC"}));
    Record(game, 3, Slot(1, "セーブ一", 5, played));
    Record(game, 4, Variables({{"A", 1}, {"FLAG", -7}, {"REPR", 1}}));
    Record(game, 3, Slot(2, "", 12, black));
    Record(game, 4, Variables({}));
    Save("played_game", game);

    Bytes quick;
    Record(quick, 0, Common());
    Record(quick, 3, Slot(0x80, "", 3, played));  // 91
    Record(quick, 4, Variables({{"B", 2}}));
    Record(quick, 3, Slot(0x81, "", 2, black));  // 92
    Record(quick, 4, Variables({{"B", 1}}));
    Save("quick_saves", quick);

    // A header cut short, a variable blob cut inside its value, empty lists,
    // and a slot without value_data.
    Bytes damaged;
    Record(damaged, 0, Bytes(100, 0));
    Record(damaged, 1, Bytes{0});
    Record(damaged, 2, Bytes{});
    Record(damaged, 3, Bytes{3, 1, 0, 0, 0, 0, 'x'});
    Record(damaged, 3, Slot(4, "壊れ", 9, played));
    Record(damaged, 4, Bytes{'C', 0, 1, 2});
    Record(damaged, 3, Slot(5, "", 1, played));
    Save("damaged_rows", damaged);

    // No COMMON row; no entry table.
    Bytes no_common;
    Record(no_common, 3, Slot(1, "a", 1, black));
    Record(no_common, 5, Bytes{2});
    Save("no_common_row", no_common);
    Bytes no_entry;
    Record(no_entry, 0, Common());
    Record(no_entry, 5, Bytes{1});
    Save("no_entry_table", no_entry);
    return 0;
}
