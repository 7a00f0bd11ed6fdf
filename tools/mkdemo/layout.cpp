/*
 * Reads config.xml into a Layout of plain values. Child, Attr and Numbers throw on a missing or
 * malformed piece, so ReadLayout and ReadScreen can run straight through without checks of their
 * own. Elements that may repeat are walked in document order, and apart from pages an empty list
 * of them is accepted.
 */
#include "tools/mkdemo/layout.h"

#include <cstdio>
#include <memory>
#include <stdexcept>

#include "lib/text.h"
#include "lib/xml/node.h"

namespace nesu::mkdemo {

namespace {

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error("config.xml: " + what); }

// The node belongs to the tree that ReadLayout holds in root, so it must not be kept beyond that
// call.
XML::Node* Child(const XML::Node* parent, const char16_t* name) {
    XML::Node* n = parent->FindChild(name);
    if (!n) Fail("<" + Utf16ToUtf8(parent->name) + "> has no <" + Utf16ToUtf8(name) + ">");
    return n;
}

std::u16string Attr(const XML::Node* node, const char16_t* name) {
    const XML::Attribute* a = node->FindAttribute(name);
    if (!a) Fail("<" + Utf16ToUtf8(node->name) + "> has no " + Utf16ToUtf8(name));
    return a->second;
}

// Demands exactly count numbers and nothing after them. For "120,45" and count 2, stoi uses 3
// characters, the comma is skipped, and 45 ends at position 6, the text's length. "120", "120,"
// and "120,45,7" all fail; a blank after a comma passes because stoi skips it.
std::vector<int> Numbers(const XML::Node* node, const char16_t* name, size_t count) {
    const std::string text = Utf16ToUtf8(Attr(node, name));
    std::vector<int> out;
    size_t at = 0;
    while (out.size() < count) {
        size_t used = 0;
        try {
            out.push_back(std::stoi(text.substr(at), &used));
        } catch (const std::exception&) {
            break;
        }
        at += used;
        if (out.size() < count) {
            if (at >= text.size() || text[at] != ',') break;
            ++at;
        }
    }
    if (out.size() != count || at != text.size())
        Fail("<" + Utf16ToUtf8(node->name) + " " + Utf16ToUtf8(name) + "> should be " + std::to_string(count) +
             " numbers separated by commas");
    return out;
}

// The eight numbers fill ButtonGeometry in the order its members are declared, so reordering those
// would silently swap values.
ButtonGeometry Button(const XML::Node* screen, const char16_t* name) {
    const std::vector<int> v = Numbers(screen, name, 8);
    return ButtonGeometry{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]};
}

PageScreenLayout ReadScreen(const XML::Node* root, const char16_t* name) {
    const XML::Node* screen = Child(root, name);
    PageScreenLayout s;
    s.width = Numbers(screen, u"width", 1)[0];
    s.height = Numbers(screen, u"height", 1)[0];
    // The two numbers of thumbsize aren't used as a width and height: the first becomes hover_x,
    // the second pitch.
    const std::vector<int> cell = Numbers(screen, u"thumbsize", 2);
    s.hover_x = cell[0];
    s.pitch = cell[1];
    s.exit = Button(screen, u"exit");
    s.prev = Button(screen, u"prev");
    s.next = Button(screen, u"next");
    for (const XML::Node* page : screen->FindChildren(u"page")) {
        std::vector<ScreenItem> items;
        for (const XML::Node* cg : page->FindChildren(u"cg")) {
            const std::vector<int> pos = Numbers(cg, u"pos", 2);
            items.push_back(ScreenItem{pos[0], pos[1], Utf16ToUtf8(Attr(cg, u"flag")), Utf16ToUtf8(cg->GetText())});
        }
        // A page without items is kept, so that page indices still match the document.
        s.pages.push_back(std::move(items));
    }
    if (s.pages.empty()) Fail("<" + Utf16ToUtf8(name) + "> has no <page>");
    return s;
}

// Only the first letter of a name counts, in upper case; an empty name is stored as '\0'. Repeated
// letters stay as separate entries.
std::vector<std::pair<char16_t, int>> Positions(const XML::Node* table) {
    std::vector<std::pair<char16_t, int>> out;
    for (const XML::Node* pos : table->FindChildren(u"pos")) {
        const std::u16string letter = Attr(pos, u"name");
        out.emplace_back(letter.empty() ? u'\0' : ToUpperAscii(letter[0]), Numbers(pos, u"x", 1)[0]);
    }
    return out;
}

}  // namespace

int PageScreenLayout::Total() const {
    int n = 0;
    for (const auto& p : pages) n += static_cast<int>(p.size());
    return n;
}

// Counts from zero across pages. With 12 items on page 0, item 3 of page 1 is 12 + 3 = 15. page
// must not exceed the number of pages, since the loop indexes them unchecked.
int PageScreenLayout::RunningNumber(int page, int item) const {
    int n = 0;
    for (int p = 0; p < page; ++p) n += static_cast<int>(pages[p].size());
    return n + item;
}

// Returns a reference into this Layout, which has to outlive its use.
const PageScreenLayout& Layout::Screen(const std::string& name) const {
    if (name == "cgalbum") return album;
    if (name == "sceneplay") return scenes;
    throw std::runtime_error("no page screen '" + name + "' (cgalbum or sceneplay)");
}

Layout ReadLayout(const std::vector<uint8_t>& cp932_xml) {
    std::unique_ptr<XML::Node> root(
        XML::Parse(cp932_xml.data(), static_cast<uint32_t>(cp932_xml.size()), XML::kTrimText));
    if (!root) Fail("does not parse");
    Layout layout;
    const XML::Node* system = Child(root.get(), u"system");
    const XML::Node* name = Child(system, u"name");
    layout.first_name = Utf16ToUtf8(Attr(name, u"first"));
    layout.last_name = Utf16ToUtf8(Attr(name, u"last"));
    const std::vector<int> menu = Numbers(Child(system, u"title"), u"menu", 2);
    layout.menu_x = menu[0];
    layout.menu_y = menu[1];
    layout.credit = Numbers(Child(system, u"ending"), u"credit", 1)[0];
    for (const XML::Node* bgm : system->FindChildren(u"bgm")) {
        // Other modes are ignored. If a mode repeats the last one wins, and if it is absent the
        // name keeps its default without an error.
        const std::u16string mode = Attr(bgm, u"mode");
        if (mode == u"title") layout.title_music = Utf16ToUtf8(Attr(bgm, u"name"));
        if (mode == u"cgmode") layout.album_music = Utf16ToUtf8(Attr(bgm, u"name"));
    }
    layout.chr = Positions(Child(system, u"chr"));
    layout.chl = Positions(Child(system, u"chl"));
    for (const XML::Node* face : Child(system, u"backlog")->FindChildren(u"face")) {
        // Reduced to one upper-case letter just as in Positions, so both tables can be searched
        // with the same letter.
        const std::u16string chr = Attr(face, u"chr");
        layout.faces.emplace_back(chr.empty() ? u'\0' : ToUpperAscii(chr[0]), Numbers(face, u"number", 1)[0]);
    }
    layout.album = ReadScreen(root.get(), u"cgalbum");
    layout.scenes = ReadScreen(root.get(), u"sceneplay");
    return layout;
}

}  // namespace nesu::mkdemo
