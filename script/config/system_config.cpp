/*
 * Copies the system element of config.xml into the globals below and the hero names into
 * CommonData. Each value is stored as soon as it is read, so an error partway leaves the earlier
 * ones already replaced.
 */
#include "script/config/system_config.h"

#include "lib/debug.h"
#include "lib/text.h"
#include "script/config/config_file.h"
#include "script/config/value_formats.h"
#include "script/records/save_records.h"

namespace nesu {

POINT TitleMenuPosition{0, 0};
int EndingPictureCount = 0;
std::u16string TitleMusicName;
std::u16string AlbumMusicName;
std::vector<CharPosEntry> ChrPositions;
std::vector<CharPosEntry> ChlPositions;

namespace {

// A hero name into its COMMON field, cut to the field (with a debug line).
void CopyHeroName(char16_t (&field)[kHeroNameChars], const std::u16string& name, std::u16string_view attribute) {
    // A result shorter than the name means that it was cut; one place of the field is kept for the
    // terminator.
    if (CopyString(field, kHeroNameChars, name) < name.size())
        DebugPrintf(u"config.xml: the hero name '%s' is cut to %d characters.\n", attribute, kHeroNameChars - 1);
}

void ReadPositions(const XML::Node& system, std::u16string_view name, std::vector<CharPosEntry>& table) {
    // Emptied first, so that loading again does not append to the old entries.
    table.clear();
    const std::u16string path = u"system/" + std::u16string(name) + u"/pos";
    for (const XML::Node* pos : RequireElement(system, name, u"system").FindChildren(u"pos")) {
        const std::u16string& letter = RequireAttribute(*pos, u"name", path);
        CharPosEntry e;
        // Only the first character counts: "b" and "Bob" both give 'B', and an empty name gives 0.
        e.letter = letter.empty() ? char16_t{0} : letter[0] == u'*' ? u'*' : ToUpperAscii(letter[0]);
        // Text without a number gives 0 here, unlike the values read by ScanIntList, which keep
        // what they were.
        e.x = ReadDecimal(RequireAttribute(*pos, u"x", path));
        table.push_back(e);
    }
}

}  // namespace

void LoadSystemConfig() {
    std::unique_ptr<XML::Node> root = ReadConfigFile();
    const XML::Node& system = RequireElement(*root, u"system", u"");

    const XML::Node& name = RequireElement(system, u"name", u"system");
    CopyHeroName(CommonData.firstName, RequireAttribute(name, u"first", u"system/name"), u"first");
    CopyHeroName(CommonData.lastName, RequireAttribute(name, u"last", u"system/name"), u"last");

    int menu[2] = {TitleMenuPosition.x, TitleMenuPosition.y};
    ScanIntList(RequireAttribute(RequireElement(system, u"title", u"system"), u"menu", u"system/title"), menu, 2);
    TitleMenuPosition = {menu[0], menu[1]};

    ScanIntList(RequireAttribute(RequireElement(system, u"ending", u"system"), u"credit", u"system/ending"),
                &EndingPictureCount, 1);

    // Of several elements with the same mode the last one wins. Other modes are passed over, and
    // their name is not asked for.
    for (const XML::Node* bgm : system.FindChildren(u"bgm")) {
        const std::u16string& mode = RequireAttribute(*bgm, u"mode", u"system/bgm");
        if (mode == u"title")
            TitleMusicName = RequireAttribute(*bgm, u"name", u"system/bgm");
        else if (mode == u"cgmode")
            AlbumMusicName = RequireAttribute(*bgm, u"name", u"system/bgm");
    }

    ReadPositions(system, u"chr", ChrPositions);
    ReadPositions(system, u"chl", ChlPositions);
}

}  // namespace nesu
