// The description files of demo/ (pictures.txt, sounds.txt): one block per
// item, a header line "picture NAME" or "sound NAME" and indented lines of
// "key value" under it. '#' starts a comment line; values run to the line's
// end. A key may repeat (lists such as text lines keep their order).
//
// Each painter reads the keys it knows; a key that nobody read is reported
// as an error, so a misspelt key never goes unnoticed.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tools/mkdemo/canvas.h"

namespace nesu::mkdemo {

class Item {
public:
    std::string type;  // "picture" or "sound"
    std::string name;  // the member without extension: "title/title", "bgm/M_TOWN"
    std::string file;  // where it was described, for messages
    int line = 0;

    void Add(std::string key, std::string value, int at_line);

    bool Has(const std::string& key) const;
    // The value of a key that must be there (throws with file and line).
    std::string Get(const std::string& key) const;
    std::string Get(const std::string& key, const std::string& fallback) const;
    std::vector<std::string> GetAll(const std::string& key) const;
    int GetInt(const std::string& key) const;
    int GetInt(const std::string& key, int fallback) const;
    float GetFloat(const std::string& key, float fallback) const;
    Color GetColor(const std::string& key) const;
    Color GetColor(const std::string& key, uint32_t fallback) const;
    // "WxH".
    std::pair<int, int> GetSize(const std::string& key) const;
    // Words separated by blanks.
    std::vector<std::string> GetWords(const std::string& key) const;

    // Keys that were given but never read.
    std::vector<std::string> Unread() const;

    // A std::runtime_error naming the item's file and line.
    [[noreturn]] void Fail(const std::string& message) const;

private:
    struct Entry {
        std::string key;
        std::string value;
        int line;
    };
    std::vector<Entry> entries_;
    mutable std::set<std::string> read_;
};

// Reads a description file; throws std::runtime_error with file and line
// on a malformed line or a name given twice.
std::vector<Item> ReadDescriptions(const std::string& path);

// Parses 0xRRGGBB or #RRGGBB, optionally followed by "/opacity" (0..1).
std::optional<Color> ParseColor(const std::string& text);
std::vector<std::string> SplitWords(const std::string& text);
std::vector<std::string> SplitList(const std::string& text, char separator);

}  // namespace nesu::mkdemo
