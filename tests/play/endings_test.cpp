// The roads of the story to each of its endings, taken from a first start
// with Shift held (every page turned as soon as it has printed): the first
// choice, the map twice, the judgement at the festival, the ending's
// pictures, the title again; and what save.dat keeps of the road.
#include <gtest/gtest.h>

#include "tests/play/play_run.h"

namespace nesu::test {
namespace {

// A place button of the map (the selection screen): its picture's name part
// and where it stands; every button stands at y 197 and is 300 high.
struct Place {
    const char* name;
    int x;
};
using Layout = std::vector<Place>;
const Layout kFourPlaces{{"A", 36}, {"B", 222}, {"C", 408}, {"D", 594}};
const Layout kTownTogether{{"AB", 36}, {"C", 408}, {"D", 594}};
const Layout kOutskirtsTogether{{"A", 36}, {"B", 222}, {"CD", 408}};

// The map shows its picture with the layout's buttons, the one under the
// pointer lit (its "_1" picture), the others not ("_0").
void ExpectMap(const Picture& shot, const Layout& layout, const std::string& lit) {
    ASSERT_FALSE(shot.empty());
    const DataPicture map = LoadDataPicture("script.saf", "select/selbg.jpg");
    for (Area a : {Area{0, 0, 800, 197}, Area{0, 497, 800, 600}})
        EXPECT_EQ(DifferingFromPicture(shot, a, map, a.left, a.top), 0u) << "the map around the places";
    for (const Place& p : layout) {
        const std::string name = std::string("select/SEL_") + p.name + (p.name == lit ? "_1" : "_0") + ".png";
        const DataPicture button = LoadDataPicture("script.saf", name);
        EXPECT_EQ(DifferingFromPicture(shot, {p.x, 197, p.x + button.width, 497}, button, 0, 0), 0u) << name;
    }
}

// The choice panel's lines print white, the one under the pointer red: how
// many red pixels each of the three lines shows.
std::vector<size_t> RedInChoiceLines(const Picture& shot) {
    std::vector<size_t> red;
    for (int line = 0; line < 3; ++line) {
        size_t n = 0;
        for (int y = 152 + 42 * line; y < 184 + 42 * line; ++y)
            for (int x = 40; x < 760; ++x) {
                const uint32_t c = shot.At(x, y);
                n += Channel(c, 16) > 200 && Channel(c, 8) < 60 && Channel(c, 0) < 60;
            }
        red.push_back(n);
    }
    return red;
}

// The page numbers first to last of each range, and the prologue's flag.
std::vector<int> Pages(std::initializer_list<std::pair<int, int>> ranges) {
    std::vector<int> pages;
    for (const auto& [first, last] : ranges)
        for (int p = first; p <= last; ++p) pages.push_back(p);
    pages.push_back(16383);
    return pages;
}

struct Road {
    const char* name;  // of the test
    const char* what;
    std::vector<std::string> scripts;
    int line;                       // of the first choice
    std::string firstPlace;         // chosen on the map of four
    const Layout* secondMap;        // null: none
    std::string secondPlace;
    bool pictures;                  // the ending's pictures
    bool held;                      // which are left to end their holds by themselves
    std::vector<std::string> scenes;
    std::vector<std::string> albums;
    std::vector<int> pages;
};

void PrintTo(const Road& road, std::ostream* out) { *out << road.name; }

const Road kRoads[] = {
    {"Home", "home, before the map: END1", {"ending_home.txt"}, 2, "", nullptr, "", false, false,
     {"OPENING"}, {"EVG", "BGA"}, Pages({{0, 23}, {32, 34}})},
    {"Bell", "the bell: the gear on the hill, then 琴音 at the harbour (END)",
     {"ending_bell.txt", "ending_pictures_held.txt"}, 0, "D", &kOutskirtsTogether, "B", true, true,
     {"OPENING", "ROUTE_D", "ROUTE_B", "END_BELL"}, {"EVG", "BGA", "BGB", "BGD", "EVD", "EVB", "BGT", "EVE"},
     Pages({{0, 27}, {36, 36}, {39, 41}, {43, 44}, {54, 62}, {71, 81}, {83, 91}})},
    {"Rain", "the rain: 紗夜 at the library twice, no gear (END2)",
     {"ending_rain.txt", "ending_pictures_clicked.txt"}, 1, "A", &kTownTogether, "C", true, false,
     {"OPENING", "ROUTE_A", "ROUTE_C", "END_RAIN"}, {"EVG", "BGA", "BGC", "BGB", "BGT", "EVA", "EVC", "EVF"},
     Pages({{0, 23}, {28, 31}, {36, 36}, {39, 40}, {42, 53}, {63, 70}, {78, 80}, {82, 83}, {93, 99}})},
    {"Quiet", "the quiet night: the tower and the harbour, no gear (END QUIET)",
     {"ending_quiet.txt", "ending_pictures_clicked.txt"}, 0, "A", &kTownTogether, "AB", true, false,
     {"OPENING", "ROUTE_A", "ROUTE_B", "END_QUIET"}, {"EVG", "BGA", "BGB", "BGT", "EVA", "EVB", "BGD"},
     Pages({{0, 27}, {36, 36}, {39, 41}, {43, 62}, {78, 80}, {82, 83}, {101, 104}})},
};

class Endings : public testing::TestWithParam<Road> {};

TEST_P(Endings, TheRoadLeadsToItsEndingAndBackToTheTitle) {
    {
        const Road& road = GetParam();
        SCOPED_TRACE(road.what);
        ProgramRun run;
        run.env["NESU_AUDIO_WAV"] = run.Path("sound.wav").string();
        run.script = PlayScript("to_title.txt") + PlayScript("new_game_skipping.txt");
        for (const std::string& s : road.scripts) run.script += PlayScript(s);
        run.script += PlayScript("leave_at_title.txt");
        const ProgramResult r = run.Run();
        EXPECT_EQ(r.exitCode, 0) << r.err;
        ASSERT_TRUE(r.Reached("title-again")) << r.err;
        EXPECT_FALSE(r.Reached("after-leave"));

        // The choice's line under the pointer is red, the others white.
        std::vector<size_t> red = RedInChoiceLines(run.Shot("choice"));
        for (int line = 0; line < 3; ++line) {
            if (line == road.line) {
                EXPECT_GT(red[line], 100u) << "line " << line;
            } else {
                EXPECT_EQ(red[line], 0u) << "line " << line;
            }
        }
        if (road.secondMap) {
            SCOPED_TRACE("the map");
            ExpectMap(run.Shot("map"), kFourPlaces, road.firstPlace);
            SCOPED_TRACE("the map again");
            ExpectMap(run.Shot("map-again"), *road.secondMap, road.secondPlace);
        }

        // The ending's pictures, as the data hold them (faded in to a level
        // a step short of full).
        EXPECT_EQ(r.Reached("ending-1"), road.pictures);
        if (road.pictures) {
            for (int n = 1; n <= 3; ++n) {
                const DataPicture picture = LoadDataPicture("script.saf", "ed0" + std::to_string(n) + ".jpg");
                EXPECT_EQ(DifferingFromPicture(run.Shot("ending-" + std::to_string(n)), kWholeScreen, picture, 0, 0, 1),
                          0u)
                    << "ending picture " << n;
            }
        }

        const MixedSound sound = ReadMixedSound(run.Path("sound.wav"));
        const uint64_t title = MarkFrame(r, "title-again");
        if (!road.pictures) {
            // Home: the music stops there (WAV 00); the evening passes in
            // silence until the title's music.
            EXPECT_EQ(sound.Peak(MarkFrame(r, "choice") + 200, title - 40), 0);
        } else if (road.held) {
            // Each picture holds 5 seconds (the last 20) between its fades
            // of 17 frames.
            EXPECT_NEAR(MarkFrame(r, "ending-2") - MarkFrame(r, "ending-1"), 300 + 34, 2);
            EXPECT_NEAR(MarkFrame(r, "ending-3") - MarkFrame(r, "ending-2"), 300 + 34, 2);
            // After the last one the music fades out in 40 steps of 100 ms
            // and stops; the title's music follows.
            const uint64_t faded = MarkFrame(r, "ending-3") + 1200 + 17 + 240;
            double level[4];
            for (int i = 0; i < 4; ++i) level[i] = sound.Level(faded - 240 + 60 * i, faded - 180 + 60 * i);
            for (int i = 1; i < 4; ++i) EXPECT_LT(level[i], level[i - 1] * 1.05) << "quarter " << i;
            EXPECT_LT(level[3], level[0] * 0.75);
            EXPECT_EQ(sound.Peak(faded - 10, faded - 1), 0) << "the music stopped";
            EXPECT_GT(sound.Level(title, title + 60), 300.0) << "the title's music";
        } else {
            // A click cuts a hold short; the fades run their 17 frames.
            EXPECT_NEAR(MarkFrame(r, "ending-2") - MarkFrame(r, "ending-1"), 2 + 34, 2);
            EXPECT_NEAR(MarkFrame(r, "ending-3") - MarkFrame(r, "ending-2"), 2 + 34, 2);
        }

        const SaveData save = ReadSaveData(run.SettingsFolder() / "save.dat");
        EXPECT_EQ(save.scenes, road.scenes) << "the scenes unlocked for the replay";
        EXPECT_EQ(save.albums, road.albums) << "the pictures' prefixes seen";
        EXPECT_EQ(save.ReadPages(), road.pages) << "the pages read, and the prologue seen";
        EXPECT_TRUE(save.slots.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Roads, Endings, testing::ValuesIn(kRoads),
                         [](const testing::TestParamInfo<Road>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nesu::test
