// The demo game's data as the program will read it: the archives built by
// tools/mkdemo into the build's data/ folder, opened and decoded with the
// program's own readers, and the scenario, iv.txt and config.xml checked
// against what the game layer needs of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "dxdraw/dxsurface/surface.h"
#include "lib/archive/archive.h"
#include "lib/combase/com_ptr.h"
#include "lib/exception.h"
#include "lib/text.h"
#include "lib/xml/node.h"
#include "script/config/backlog_faces.h"
#include "script/config/page_screen_layout.h"
#include "script/config/system_config.h"
#include "script/pictures/picture_composer.h"
#include "script/pictures/script_image.h"
#include "script/records/save_records.h"
#include "script/state/game_state.h"
#include "script/textscript/script_state.h"
#include "script/textscript/variables.h"
#include "sound/stream/ogg_stream_control.h"
#include "sound/stream/stream_reader.h"
#include "sound/wave_slots.h"

namespace nesu::test {
namespace {

using TextScript::CommandKind;
using TextScript::ScriptStateGroup;
using TextScript::ScriptStateNode;

// Owns one block that an archive reader hands over, and frees it with std::free. Copying is
// deleted because two owners would free the same block twice. The readers fill size through its
// address.
struct Bytes {
    void* data = nullptr;
    uint32_t size = 0;
    Bytes() = default;
    Bytes(const Bytes&) = delete;
    Bytes& operator=(const Bytes&) = delete;
    ~Bytes() { std::free(data); }
};

// Names and script text are UTF-16 while the tests compare and print UTF-8; U and S cross between
// the two. A size taken from a result of S therefore counts UTF-8 bytes, not characters.
std::u16string U(const std::string& s) { return Utf8ToUtf16(s); }
std::string S(std::u16string_view s) { return Utf16ToUtf8(s); }

// A picture found as the game finds it (LoadScriptImage): the first of
// .jpg, .tif, .png, .bmp that the archive holds, decoded by its reader.
struct Picture {
    std::string ext;  // empty: not in the archive
    // Null when the picture did not decode; Width and Height then give 0, so a size check fails
    // instead of crashing.
    SurfaceRef surface;
    int Width() const { return surface ? surface->GetWidth() : 0; }
    int Height() const { return surface ? surface->GetRowCount() : 0; }
};

// The loop only notes which extension comes first in the archive. LoadScriptImage gets the bare
// name and makes its own choice, so the tests can compare the noted extension with the one they
// expect.
Picture LoadPicture(IArchive* archive, const std::string& base) {
    Picture p;
    for (const char* ext : {"jpg", "tif", "png", "bmp"})
        if (archive->Exists(U(base + "." + ext))) {
            p.ext = ext;
            break;
        }
    // A decoding error is swallowed here and leaves surface null; the calling test reports it
    // under the picture's name.
    try {
        p.surface = SurfaceRef(LoadScriptImage(archive, U(base), 1, 0));
    } catch (const ExceptionHandle&) {
    }
    return p;
}

// Transparency bytes of a surface: whether some pixel is see-through, and
// whether some is only partly so (a soft edge).
void Transparency(const DxDraw::DxSurface& s, bool* any, bool* partial) {
    *any = *partial = false;
    for (int y = 0; y < s.GetRowCount(); ++y)
        for (int x = 0; x < s.GetWidth(); ++x) {
            // The fourth byte is read as transparency, not opacity: 0 is solid, 255 wholly clear,
            // and 1 to 254 counts as partial.
            const uint8_t t = s.GetPixelAddress(x, y)[3];
            *any = *any || t != 0;
            *partial = *partial || (t != 0 && t != 255);
        }
}

// Whether two pixels of a surface differ by more than a gradient's or a
// dither's step in a colour channel or the transparency: a painted edge
// runs between them.
bool EdgeBetween(const DxDraw::DxSurface& s, int x0, int y0, int x1, int y1) {
    const uint8_t* a = s.GetPixelAddress(x0, y0);
    const uint8_t* b = s.GetPixelAddress(x1, y1);
    for (int i = 0; i < 4; ++i)
        if (std::abs(a[i] - b[i]) > 12) return true;
    return false;
}

// The box around a frame's painted (not wholly see-through) pixels, moved
// from the frame's place on the sheet to (x, y).
RECT PaintedBox(const DxDraw::DxSurface& s, const RECT& frame, int x, int y) {
    RECT box{frame.right, frame.bottom, frame.left, frame.top};
    for (int sy = frame.top; sy < frame.bottom; ++sy)
        for (int sx = frame.left; sx < frame.right; ++sx)
            if (s.GetPixelAddress(sx, sy)[3] != 255) {
                box.left = std::min<int>(box.left, sx);
                box.top = std::min<int>(box.top, sy);
                box.right = std::max<int>(box.right, sx + 1);
                box.bottom = std::max<int>(box.bottom, sy + 1);
            }
    return {box.left - frame.left + x, box.top - frame.top + y, box.right - frame.left + x, box.bottom - frame.top + y};
}

// The fixture of all the tests below. Archives, compiled scenario and parsed config are static:
// SetUpTestSuite loads them once, the tests share them, and TearDownTestSuite frees them. What a
// test changes in global state, such as the script variables, is seen by the tests after it, so it
// has to be put back.
class DemoData : public ::testing::Test {
protected:
    // A failure here fails every test of the suite (SetUp), rather than
    // leaving them skipped.
    static void SetUpTestSuite() {
        // The names are appended directly, so the macro's value has to end in a path separator.
        const std::string dir = NESU_DEMO_DATA_DIR;
        system_ = OpenSafArchive(U(dir + "system.saf"));
        script_ = OpenSafArchive(U(dir + "script.saf"));
        sound_ = OpenSafArchive(U(dir + "sound.saf"));
        if (!system_ || !script_ || !sound_) return Broken("the demo archives in " + dir + " do not open");
        // ScriptArchive is a global of the program; its former value is kept so that
        // TearDownTestSuite can put it back for other suites in the same run.
        previous_script_archive_ = ScriptArchive;
        ScriptArchive = script_;
        group_ = new ScriptStateGroup();
        Bytes iv, start;
        iv.data = ReadArchiveText(script_, u"iv.txt", nullptr, &iv.size);
        start.data = ReadArchiveText(script_, u"_start.txt", nullptr, &start.size);
        if (!iv.data || !start.data) return Broken("no iv.txt or _start.txt");
        // Both steps report bad script text by throwing. The handler turns that into
        // "source(line): message", for example "_start.txt(12): ...", which every test of the
        // suite then prints.
        try {
            group_->LoadIVTables(static_cast<const uint8_t*>(iv.data), iv.size, u"iv.txt");
            group_->Compile(static_cast<const uint8_t*>(start.data), start.size, u"_start.txt");
        } catch (const ExceptionHandle& e) {
            return Broken(S(e.source_view()) + "(" + std::to_string(e.line) + "): " + S(e.message_view()));
        }
        // The variables are global too, so values left by an earlier suite are dropped.
        TextScript::ClearScriptVariables();
        Bytes xml;
        xml.data = ReadArchiveMember(script_, u"config.xml", nullptr, &xml.size);
        if (!xml.data) return Broken("no config.xml");
        // The raw bytes are kept beside the tree because ConfigHoldsTheWholeLayout compares the
        // XML declaration, encoding name included, byte for byte.
        config_bytes_.assign(static_cast<char*>(xml.data), xml.size);
        config_ = XML::Parse(xml.data, xml.size, XML::kTrimText);
        if (!config_) Broken("config.xml does not parse");
    }
    static void Broken(const std::string& why) { broken_ = why; }
    // A fatal failure in SetUp keeps the test body from running, so the bodies can use group_,
    // config_ and the archives without testing them for null.
    void SetUp() override { ASSERT_TRUE(broken_.empty()) << broken_; }
    // Runs after a failed setup as well, when some of these pointers may still be null: delete
    // takes null, and the loop tests each archive.
    static void TearDownTestSuite() {
        // Comes before the releases, so that the global does not go on pointing at an archive this
        // suite has let go.
        ScriptArchive = previous_script_archive_;
        delete config_;
        delete group_;
        for (IArchive* a : {system_, script_, sound_})
            if (a) a->Release();
        config_ = nullptr;
        group_ = nullptr;
        system_ = script_ = sound_ = nullptr;
    }

    // The scenario in list order, as plain pointers. group_ keeps the nodes, so the vector must
    // not be used after the suite is torn down.
    static std::vector<const ScriptStateNode*> Nodes() {
        std::vector<const ScriptStateNode*> out;
        for (const ScriptStateNode* n = group_->GetFirst(); n; n = n->GetNext()) out.push_back(n);
        return out;
    }
    static std::vector<const ScriptStateNode*> NodesOf(uint8_t kind) {
        std::vector<const ScriptStateNode*> out;
        for (const ScriptStateNode* n : Nodes())
            if (n->m_nKind == kind) out.push_back(n);
        return out;
    }
    // Arguments are counted from 0.
    static std::string Arg(const ScriptStateNode* n, int i) { return S(n->ArgView(i)); }

    static const XML::Node* System() { return config_->FindChild(u"system"); }
    // The `cg` items of every page of a page screen.
    static std::vector<const XML::Node*> Items(const char16_t* screen) {
        std::vector<const XML::Node*> out;
        for (const XML::Node* page : config_->FindChild(screen)->FindChildren(u"page"))
            for (const XML::Node* cg : page->FindChildren(u"cg")) out.push_back(cg);
        return out;
    }
    // A null node, a missing attribute and an empty value all give an empty string, so a chain
    // such as Attr(x->FindChild(...), ...) needs no null test for its last step.
    static std::string Attr(const XML::Node* n, const char16_t* name) {
        const XML::Attribute* a = n ? n->FindAttribute(name) : nullptr;
        return a ? S(a->second) : std::string();
    }
    // "%d,%d,..." as the game reads it.
    static std::vector<int> Ints(const std::string& text) {
        // Returns an empty vector for anything malformed, which lets callers test presence and
        // format with one size check. "520,300" gives {520, 300}; "3x" gives nothing because x is
        // no comma; "1,,2" gives nothing because no digits stand between the commas. A comma at
        // the very end is accepted: "1," gives {1}.
        std::vector<int> v;
        const char* p = text.c_str();
        while (*p) {
            char* end = nullptr;
            v.push_back(static_cast<int>(std::strtol(p, &end, 10)));
            if (end == p) return {};
            p = *end == ',' ? end + 1 : end;
            if (*end && *end != ',') return {};
        }
        return v;
    }

    // The three archives are released once each in TearDownTestSuite; tests borrow them.
    static IArchive* system_;
    static IArchive* script_;
    static IArchive* sound_;
    // Owned by the suite, as config_ is: every node, table entry or XML element a test holds
    // belongs to one of these two.
    static ScriptStateGroup* group_;
    static XML::Node* config_;
    static std::string config_bytes_;
    // Empty means the setup went through; otherwise the reason, which SetUp prints.
    static std::string broken_;
    static IArchive* previous_script_archive_;
};

IArchive* DemoData::system_ = nullptr;
IArchive* DemoData::script_ = nullptr;
IArchive* DemoData::sound_ = nullptr;
ScriptStateGroup* DemoData::group_ = nullptr;
XML::Node* DemoData::config_ = nullptr;
std::string DemoData::config_bytes_;
std::string DemoData::broken_;
IArchive* DemoData::previous_script_archive_ = nullptr;

// Every member that the game layer loads by a fixed name, with its archive,
// the format the loader meets first and the size the game cuts it at.
TEST_F(DemoData, EveryFixedMemberOfTheGameIsThereAndDecodes) {
    enum Where { kSystem, kScript, kSound };
    // One member to check. The format picks the branch in the loop: text, wav and ogg have their
    // own, and any other value is taken as the extension of a picture. Width, height and alpha
    // count for pictures alone.
    struct Row {
        Where where;
        std::string name;  // pictures: without extension
        std::string format;
        int width = 0, height = 0;
        bool alpha = false;  // must have see-through pixels
    };
    std::vector<Row> rows = {
        {kSystem, "SUBMIT.WAV", "wav"},
        {kSystem, "CANCEL.WAV", "wav"},
        {kSystem, "SYSTEM", "png", 800, 808, true},
        {kScript, "_start.txt", "text"},
        {kScript, "iv.txt", "text"},
        {kScript, "config.xml", "text"},
        {kScript, "brand", "png", 800, 600},
        {kScript, "title/title", "png", 800, 1176},
        {kScript, "title/backlogface", "png", 144, 48, true},
        {kScript, "title/cg_p1", "png", 800, 680},
        {kScript, "title/cg_p2", "png", 800, 680},
        {kScript, "title/cg_thumb1", "png", 284, 880, true},
        {kScript, "title/s_p1", "png", 800, 680},
        {kScript, "title/s_p2", "png", 800, 680},
        {kScript, "title/s_thumb1", "png", 284, 990, true},
        {kScript, "title/rm_parts", "png", 106, 162, true},
        {kScript, "select/selbg", "jpg", 800, 600},
        {kScript, "turnbg", "png", 800, 600, true},
        {kSound, "bgm/M_TITLE.ogg", "ogg"},
        {kSound, "bgm/M_ALBUM.ogg", "ogg"},
        {kSound, "voice/V_TEST.ogg", "ogg"},
        {kSound, "se/INS02.ogg", "ogg"},
    };
    for (int i = 1; i <= 4; ++i) rows.push_back({kScript, "title/rm_base" + std::to_string(i), "bmp", 800, 600});
    for (int i = 1; i <= 3; ++i) rows.push_back({kScript, "ed0" + std::to_string(i), "jpg", 800, 600});
    // Six names in two states make twelve rows. A single letter is 170 wide and a pair 356, so
    // SEL_A_0 expects 170 x 300 and SEL_AB_1 expects 356 x 300.
    for (const char* b : {"A", "B", "C", "D", "AB", "CD"})
        for (const char* k : {"0", "1"})
            rows.push_back({kScript, std::string("select/SEL_") + b + "_" + k, "png", std::strlen(b) == 1 ? 170 : 356, 300});
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        IArchive* a = r.where == kSystem ? system_ : r.where == kScript ? script_ : sound_;
        if (r.format == "text") {
            Bytes t;
            t.data = ReadArchiveText(a, U(r.name), nullptr, &t.size);
            EXPECT_TRUE(t.data && t.size > 0);
        } else if (r.format == "wav") {
            Bytes w;
            w.data = ReadArchiveMember(a, U(r.name), nullptr, &w.size);
            // The ASSERT lines end the whole test, so rows after a member that is missing or does
            // not decode are not tried; the EXPECT lines let the loop go on.
            ASSERT_TRUE(w.data);
            WAVEFORMATEX format;
            const void* pcm = nullptr;
            uint32_t pcm_size = 0;
            // The same parser that the wave slots use, so a file that passes here has both chunks
            // within its bytes.
            ASSERT_EQ(ParseWave(w.data, w.size, &format, &pcm, &pcm_size), 1);
            EXPECT_EQ(format.wFormatTag, WAVE_FORMAT_PCM);
            EXPECT_EQ(format.wBitsPerSample, 16);
            // A lower bound on the PCM bytes, so a wave with a proper header but next to no sound
            // fails.
            EXPECT_GT(pcm_size, 1000u);
        } else if (r.format == "ogg") {
            ComPtr<IStreamControl> control(CreateOggStreamControl(CreateStreamArchiveReader(a)));
            ASSERT_EQ(control->Open(U(r.name)), 1);
            EXPECT_GT(control->GetDataSize(), 10000u);
        } else {
            const Picture p = LoadPicture(a, r.name);
            // Catches a second file of the same name whose extension is probed earlier: a stray
            // brand.jpg would be noted as jpg where png is expected.
            EXPECT_EQ(p.ext, r.format);
            ASSERT_TRUE(p.surface) << "does not decode";
            EXPECT_EQ(p.Width(), r.width);
            EXPECT_EQ(p.Height(), r.height);
            bool any = false, partial = false;
            Transparency(*p.surface.get(), &any, &partial);
            // Tested in one direction: a row with alpha needs a see-through pixel, while a row
            // without it may have some or none.
            if (r.alpha) { EXPECT_TRUE(any); }
        }
    }
}

// Every picture name has one file: a JPEG found first can never shadow the
// intended PNG or TIFF, and thumb/ holds only TIFF and PNG pictures. Every
// picture and Ogg stream of the three archives decodes.
TEST_F(DemoData, EveryPictureHasOneFormatAndEveryMemberDecodes) {
    for (IArchive* a : {system_, script_}) {
        // Declared inside the loop, so the names are compared within one archive; system and
        // script may both hold the same name.
        std::map<std::string, std::string> seen;
        for (const FileEntry& f : a->ListFiles()) {
            const std::string path = S(f.path);
            // Splits at the last dot: "title/title.png" becomes "title/title" and "png".
            const size_t dot = path.rfind('.');
            const std::string base = path.substr(0, dot), ext = path.substr(dot + 1);
            // Neither text nor wave files are pictures; EveryFixedMemberOfTheGameIsThereAndDecodes
            // reads the ones it names. The comparison is case-sensitive, so a lower-case "wav"
            // would go on to the picture loader and fail.
            if (ext == "txt" || ext == "xml" || ext == "WAV") continue;
            SCOPED_TRACE(path);
            // emplace leaves an existing entry as it was, so on a clash seen[base] still holds the
            // extension met first and the message names both files.
            EXPECT_TRUE(seen.emplace(base, ext).second) << "also as " << seen[base];
            if (base.rfind("thumb/", 0) == 0) { EXPECT_TRUE(ext == "tif" || ext == "png"); }
            const Picture p = LoadPicture(a, base);
            EXPECT_TRUE(p.surface) << "does not decode";
        }
    }
    int streams = 0;
    for (const FileEntry& f : sound_->ListFiles()) {
        SCOPED_TRACE(S(f.path));
        // Each stream gets a control and a reader of its own, so none starts from the state
        // another left behind.
        ComPtr<IStreamControl> control(CreateOggStreamControl(CreateStreamArchiveReader(sound_)));
        EXPECT_EQ(control->Open(f.path), 1);
        ++streams;
    }
    // Without a count, an empty listing would pass the loop without testing anything.
    EXPECT_GT(streams, 30);
    // All four loaders run in the real game.
    std::set<std::string> formats;
    // Takes the extension of every script member, text files included; the surplus does no harm
    // because only the four picture formats are looked up.
    for (const FileEntry& f : script_->ListFiles()) formats.insert(S(f.path).substr(S(f.path).rfind('.') + 1));
    for (const char* f : {"jpg", "png", "tif", "bmp"}) { EXPECT_TRUE(formats.count(f)) << f; }
}

// Characters and layers are PNG pictures with soft, partly transparent
// edges; backgrounds are JPEG; save thumbnails TIFF.
TEST_F(DemoData, CharactersAndLayersHaveSoftEdgesOverOpaqueBackgrounds) {
    const struct {
        const char* name;
        const char* ext;
        int width, height;
        bool soft;
    } cases[] = {{"K000100", "png", 360, 600, true}, {"S000002", "png", 360, 600, true},
                 {"T000100", "png", 360, 600, true}, {"BGA2000", "png", 800, 600, true}, {"EVA010000", "png", 800, 600, true},
                 {"BGA0000", "jpg", 800, 600, false}, {"EVA000000", "jpg", 800, 600, false},
                 {"H010000", "jpg", 800, 600, false}, {"thumb/BGA", "tif", 140, 105, false}};
    // Runs each case through the loader and compares format, size and edge.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Picture p = LoadPicture(script_, c.name);
        EXPECT_EQ(p.ext, c.ext);
        ASSERT_TRUE(p.surface);
        EXPECT_EQ(p.Width(), c.width);
        EXPECT_EQ(p.Height(), c.height);
        bool any = false, partial = false;
        Transparency(*p.surface.get(), &any, &partial);
        // An equality, so it works both ways: a soft picture needs at least one partly clear pixel
        // and a hard one must have none.
        EXPECT_EQ(partial, c.soft);
        // The line above would still let through a background with wholly clear pixels, whose byte
        // is 255, so a hard picture must have no see-through pixel at all.
        if (!c.soft) { EXPECT_FALSE(any); }
    }
}

TEST_F(DemoData, ScenarioUsesEveryCommandAndConstruct) {
    // The walk collects two things: how often each command kind occurs, and a short text for each
    // variant of a command that needs its own check. The loops after it only look these up.
    std::map<int, int> kinds;
    std::set<std::string> forms;
    for (const ScriptStateNode* n : Nodes()) {
        ++kinds[n->m_nKind];
        const std::string a0 = Arg(n, 0);
        // The text is the kind's number followed by its operator character, as in "9=" or "17<".
        // The cast appends the operator as a character rather than a number.
        if (n->m_nKind == TextScript::PST || n->m_nKind == TextScript::PJP)
            forms.insert(std::to_string(n->m_nKind) + static_cast<char>(n->m_nOperator));
        // BLACK and WHITE stand for themselves; other pictures are told apart by code length, so a
        // seven-character code gives "GRP7" and a nine-character one "GRP9".
        if (n->m_nKind == TextScript::GRP) forms.insert(a0 == "BLACK" || a0 == "WHITE" ? a0 : "GRP" + std::to_string(a0.size()));
        if ((n->m_nKind == TextScript::WAV || n->m_nKind == TextScript::VOI) && a0 == "00")
            forms.insert(std::to_string(n->m_nKind) + " 00");
        // A range test, which relies on END, END1 and END2 having consecutive numbers. The " w"
        // marks a command that has a first argument, so "27" and "27 w" are the same command
        // without and with it.
        if (n->m_nKind >= TextScript::END && n->m_nKind <= TextScript::END2)
            forms.insert(std::to_string(n->m_nKind) + (n->GetArg(0) ? " w" : ""));
    }
    // The game's dispatch, and the base's commands with a source form.
    for (CommandKind k : {TextScript::MESSAGE, TextScript::GRP, TextScript::CHR, TextScript::CHL, TextScript::WAV,
                          TextScript::VOI, TextScript::SEL, TextScript::SFS, TextScript::TOF, TextScript::SSL,
                          TextScript::END, TextScript::END1, TextScript::END2, TextScript::SED, TextScript::PAGE,
                          TextScript::FLS, TextScript::S1A, TextScript::S1B, TextScript::S1M, TextScript::S2A,
                          TextScript::S2B, TextScript::S2M, TextScript::LAB, TextScript::PST, TextScript::RMS,
                          TextScript::CLM, TextScript::LGR, TextScript::JMP, TextScript::RJP, TextScript::PJP,
                          TextScript::RSP, TextScript::RST, TextScript::RSX, TextScript::DON, TextScript::DOF,
                          TextScript::IVG, TextScript::DGR, TextScript::RETURN})
        EXPECT_GT(kinds[k], 0) << "kind " << int(k);
    // These texts hold the kinds' numbers, not their names. Renumbering the command enum means
    // changing them here too, although the list of kinds above would still compile and pass.
    for (const char* f : {"9=", "9+", "9-", "17=", "17<", "17>", "BLACK", "WHITE", "GRP7", "GRP9", "8 00", "14 00",
                          "27", "27 w", "28", "29 w"})
        EXPECT_TRUE(forms.count(f)) << f;
    // A choice of three, a run of three random jumps, a run of CLM lines,
    // and several dozen pages.
    const std::vector<const ScriptStateNode*> sel = NodesOf(TextScript::SEL);
    // Exact counts here and for RJP, lower bounds for pages and messages: text can be added to the
    // scenario freely, but another choice or random jump needs a new number here.
    EXPECT_EQ(sel.size(), 3u);
    EXPECT_EQ(sel[0]->GetNext(), sel[1]);
    EXPECT_EQ(NodesOf(TextScript::RJP).size(), 3u);
    EXPECT_GT(NodesOf(TextScript::PAGE).size(), 80u);
    EXPECT_GT(NodesOf(TextScript::MESSAGE).size(), 80u);
}

// Every label that anything names is found, with a page break before it
// (FindLabel throws otherwise).
TEST_F(DemoData, EveryLabelNamedIsFoundAfterAPageBreak) {
    // Starts with one label put in by hand, which is tested whether or not anything below names
    // it. As a set, it tests a label named in several places once.
    std::set<std::string> labels = {"PRSK"};
    for (const ScriptStateNode* n : Nodes()) {
        if (n->m_nKind == TextScript::JMP || n->m_nKind == TextScript::RJP || n->m_nKind == TextScript::SEL)
            labels.insert(Arg(n, 0));
        // PJP carries its label in the third argument, where the other three kinds have it in the
        // first.
        if (n->m_nKind == TextScript::PJP) labels.insert(Arg(n, 2));
    }
    // Jump table entries without a name are passed over; judge table labels are taken as they are,
    // so an empty one would be looked up and reported.
    for (const auto* e = group_->m_jumpTable.GetFirst(); e; e = e->GetNext())
        if (!e->name.empty()) labels.insert(S(e->name));
    for (const auto* b = group_->m_judgeTable.GetFirst(); b; b = b->GetNext()) labels.insert(S(b->label));
    // A scene's flag in the config doubles as the label its replay starts from.
    for (const XML::Node* cg : Items(u"sceneplay")) labels.insert(Attr(cg, u"flag"));
    EXPECT_GT(labels.size(), 20u);
    for (const std::string& l : labels) {
        SCOPED_TRACE(l);
        // Starts as null so that, when FindLabel throws, the failure is recorded and the ASSERT
        // below ends the test before the node is used.
        const ScriptStateNode* page = nullptr;
        EXPECT_NO_THROW(page = group_->FindLabel(U(l)));
        ASSERT_TRUE(page);
        EXPECT_EQ(page->m_nKind, TextScript::PAGE);
    }
}

// The replay's items are scenes: each begins at its label, records its
// name with SFS and reaches SED before anything that would leave it.
TEST_F(DemoData, EveryReplayableSceneRecordsItsNameAndEndsAtSed) {
    // Collects the scenes that have an item, for the reverse check at the end: every item is a
    // scene, and every recorded scene is an item.
    std::set<std::string> flags;
    for (const XML::Node* cg : Items(u"sceneplay")) {
        std::string flag = Attr(cg, u"flag");
        SCOPED_TRACE(flag);
        const ScriptStateNode* n = group_->FindLabel(U(flag));
        ASSERT_TRUE(n);
        bool named = false;
        // Starts after the page node that FindLabel gave. The loop ends at SED or at the end of
        // the list, and in the second case n is null, which the "no SED" check reports.
        for (n = n->GetNext(); n && n->m_nKind != TextScript::SED; n = n->GetNext()) {
            // A scene must run straight through: no choice, selection screen, jump, IVG or ending
            // may stand before its SED, or the replay could leave it for the rest of the game.
            EXPECT_TRUE(n->m_nKind != TextScript::SEL && n->m_nKind != TextScript::SSL && n->m_nKind != TextScript::JMP &&
                        n->m_nKind != TextScript::RJP && n->m_nKind != TextScript::PJP && n->m_nKind != TextScript::IVG &&
                        !(n->m_nKind >= TextScript::END && n->m_nKind <= TextScript::END2))
                << "line " << n->m_nLine;
            // One SFS with the scene's own name is enough, in upper or lower case; further SFS
            // commands with other names do not undo it.
            if (n->m_nKind == TextScript::SFS) named = named || EqualsNoCase(n->ArgView(0), U(flag));
        }
        EXPECT_TRUE(n) << "no SED";
        EXPECT_TRUE(named);
        // Folded to upper case because the lookup below does not fold: it relies on the SFS
        // arguments being in upper case.
        ToUpperAsciiInPlace(flag);
        flags.insert(flag);
    }
    // Every scene the scenario records has its item.
    for (const ScriptStateNode* n : NodesOf(TextScript::SFS)) { EXPECT_TRUE(flags.count(Arg(n, 0))) << Arg(n, 0); }
}

// The album's items unlock by the prefixes of pictures the scenario shows,
// and the codes they show are all composable.
TEST_F(DemoData, AlbumItemsAreShownPrefixesWithPicturesToShow) {
    std::set<std::string> shown;
    // The first three characters of every picture code, so EVA010000 adds EVA. BLACK and WHITE add
    // BLA and WHI.
    for (const ScriptStateNode* n : NodesOf(TextScript::GRP)) shown.insert(Arg(n, 0).substr(0, 3));
    for (const XML::Node* cg : Items(u"cgalbum")) {
        const std::string flag = Attr(cg, u"flag");
        SCOPED_TRACE(flag);
        EXPECT_TRUE(shown.count(flag));
        const std::string codes = S(cg->GetText());
        size_t at = 0;
        // Cuts the item's text at its commas. At the last code find gives npos, substr then runs
        // to the end, and at becomes npos, which ends the loop. Because the body runs before the
        // test, an item with empty text yields one empty code and fails, instead of passing with
        // nothing checked.
        do {
            const size_t comma = codes.find(',', at);
            const std::string code = codes.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
            EXPECT_EQ(code.substr(0, 3), flag);
            EXPECT_EQ(code.size(), 9u) << code;
            // Every code needs the picture made of its prefix and six zeros: EVA010000 is checked
            // through EVA000000. The prefix and length checks above do not touch the archive.
            EXPECT_TRUE(LoadPicture(script_, code.substr(0, 3) + "000000").surface) << code;
            at = comma == std::string::npos ? comma : comma + 1;
        } while (at != std::string::npos);
    }
}

// Every picture code and sound name of the scenario has its members, fits
// the page state's 30 bytes or the channel record's 19 characters where the
// game keeps it, and every character letter has a place and every voice a
// face.
TEST_F(DemoData, EveryPictureSoundAndVoiceOfTheScenarioIsThere) {
    std::set<char16_t> chr, chl, faces;
    for (const XML::Node* p : System()->FindChild(u"chr")->FindChildren(u"pos")) chr.insert(ToUpperAscii(p->FindAttribute(u"name")->second[0]));
    for (const XML::Node* p : System()->FindChild(u"chl")->FindChildren(u"pos")) chl.insert(ToUpperAscii(p->FindAttribute(u"name")->second[0]));
    for (const XML::Node* f : System()->FindChild(u"backlog")->FindChildren(u"face")) faces.insert(ToUpperAscii(f->FindAttribute(u"chr")->second[0]));
    auto has = [](IArchive* a, const std::string& base) {
        for (const char* ext : {".jpg", ".tif", ".png", ".bmp"})
            if (a->Exists(U(base + ext))) return true;
        return false;
    };
    int voices = 0;
    for (const ScriptStateNode* n : Nodes()) {
        const std::string a0 = Arg(n, 0);
        SCOPED_TRACE(a0 + " at line " + std::to_string(n->m_nLine));
        switch (n->m_nKind) {
            case TextScript::GRP: {
                if (a0 == "BLACK" || a0 == "WHITE") break;
                ASSERT_TRUE(a0.size() == 7 || a0.size() == 9);
                for (const std::u16string& picture : GrpLayerNames(U(a0))) EXPECT_TRUE(has(script_, S(picture))) << S(picture);
                break;
            }
            case TextScript::CHR:
            case TextScript::CHL: {
                ASSERT_EQ(a0.size(), 7u);
                const std::string l = a0.substr(0, 1), a = a0.substr(1, 2), b = a0.substr(3, 2), c = a0.substr(5, 2);
                if (a != "00") { EXPECT_TRUE(has(script_, "H" + a + "0000")); }
                if (b != "00") { EXPECT_TRUE(has(script_, l + "00" + b + "00")); }
                if (c != "00") { EXPECT_TRUE(has(script_, l + "0000" + c)); }
                const auto& table = n->m_nKind == TextScript::CHR ? chr : chl;
                EXPECT_TRUE(table.count(static_cast<char16_t>(l[0])) || table.count(u'*'));
                if (n->m_nKind == TextScript::CHR) { EXPECT_NE(a, "00") << "a CHR page has a backdrop to restore"; }
                break;
            }
            case TextScript::WAV:
                if (a0 != "00") { EXPECT_TRUE(sound_->Exists(U("bgm/" + a0 + ".ogg"))); }
                break;
            case TextScript::VOI:
                if (a0 == "00") break;
                ++voices;
                EXPECT_TRUE(sound_->Exists(U("voice/" + a0 + ".ogg")));
                EXPECT_TRUE(faces.count(static_cast<char16_t>(a0[0]))) << "no face in the backlog";
                // Spoken with its message: a voice stands right before one.
                ASSERT_TRUE(n->GetNext());
                EXPECT_EQ(n->GetNext()->m_nKind, TextScript::MESSAGE);
                break;
            case TextScript::S1A:
            case TextScript::S1B:
            case TextScript::S2A:
            case TextScript::S2B:
                EXPECT_TRUE(sound_->Exists(U("se/" + a0 + ".ogg")));
                break;
            default:
                continue;
        }
        // Pictures and effects are kept in the page state, music there and
        // in the channel records, voices in the channel records only.
        const bool channel = n->m_nKind == TextScript::WAV || n->m_nKind == TextScript::VOI;
        if (channel) { EXPECT_LE(n->ArgView(0).size(), 19u); }
        if (n->m_nKind != TextScript::VOI) { EXPECT_LE(Utf16ToCp932(n->ArgView(0)).size(), 30u); }
    }
    EXPECT_GT(voices, 30);
    for (const FileEntry& f : sound_->ListFiles()) {
        const std::string name = S(f.path);
        const bool effect = name.rfind("se/", 0) == 0;
        EXPECT_LE(name.substr(name.find('/') + 1).size(), (effect ? 30u : 19u) + 4u) << name;
    }
}

// Every message fits the 800 x 200 window with the default hero names: at
// most 23 full-width characters a line (clear of the buttons), four lines
// when it starts with a speaker's 【name】 and three otherwise; every choice
// fits its panel.
TEST_F(DemoData, EveryMessageAndChoiceFitsItsWindow) {
    const XML::Node* name = System()->FindChild(u"name");
    const std::u16string first = name->FindAttribute(u"first")->second, last = name->FindAttribute(u"last")->second;
    for (const ScriptStateNode* n : NodesOf(TextScript::MESSAGE)) {
        std::u16string text(n->ArgView(0));
        // The marks are replaced before measuring, since a name may be wider than its
        // two-character mark. Each search begins at the front again, so the loops end only as long
        // as neither name contains the mark it replaces.
        for (size_t at; (at = text.find(u"#1")) != std::u16string::npos;) text.replace(at, 2, first);
        for (size_t at; (at = text.find(u"#2")) != std::u16string::npos;) text.replace(at, 2, last);
        SCOPED_TRACE(S(text));
        int lines = 0;
        size_t start = 0;
        // Runs once more than there are line breaks: "a\nb" counts two lines, and so does "a\n",
        // whose second line is empty.
        for (;;) {
            const size_t end = text.find(u'\n', start);
            // Display width counts a full-width character as 2, so 23 of them make 46.
            EXPECT_LE(GetDisplayWidth(text.substr(start, end == std::u16string::npos ? end : end - start)), 46);
            ++lines;
            if (end == std::u16string::npos) break;
            start = end + 1;
        }
        // rfind from position 0 tests the start of the text alone, so a bracket further on does
        // not allow a fourth line.
        EXPECT_LE(lines, text.rfind(u"【", 0) == 0 ? 4 : 3);
    }
    // At 16 pixels a column, 44 columns take 704 and pass, while 45 take 720 and fail; that leaves
    // room for 22 full-width characters.
    for (const ScriptStateNode* n : NodesOf(TextScript::SEL)) { EXPECT_LT(GetDisplayWidth(n->ArgView(1)) * 16, 720); }
}

// Where the selection screen and the ending lead, in the states a play
// can reach.
TEST_F(DemoData, JudgeTablesLeadEveryReachableStateToItsLabel) {
    // The variables to set, the judge table to ask and the label it must lead to. An empty list
    // asks with nothing set. With A010 set to 1, for instance, table 5 must lead to ROUTE_B, and
    // with B010 it must lead to ROUTE_A.
    struct Case {
        std::vector<std::pair<const char16_t*, int>> variables;
        int judge;
        const char16_t* label;
    } cases[] = {
        {{}, 1, u"ROUTE_A"},
        {{}, 2, u"ROUTE_B"},
        {{}, 3, u"ROUTE_C"},
        {{}, 4, u"ROUTE_D"},
        {{{u"A010", 1}}, 5, u"ROUTE_B"},
        {{{u"B010", 1}}, 5, u"ROUTE_A"},
        {{{u"C010", 1}}, 6, u"ROUTE_D"},
        {{{u"D010", 1}}, 6, u"ROUTE_C"},
        {{{u"GEAR", 1}, {u"KOTONE", 1}}, 7, u"END_BELL"},
        {{{u"GEAR", 1}, {u"CLUE", 1}, {u"SAYA", 3}}, 7, u"END_BELL"},
        {{{u"SAYA", 2}, {u"CLUE", 1}}, 7, u"END_RAIN"},
        {{{u"KOTONE", 2}, {u"CLUE", 1}}, 7, u"END_QUIET"},
        {{}, 7, u"END_QUIET"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(S(c.label));
        // Each case starts from no variables; otherwise A010 of one case would still count in the
        // next.
        TextScript::ClearScriptVariables();
        for (const auto& [name, value] : c.variables) TextScript::ScriptVariables.Set(name, value);
        // Compares nodes, not names: both sides give the page node the label stands for.
        EXPECT_EQ(group_->EvalJudgeTable(c.judge), group_->FindLabel(c.label)) << "judge " << c.judge;
    }
    // The variables are global, so the last case's values must not reach other tests.
    TextScript::ClearScriptVariables();
}

// config.xml through the game's own readers, which raise their error on
// anything missing; then every element and attribute of the layout, each
// present and readable in its format.
TEST_F(DemoData, ConfigHoldsTheWholeLayout) {
    // Fills the globals read below, so a throw here has to end the test before they are looked at.
    ASSERT_NO_THROW(LoadSystemConfig());
    EXPECT_EQ(std::u16string_view(CommonData.firstName), u"朝霧");
    EXPECT_EQ(std::u16string_view(CommonData.lastName), u"陽太");
    EXPECT_EQ(TitleMenuPosition.x, 520);
    EXPECT_EQ(TitleMenuPosition.y, 300);
    EXPECT_EQ(EndingPictureCount, 3);
    EXPECT_EQ(TitleMusicName, u"M_TITLE");
    EXPECT_EQ(AlbumMusicName, u"M_ALBUM");
    ASSERT_EQ(ChlPositions.size(), 4u);
    // The reader folds letters to upper case, which this entry shows.
    EXPECT_EQ(ChlPositions[2].letter, u'T');  // written t
    EXPECT_EQ(ChrPositions.back().letter, u'*');
    BacklogFaceTable faces_table;
    ASSERT_NO_THROW(faces_table = ReadBacklogFaces());
    EXPECT_EQ(faces_table.frameCount, 3);
    for (std::u16string_view screen : {kCgAlbumElement, kScenePlayElement}) {
        PageScreenLayout layout;
        ASSERT_NO_THROW(layout = ReadPageScreenLayout(screen));
        EXPECT_EQ(layout.pages.size(), 2u);
        // The totals run over both pages: 7 album items and 8 scenes. An item added to config.xml
        // needs its number changed here.
        EXPECT_EQ(layout.TotalItems(), screen == kCgAlbumElement ? 7 : 8);
    }

    // Tests the raw bytes, since the declaration has to be the very first thing in the file, with
    // no byte order mark or blank before it.
    EXPECT_EQ(config_bytes_.rfind("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>", 0), 0u);
    const XML::Node* system = System();
    ASSERT_TRUE(system);
    const XML::Node* name = system->FindChild(u"name");
    // Attr gives UTF-8, so this matches only when the compiler stores narrow literals as UTF-8
    // too.
    EXPECT_EQ(Attr(name, u"first"), "朝霧");
    EXPECT_EQ(Attr(name, u"last"), "陽太");
    EXPECT_EQ(Ints(Attr(system->FindChild(u"title"), u"menu")).size(), 2u);
    EXPECT_EQ(Ints(Attr(system->FindChild(u"ending"), u"credit")), std::vector<int>{3});
    // A later bgm element with the same mode would replace the earlier one, and a missing mode
    // reads as an empty name and fails.
    std::map<std::string, std::string> music;
    for (const XML::Node* bgm : system->FindChildren(u"bgm")) music[Attr(bgm, u"mode")] = Attr(bgm, u"name");
    EXPECT_EQ(music["title"], "M_TITLE");
    EXPECT_EQ(music["cgmode"], "M_ALBUM");
    for (const char16_t* table : {u"chr", u"chl"}) {
        const std::vector<XML::Node*> pos = system->FindChild(table)->FindChildren(u"pos");
        EXPECT_GE(pos.size(), 3u);
        for (const XML::Node* p : pos) {
            // One byte, so a single ASCII letter or the star; a full-width letter takes three
            // bytes in UTF-8 and fails.
            EXPECT_EQ(Attr(p, u"name").size(), 1u);
            // Ints gives an empty vector for a missing or malformed value, so the size alone shows
            // that exactly one number is there.
            EXPECT_EQ(Ints(Attr(p, u"x")).size(), 1u);
        }
    }
    const std::vector<XML::Node*> faces = system->FindChild(u"backlog")->FindChildren(u"face");
    EXPECT_EQ(faces.size(), 3u);
    for (const XML::Node* f : faces) {
        EXPECT_FALSE(Attr(f, u"chr").empty());
        EXPECT_EQ(Ints(Attr(f, u"number")).size(), 1u);
    }
    for (const char16_t* screen : {u"cgalbum", u"sceneplay"}) {
        const XML::Node* s = config_->FindChild(screen);
        ASSERT_TRUE(s);
        EXPECT_EQ(Ints(Attr(s, u"width")).size(), 1u);
        EXPECT_EQ(Ints(Attr(s, u"height")).size(), 1u);
        EXPECT_EQ(Ints(Attr(s, u"thumbsize")).size(), 2u);
        for (const char16_t* b : {u"exit", u"prev", u"next"}) { EXPECT_EQ(Ints(Attr(s, b)).size(), 8u); }
        EXPECT_EQ(s->FindChildren(u"page").size(), 2u);
        for (const XML::Node* cg : Items(screen)) {
            EXPECT_EQ(Ints(Attr(cg, u"pos")).size(), 2u);
            EXPECT_FALSE(Attr(cg, u"flag").empty());
            // screen is a plain pointer; comparing it with a literal directly would compare
            // addresses, so a view is made to compare the text. Album items list their picture
            // codes as text, which scenes do not need.
            if (screen == std::u16string_view(u"cgalbum")) { EXPECT_FALSE(cg->GetText().empty()); }
        }
    }
}

// The pictures are cut where config.xml says: the title's buttons fit the
// title, each thumbnail sheet has a row per item and the locked row, the
// page pictures hold their buttons' frames, the face sheet a frame per face.
TEST_F(DemoData, PicturesAgreeWithTheLayout) {
    const std::vector<int> menu = Ints(Attr(System()->FindChild(u"title"), u"menu"));
    ASSERT_EQ(menu.size(), 2u);
    // With the menu at 520,300 the right edge is 520 + 248 = 768 and the bottom 300 + 280 = 580,
    // both within 800 x 600.
    EXPECT_TRUE(menu[0] >= 0 && menu[0] + 248 <= 800 && menu[1] >= 0 && menu[1] + 5 * 48 + 40 <= 600);
    int frames = 0;
    // Face numbers count from 0, so the highest plus one is the number of frames. Numbers up to 2
    // make 3 frames of 48 pixels, a sheet 144 wide.
    for (const XML::Node* f : System()->FindChild(u"backlog")->FindChildren(u"face"))
        frames = std::max(frames, Ints(Attr(f, u"number"))[0] + 1);
    EXPECT_EQ(LoadPicture(script_, "title/backlogface").Width(), 48 * frames);
    // Every frame the page screens cut, inside its picture.
    auto inside = [](const TEXANIM& f, const Picture& p) {
        return f.left >= 0 && f.top >= 0 && f.right <= p.Width() && f.bottom <= p.Height() &&
               f.right - f.left == f.width && f.bottom - f.top == f.height;
    };
    for (std::u16string_view screen : {kCgAlbumElement, kScenePlayElement}) {
        SCOPED_TRACE(S(screen));
        const PageScreenLayout layout = ReadPageScreenLayout(screen);
        const std::string prefix = std::string("title/") + (screen == kCgAlbumElement ? "cg" : "s");
        const Picture sheet = LoadPicture(script_, prefix + "_thumb1");
        // The limit is included on purpose: 7 album items are rows 0 to 6, and row 7 is the locked
        // one. Each is tried in both its normal and its hover frame.
        for (int g = 0; g <= layout.TotalItems(); ++g)
            for (bool hover : {false, true}) EXPECT_TRUE(inside(layout.ThumbFrame(g, hover), sheet)) << g;
        // Counts from 1 because the file names do (_p1, _p2); the layout's pages count from 0,
        // hence page - 1 below.
        for (size_t page = 1; page <= layout.pages.size(); ++page) {
            const Picture pic = LoadPicture(script_, prefix + "_p" + std::to_string(page));
            EXPECT_GE(pic.Width(), 800);
            EXPECT_GE(pic.Height(), 600);
            for (const PageButtonLayout& b : layout.buttons) {
                EXPECT_TRUE(inside(b.NormalFrame(), pic) && inside(b.HoverFrame(), pic));
                // The frames lie below the screen, so a hidden button leaves no trace.
                EXPECT_GE(b.NormalFrame().top, 600);
                // This is where the button is drawn on the screen, as opposed to where its frames
                // are cut from the picture.
                EXPECT_TRUE(b.x >= 0 && b.y >= 0 && b.x + b.w <= 800 && b.y + b.h <= 600);
            }
            // Items have positions of their own but share one thumbnail size, so the right and
            // bottom edges are tested with that.
            for (const PageItemLayout& item : layout.pages[page - 1].items)
                EXPECT_TRUE(item.pos.x + layout.thumbWidth <= 800 && item.pos.y + layout.thumbHeight <= 600);
        }
    }
}

// The message window's background (the sheet's (0, 40)-(800, 240)) frames
// what the game puts on it: the text where the window's view stands (x 8,
// y 44, 768 x 140), the five buttons' plates and the page cursor. No edge
// runs through them, the background is opaque under them, and an edge
// closes them in on every side, between them and the window's border.
TEST_F(DemoData, TheMessageWindowFramesItsTextButtonsAndCursor) {
    const Picture sheet = LoadPicture(system_, "SYSTEM");
    ASSERT_TRUE(sheet.surface);
    const DxDraw::DxSurface& s = *sheet.surface.get();
    constexpr int kTop = 40;  // the window's row 0 on the sheet
    RECT content{8, 44, 776, 184};
    auto add = [&content](const RECT& r) {
        content = {std::min(content.left, r.left), std::min(content.top, r.top), std::max(content.right, r.right),
                   std::max(content.bottom, r.bottom)};
    };
    for (int i = 0; i < 5; ++i) {
        const RECT button = PaintedBox(s, {752, 288 + 24 * i, 800, 312 + 24 * i}, 752, 40 + 24 * i);
        EXPECT_LT(button.left, button.right) << "button " << i << " is painted";
        add(button);
    }
    add(PaintedBox(s, {752, 408, 776, 432}, 752, 160));
    SCOPED_TRACE(testing::Message() << "content " << content.left << "," << content.top << " - " << content.right
                                    << "," << content.bottom);
    ASSERT_TRUE(content.left > 0 && content.top > 0 && content.right < 800 && content.bottom < 200)
        << "no room is left for a frame";
    size_t edges_inside = 0, see_through = 0;
    for (int y = content.top; y < content.bottom; ++y)
        for (int x = content.left; x < content.right; ++x) {
            see_through += s.GetPixelAddress(x, kTop + y)[3] != 0;
            if (x + 1 < content.right) edges_inside += EdgeBetween(s, x, kTop + y, x + 1, kTop + y);
            if (y + 1 < content.bottom) edges_inside += EdgeBetween(s, x, kTop + y, x, kTop + y + 1);
        }
    EXPECT_EQ(edges_inside, 0u);
    EXPECT_EQ(see_through, 0u);
    // Through the middle of each side, from the content out to the border.
    auto edge_on_row = [&](int y, int from, int to) {
        for (int x = std::min(from, to); x < std::max(from, to); ++x)
            if (EdgeBetween(s, x, kTop + y, x + 1, kTop + y)) return true;
        return false;
    };
    auto edge_on_column = [&](int x, int from, int to) {
        for (int y = std::min(from, to); y < std::max(from, to); ++y)
            if (EdgeBetween(s, x, kTop + y, x, kTop + y + 1)) return true;
        return false;
    };
    EXPECT_TRUE(edge_on_row(100, content.left, 0)) << "left";
    EXPECT_TRUE(edge_on_row(100, content.right - 1, 799)) << "right";
    EXPECT_TRUE(edge_on_column(400, content.top, 0)) << "top";
    EXPECT_TRUE(edge_on_column(400, content.bottom - 1, 199)) << "bottom";
}

// The panels (the sheet's area from (72, 240), 584 wide) at each height the
// game cuts them: one choice 40, the notice 42, two choices and the yes/no
// question 82, three choices 124; their text lines are 32 pixels high, the
// first 4 pixels below the top and each next 42 further. Every cut has a
// top and a bottom edge, as far from its first and its last line; no edge
// runs through a line; and every choice of the scenario, centred on the
// panel, lies within its side edges.
TEST_F(DemoData, EveryPanelCutHasBothEdgesAndEvenMargins) {
    const Picture sheet = LoadPicture(system_, "SYSTEM");
    ASSERT_TRUE(sheet.surface);
    const DxDraw::DxSurface& s = *sheet.surface.get();
    constexpr int kLeft = 72, kTop = 240, kWidth = 584;
    const struct {
        int height, lines;
    } cuts[] = {{40, 1}, {42, 1}, {82, 2}, {124, 3}};
    for (int column : {60, kWidth / 2, kWidth - 60}) {
        const int x = kLeft + column;
        for (const auto& cut : cuts) {
            SCOPED_TRACE(testing::Message() << "height " << cut.height << " at column " << column);
            const int first = 4, last_end = 4 + 42 * (cut.lines - 1) + 32;
            for (int line = 0; line < cut.lines; ++line)
                for (int y = 4 + 42 * line; y + 1 < 4 + 42 * line + 32; ++y)
                    EXPECT_FALSE(EdgeBetween(s, x, kTop + y, x, kTop + y + 1)) << "through line " << line << " at " << y;
            int above = -1, below = -1;  // unedged rows between the edge and the text
            for (int y = first - 1; y > 0 && above < 0; --y)
                if (EdgeBetween(s, x, kTop + y, x, kTop + y - 1)) above = first - y;
            for (int y = last_end; y < cut.height && below < 0; ++y)
                if (y + 1 < cut.height && EdgeBetween(s, x, kTop + y, x, kTop + y + 1)) below = y - last_end + 1;
            ASSERT_GT(above, 0) << "no top edge";
            ASSERT_GT(below, 0) << "no bottom edge";
            EXPECT_LE(std::abs(above - below), 1) << above << " above, " << below << " below";
        }
    }
    // The side edges, on the first line's middle row.
    int left = -1, right = -1;
    for (int x = kWidth / 2; x > 0 && left < 0; --x)
        if (EdgeBetween(s, kLeft + x, kTop + 20, kLeft + x - 1, kTop + 20)) left = x;
    for (int x = kWidth / 2; x + 1 < kWidth && right < 0; ++x)
        if (EdgeBetween(s, kLeft + x, kTop + 20, kLeft + x + 1, kTop + 20)) right = x + 1;
    ASSERT_TRUE(left > 0 && right > 0);
    for (const ScriptStateNode* n : NodesOf(TextScript::SEL)) {
        // In panel columns: the text view stands 68 pixels left of the panel.
        const int w = GetDisplayWidth(n->ArgView(1)) * 16, x = 40 + (720 - w) / 2 - 108;
        EXPECT_TRUE(x >= left + 4 && x + w <= right - 4) << Arg(n, 1);
    }
}

}  // namespace
}  // namespace nesu::test
