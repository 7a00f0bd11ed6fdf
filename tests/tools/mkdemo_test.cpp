// The demo-data tool's handling of its sources: texts that Shift-JIS cannot
// hold, the layout file's declaration, and description mistakes, each
// reported with the file and line at fault.
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>

#include "tests/support/temp_folder.h"
#include "tools/mkdemo/demo_build.h"
#include "tools/mkdemo/description.h"
#include "tools/mkdemo/texts.h"

namespace nesu::mkdemo {
namespace {

using test::TempFolder;

// Returns the message of the runtime_error that f throws, or an empty string when f returns
// normally, so a missing error fails the comparison. Exceptions of other types pass through and
// fail the test.
std::string Error(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

TEST(MkdemoTexts, ConvertToShiftJisWithLfLineEndsAndRefuseWhatItCannotHold) {
    // Each of these characters becomes two bytes, and the CR of the first line end is dropped.
    EXPECT_EQ(ConvertText("【琴音】\r\n「おかえり」\n", "a.txt"),
              (std::vector<uint8_t>{0x81, 0x79, 0x8B, 0xD5, 0x89, 0xB9, 0x81, 0x7A, '\n', 0x81, 0x75, 0x82, 0xA8,
                                    0x82, 0xA9, 0x82, 0xA6, 0x82, 0xE8, 0x81, 0x76, '\n'}));
    // The position is counted in lines of the source text: the emoji stands in the second line,
    // hence s.txt:2.
    EXPECT_EQ(Error([] { ConvertText("一行目\n絵文字😀はない\n", "s.txt"); }), "s.txt:2: '😀' has no Shift-JIS (CP932) form");
    // 0xFF cannot occur in UTF-8, so the text is refused as a whole and no line is named.
    EXPECT_EQ(Error([] { ConvertText("\xFF\xFE", "b.txt"); }), "b.txt: is not UTF-8");
}

TEST(MkdemoTexts, ConfigDeclarationNamesShiftJisOnceConverted) {
    // The declaration has to change along with the bytes: 町 becomes 92 AC, which a reader trusting
    // the old UTF-8 declaration could not decode.
    const std::vector<uint8_t> out = ConvertConfigXml("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a b=\"町\"/>\n", "c.xml");
    const std::string text(out.begin(), out.end());
    EXPECT_EQ(text, "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<a b=\"\x92\xAC\"/>\n");
    // Without a declaration the file is refused instead of being given one.
    EXPECT_NE(Error([] { ConvertConfigXml("<a/>", "c.xml"); }).find("c.xml: should begin with <?xml"), std::string::npos);
}

TEST(MkdemoDescriptions, MalformedFilesNameTheirLine) {
    TempFolder dir;
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"picture A\n  format png\npicture A\n", ":3: A is described twice"},
        {"  format png\n", ":1: a key before the first item"},
        {"painting A\n", ":1: expected 'picture NAME' or 'sound NAME'"},
    };
    // The same file is rewritten for each case. The message is searched for the expected part
    // because it also carries the path of the temporary folder. For the repeated picture the line
    // is that of the second description, 3, not the first.
    for (const auto& c : cases) {
        dir.Write("d.txt", std::string(c.text));
        const std::string e = Error([&] { ReadDescriptions(dir.Native("d.txt")); });
        EXPECT_NE(e.find(c.error), std::string::npos) << e;
    }
}

// A demo source in dir/src: the demo's config.xml, a one-line scenario,
// and the given descriptions.
void WriteSource(TempFolder& dir, const std::string& pictures, const std::string& sounds) {
    std::ifstream config(std::string(NESU_DEMO_SOURCE_DIR) + "/config.xml");
    dir.Write("src/config.xml", std::string(std::istreambuf_iterator<char>(config), {}));
    dir.Write("src/_start.txt", std::string("本文。\n"));
    dir.Write("src/iv.txt", std::string(""));
    dir.Write("src/pictures.txt", pictures);
    dir.Write("src/sounds.txt", sounds);
}

std::string BuildError(TempFolder& dir) {
    return Error([&] { BuildDemo(BuildOptions{dir.Native("src"), dir.Native("out"), false}); });
}

// A misspelt key and a picture used before it is described stop the build
// with the item's line, before anything is written.
TEST(MkdemoDescriptions, UnknownKeysAndLaterPicturesStopTheBuild) {
    TempFolder dir;
    const struct {
        const char* pictures;
        const char* error;
    } cases[] = {
        {"picture R\n  format png\n  size 8x8\n  kind overlay\n  effect rain\n  densty 2\n",
         "pictures.txt:1: picture R: unknown key 'densty'"},
        {"picture T\n  format tif\n  size 8x8\n  kind thumb\n  source grp:BGA0000\n",
         "pictures.txt:1: picture T: uses the picture BGA0000, which is not described before it"},
        {"picture thumb/BGA\n  format jpg\n  size 8x8\n  kind thumb\n  source BGA0000\n",
         "thumb/ pictures are TIFF or PNG"},
    };
    for (const auto& c : cases) {
        WriteSource(dir, c.pictures, "");
        const std::string e = BuildError(dir);
        EXPECT_NE(e.find(c.error), std::string::npos) << e;
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "out" / "script.saf"));
    }
}

// A sound's name must fit where the game keeps it: music and voices in the
// channel records' 19 characters, music and effects in the page state's 30
// bytes of Shift-JIS; an effect's name is not held to 19 characters.
TEST(MkdemoDescriptions, SoundNamesFitTheFieldsTheGameKeepsThemIn) {
    const std::string a19(19, 'A'), a20(20, 'A'), a30(30, 'A'), a31(31, 'A');
    std::string bells15, bells16;  // two bytes a character in Shift-JIS
    for (int i = 0; i < 15; ++i) bells15 += "鐘";
    bells16 = bells15 + "鐘";
    const struct {
        std::string name;
        std::string error;  // empty: the build succeeds
    } cases[] = {
        {"se/" + a30, ""},
        {"se/" + bells15, ""},
        {"se/" + a31, "sounds.txt:1: sound se/" + a31 + ": a music or effect name has at most 30 bytes in Shift-JIS"},
        {"se/" + bells16, "a music or effect name has at most 30 bytes"},
        {"bgm/" + a19, ""},
        {"bgm/" + a20, "a music or voice name has at most 19 characters"},
        {"bgm/" + bells16, "a music or effect name has at most 30 bytes"},
        {"voice/" + a19, ""},
        {"voice/" + a20, "a music or voice name has at most 19 characters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        WriteSource(dir, "", "sound " + c.name + "\n  kind click\n");
        const std::string e = BuildError(dir);
        if (c.error.empty()) {
            EXPECT_EQ(e, "");
            EXPECT_TRUE(std::filesystem::exists(dir.path() / "out" / "sound.saf"));
        } else {
            EXPECT_NE(e.find(c.error), std::string::npos) << e;
        }
    }
}

}  // namespace
}  // namespace nesu::mkdemo
