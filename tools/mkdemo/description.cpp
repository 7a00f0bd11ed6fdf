/*
 * Turns the text of a description file into Items and hands their values out as typed results.
 * ReadDescriptions opens an Item per header line and feeds the indented lines to Add, which keeps
 * them in file order. The single-value getters go through Get, where the first match wins, and
 * convert its text; a bad value ends in Fail. Lookups also record their key in read_, even though
 * the methods are const, so Unread means something only once the consumer has made all its
 * lookups.
 */
#include "tools/mkdemo/description.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace nesu::mkdemo {

namespace {

// Strips '\r' as well as blanks, because std::getline leaves it at the end of a line from a CRLF
// file. Text of blanks alone gives an empty string.
std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
    return s.substr(a, b - a);
}

[[noreturn]] void FailAt(const std::string& file, int line, const std::string& message) {
    throw std::runtime_error(file + ":" + std::to_string(line) + ": " + message);
}

// Writes *out only on success. The whole text has to be used up: "12px" stops after 2 of 4
// characters and is refused.
bool ParseInt(const std::string& text, int* out) {
    if (text.empty()) return false;
    size_t used = 0;
    try {
        const long v = std::stol(text, &used, 10);
        if (used != text.size()) return false;
        *out = static_cast<int>(v);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

std::vector<std::string> SplitWords(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Yields one part more than there are separators, so empty parts survive: "a, b," gives "a", "b"
// and "". Empty text gives one empty part, where SplitWords gives none.
std::vector<std::string> SplitList(const std::string& text, char separator) {
    std::vector<std::string> out;
    std::string part;
    for (char c : text) {
        if (c == separator) {
            out.push_back(Trim(part));
            part.clear();
        } else {
            part += c;
        }
    }
    out.push_back(Trim(part));
    return out;
}

// The prefix is optional. "#FF8000/0.5" splits into FF8000 and opacity 0.5; with no slash, or
// nothing after it, the opacity stays 1.
std::optional<Color> ParseColor(const std::string& text) {
    std::string hex = text, opacity;
    const size_t slash = text.find('/');
    if (slash != std::string::npos) {
        hex = text.substr(0, slash);
        opacity = text.substr(slash + 1);
    }
    if (hex.rfind("0x", 0) == 0 || hex.rfind("0X", 0) == 0)
        hex = hex.substr(2);
    else if (!hex.empty() && hex[0] == '#')
        hex = hex.substr(1);
    // Exactly six hex digits pass, which is why the stoul below needs no try.
    if (hex.size() != 6 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return std::nullopt;
    float a = 1.0f;
    if (!opacity.empty()) {
        try {
            size_t used = 0;
            a = std::stof(opacity, &used);
            if (used != opacity.size() || a < 0 || a > 1) return std::nullopt;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    return Rgb(static_cast<uint32_t>(std::stoul(hex, nullptr, 16)), a);
}

void Item::Add(std::string key, std::string value, int at_line) {
    entries_.push_back(Entry{std::move(key), std::move(value), at_line});
}

// Marks the key as read even when it is absent or only tested for. That does no harm to Unread,
// which walks the entries that were given.
bool Item::Has(const std::string& key) const {
    read_.insert(key);
    for (const Entry& e : entries_)
        if (e.key == key) return true;
    return false;
}

std::string Item::Get(const std::string& key) const {
    read_.insert(key);
    for (const Entry& e : entries_)
        if (e.key == key) return e.value;
    Fail("'" + key + "' is missing");
}

std::string Item::Get(const std::string& key, const std::string& fallback) const {
    return Has(key) ? Get(key) : fallback;
}

std::vector<std::string> Item::GetAll(const std::string& key) const {
    read_.insert(key);
    std::vector<std::string> out;
    for (const Entry& e : entries_)
        if (e.key == key) out.push_back(e.value);
    return out;
}

int Item::GetInt(const std::string& key) const {
    int v = 0;
    if (!ParseInt(Get(key), &v)) Fail("'" + key + "' is not a whole number");
    return v;
}

int Item::GetInt(const std::string& key, int fallback) const { return Has(key) ? GetInt(key) : fallback; }

float Item::GetFloat(const std::string& key, float fallback) const {
    if (!Has(key)) return fallback;
    try {
        size_t used = 0;
        const std::string v = Get(key);
        const float f = std::stof(v, &used);
        if (used == v.size()) return f;
    } catch (const std::exception&) {
    }
    // Raised outside the try, since the catch would swallow it there. A stof exception and a
    // partly used value such as "1.5x" both end up here; the fallback serves an absent key only.
    Fail("'" + key + "' is not a number");
}

Color Item::GetColor(const std::string& key) const {
    const auto c = ParseColor(Get(key));
    if (!c) Fail("'" + key + "' is not a colour (0xRRGGBB[/opacity])");
    return *c;
}

Color Item::GetColor(const std::string& key, uint32_t fallback) const {
    return Has(key) ? GetColor(key) : Rgb(fallback);
}

// "640x480" splits at the first lowercase x into 640 and 480. "640x480x2" fails because ParseInt
// refuses "480x2"; both sides must lie in 1..4096.
std::pair<int, int> Item::GetSize(const std::string& key) const {
    const std::string v = Get(key);
    const size_t x = v.find('x');
    int w = 0, h = 0;
    if (x == std::string::npos || !ParseInt(v.substr(0, x), &w) || !ParseInt(v.substr(x + 1), &h) || w < 1 ||
        h < 1 || w > 4096 || h > 4096)
        Fail("'" + key + "' is not a size WxH");
    return {w, h};
}

std::vector<std::string> Item::GetWords(const std::string& key) const { return SplitWords(Get(key)); }

std::vector<std::string> Item::Unread() const {
    std::vector<std::string> out;
    for (const Entry& e : entries_)
        if (!read_.count(e.key)) out.push_back(e.key);
    return out;
}

// Reports the line of the item's header, so messages about a value need to name the key
// themselves.
void Item::Fail(const std::string& message) const { FailAt(file, line, type + " " + name + ": " + message); }

std::vector<Item> ReadDescriptions(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error(path + ": cannot be read");
    std::vector<Item> items;
    std::set<std::string> names;
    std::string raw;
    int line = 0;
    while (std::getline(in, raw)) {
        ++line;
        const std::string text = Trim(raw);
        if (text.empty() || text[0] == '#') continue;
        // Taken from raw, because Trim has already removed the indentation from text.
        const bool indented = raw[0] == ' ' || raw[0] == '\t';
        const size_t space = text.find_first_of(" \t");
        const std::string key = text.substr(0, space);
        // A key alone on its line gets an empty value; blanks inside a value are kept.
        const std::string value = space == std::string::npos ? std::string() : Trim(text.substr(space));
        if (!indented) {
            if ((key != "picture" && key != "sound") || value.empty() || value.find(' ') != std::string::npos)
                FailAt(path, line, "expected 'picture NAME' or 'sound NAME'");
            // Pictures and sounds share this one set, so a sound can't reuse a picture's name.
            if (!names.insert(value).second) FailAt(path, line, value + " is described twice");
            Item item;
            item.type = key;
            item.name = value;
            item.file = path;
            item.line = line;
            items.push_back(std::move(item));
        } else {
            // The key belongs to the latest header; blank and comment lines in between don't end
            // the block.
            if (items.empty()) FailAt(path, line, "a key before the first item");
            items.back().Add(key, value, line);
        }
    }
    return items;
}

}  // namespace nesu::mkdemo
