// The built program on the headless backend, run as a player runs it: its
// settings folder and nesu.ini, the single instance, the data folders,
// development mode, sound off, the menu commands, the close question and
// the errors that stop it.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tests/main/program_run.h"
#include "tests/main/shell_state.h"
#include "tools/picture_writers/picture_writers.h"
#include "tools/safpack/folder_tree.h"
#include "tools/safpack/saf_writer.h"

namespace nesu::test {
namespace {

// Script lines that take the brand splash away with three clicks (one in
// its fade-in, one in its hold, one in its fade-out), from frame `at`.
std::string SkipSplash(int at = 20) {
    // The first two lines share the absolute frame, and each "+n" counts from the line before it.
    // With `at` 20 the presses fall on frames 20, 26 and 32 and the last release on 33, so an
    // absolute frame written after these lines has to lie beyond `at` + 13.
    const std::string t = std::to_string(at);
    return t + " move 400 300\n" + t +
           " button-down left\n"
           "+1 button-up left\n"
           "+5 button-down left\n"
           "+1 button-up left\n"
           "+5 button-down left\n"
           "+1 button-up left\n";
}

// Script lines from frame `at`: the splash taken away, the title's
// "はじめから" clicked once the title has risen, and the first page's
// message printed and waiting (mark "page"), with screenshots of the title
// and the page unless `shots` is false. Lines after it count on.
std::string ToFirstPage(int at = 20, bool shots = true) {
    // Both variants end their first piece without a line break, so that " move" completes the "+0"
    // or "+40" line. The timing is therefore the same with and without screenshots: from `at` 20
    // the pointer moves at frame 73, the button goes down at 75 and up at 76, and "page" is marked
    // at 326.
    return SkipSplash(at) + (shots ? "+40 screenshot shots/title.png\n+0" : "+40") +
           " move 640 368\n"
           "+2 button-down left\n"
           "+1 button-up left\n" +
           (shots ? "+250 screenshot shots/page.png\n+0" : "+250") + " mark page\n";
}

// Script lines that save into the third slot through the menu (mark "save"
// when the dialog is up).
const char kSaveInSlot3[] =
    "+1 command 40010\n"
    "dialog mark save\n"
    "+0 dialog select 1021 2\n"
    "+0 dialog click 1\n";

// Script lines that press and let go of a key combination, with `held`
// (such as a "box" line) while both are down.
std::string Keys(const std::string& first, const std::string& second, const std::string& held = "") {
    // The keys come up in the reverse order of their presses. `held` is put in as it stands, so it
    // has to bring its own line break, or it would run into the following key-up line.
    return "+1 key-down " + first + "\n+1 key-down " + second + "\n" + held + "+1 key-up " + second +
           "\n+1 key-up " + first + "\n";
}

// Two screenshots alike but for the message window's button column, where
// the page cursor blinks and the skip button comes and goes with the page's
// read flag.
bool SameButTheButtons(const Picture& a, const Picture& b) {
    // A picture that could not be read never counts as alike, not even to another one. Only `a`
    // needs the test for empty: an empty `b` has the size 0 by 0 and fails the size comparison, so
    // At is reached only with pixels on both sides.
    if (a.empty() || a.width != b.width || a.height != b.height) return false;
    // The part left out is the corner from x 740 and y 440 on, 60 by 160 pixels of an 800 by 600
    // picture. Everything else has to match exactly, without tolerance.
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (!(x >= 740 && y >= 440) && a.At(x, y) != b.At(x, y)) return false;
    return true;
}

// The value of a key in the settings text, or "(none)".
std::string IniValue(const std::string& ini, const std::string& key) {
    // The line break in front lets the key match only at the start of a line, so a longer key that
    // ends in the same letters is not taken for it. Sections are not looked at, and the first
    // match wins.
    const std::string prefix = "\n" + key + "=";
    // The text gets a line break in front as well, so that a key on the very first line is found.
    const size_t at = ("\n" + ini).find(prefix);
    if (at == std::string::npos) return "(none)";
    // `at` counts in the text with the extra line break, one more than in `ini`, hence the -1. For
    // "A=5\n" and the key "A", the prefix has 3 characters and is found at 0, so the value starts
    // at index 2, the "5".
    const size_t start = at + prefix.size() - 1;
    // On a last line without a line break, find gives npos, the length becomes huge, and substr
    // cuts it at the end of the text.
    return ini.substr(start, ini.find('\n', start) - start);
}

// The plain first run, from an empty documents folder to the first page. The three screenshots
// have to show something and differ from one to the next, which proves that the script's clicks
// moved the program on.
TEST(Program, TheFirstStartMakesTheSettingsFolderAndWritesEveryKey) {
    ProgramRun run;
    // The splash is taken at frame 40, before the first click at 60. The title then follows at
    // frame 113 and the page at 366.
    run.script = "40 screenshot shots/splash.png\n" + ToFirstPage(60);
    // ProgramRun makes only the runtime and temporary folders beforehand. A documents folder found
    // after the run is thus the program's own doing.
    ASSERT_FALSE(fs::exists(run.Path("docs")));
    const ProgramResult r = run.Run();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(r.Reached("page")) << r.err;
    // An 800 by 600 screen has 480000 pixels, so this asks for about a fifth of them to be lit. A
    // missing screenshot reads as an empty picture with 0 lit pixels and fails here too.
    EXPECT_GT(LitPixels(run.Shot("splash")), 100000u) << "the brand splash is on screen";
    EXPECT_GT(LitPixels(run.Shot("title")), 100000u) << "then the title";
    EXPECT_GT(LitPixels(run.Shot("page")), 100000u) << "then the game's first page";
    EXPECT_NE(run.Shot("splash"), run.Shot("title"));
    EXPECT_NE(run.Shot("title"), run.Shot("page"));
    EXPECT_TRUE(fs::is_directory(run.SettingsFolder()));
    EXPECT_EQ(run.Ini(), kDefaultSettingsText);
    EXPECT_TRUE(fs::exists(run.SettingsFolder() / "save.dat")) << "the session's save database lives beside it";
    // The tests of failed starts take a log without "DirectX" to mean that the engine did not
    // start. This check keeps that meaningful, as it shows that an ordinary start does log the
    // text.
    EXPECT_TRUE(r.Logged("DirectX=700\n"));
}

TEST(Program, TheSettingsAreWrittenBackInTheirFormatsKeepingWhatTheProgramDoesNotKnow) {
    ProgramRun run;
    // The file mixes a foreign section, an unknown key, values out of range and a colour with two
    // of its four parts, and it leaves out many keys. Each of these has its own expected outcome
    // below.
    run.WriteIni(
        "; written by hand\n"
        "[other]\n"
        "Key=1\n"
        "\n"
        "[nesu]\n"
        "FullScreen=1\n"
        "DisplaySpeed=7\n"
        "MainVolume=300\n"
        "BgmVolume=-5\n"
        "SkipFrame=-3\n"
        "Unknown=kept\n"
        "MessageWait=9\n"
        "BaseColor=1,2\n"
        "FontName=IPAGothic\n"
        "Options=-w -s\n");
    // Start removes an inherited NESU_AUDIO_WAV but applies `env` last, so this value reaches the
    // program. Without it the missing sound file at the end would prove nothing about -s.
    run.env["NESU_AUDIO_WAV"] = run.Path("sound.wav").string();
    run.script = SkipSplash() + "120 mark played\n";
    const ProgramResult r = run.Run();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(r.Reached("played")) << r.err;
    // The whole text is compared, so the order counts too: lines already there keep their places,
    // and absent keys follow at the end of the section. Not every bad number is treated alike: 300
    // comes back as 44, which is 300 - 256, while -5 comes back as 0. The short BaseColor keeps
    // its 1 and 2 and gains the other two parts.
    EXPECT_EQ(run.Ini(),
              "; written by hand\n"
              "[other]\n"
              "Key=1\n"
              "\n"
              "[nesu]\n"
              "FullScreen=0\n"  // -w of the Options: the window
              "DisplaySpeed=1\n"
              "MainVolume=44\n"
              "BgmVolume=0\n"
              "SkipFrame=1\n"
              "Unknown=kept\n"
              "MessageWait=2\n"
              "BaseColor=1,2,240,160\n"
              "FontName=IPAGothic\n"
              "Options=-w -s\n"
              "TextSkip1=1\n"
              "TextSkip2=1\n"
              "EnableVoice=1\n"
              "EnableBgm=1\n"
              "EnableSe=1\n"
              "VoiceVolume=50\n"
              "SeVolume=50\n"
              "RefreshRate=0\n"
              "SoundFreq=0\n"
              "SoundPriority=0\n"
              "StreamSize=4\n"
              "MessageSkip=3\n");
    EXPECT_FALSE(fs::exists(run.Path("sound.wav"))) << "-s of the Options: no sound output was opened";
}

// Two runs normally have separate runtime folders and so never meet. Here the second is pointed at
// the first one's folder, which makes them contend for the same lock file.
TEST(Program, ASecondInstanceEndsAtOnceWithExitCode0) {
    ProgramRun first;
    // The clicks wait until frame 600, which keeps the first program in its splash long after
    // "running" is marked at 30 and gives the second one time to start and end meanwhile.
    first.script = "30 mark running\n" + SkipSplash(600) + "700 mark played\n";
    first.Start();
    // The second program may start only once the first is known to run. Started earlier, it could
    // take the lock itself and the roles would be swapped.
    ASSERT_TRUE(first.WaitForMark("running")) << first.StandardError();

    ProgramRun second;
    second.runtime = first.Path("runtime");
    second.script = "0 mark second\n";
    const ProgramResult s = second.Run();
    EXPECT_EQ(s.exitCode, 0) << s.err;
    // One line says why, and nothing else happens: no frame, no box.
    EXPECT_EQ(s.err, "Another copy of the program is running: it holds the lock " +
                         first.Path("runtime/NESU.lock").string() + "\n");
    EXPECT_FALSE(fs::exists(second.Path("docs"))) << "nor looked at its settings";

    const ProgramResult f = first.Wait();
    EXPECT_EQ(f.exitCode, 0) << f.err;
    EXPECT_TRUE(f.Reached("played")) << "the first one went on undisturbed";
}

TEST(Program, RelativePathsOfTheEnvironmentCountFromTheFolderTheProgramStartsIn) {
    // The program in a folder of its own, so that whatever lands beside it
    // shows.
    GameLayout layout;
    layout.PutDemoArchives("data");
    ProgramRun run;
    // The program's folder, its data and the folder it starts in are three different places here,
    // so a path resolved against the wrong one leaves its file where the checks below do not look,
    // or beside the program.
    run.program = layout.Program();
    run.workingFolder = run.Path(".");
    // Start sets absolute paths for the script and the documents folder. `env` is applied after
    // them, so these relative names replace them, while the files themselves are still looked for
    // in the run's folder.
    run.env["NESU_SCRIPT"] = "script.txt";
    run.env["NESU_AUDIO_WAV"] = "sound.wav";
    run.env["NESU_DOCUMENTS"] = "docs";
    run.script = SkipSplash() + "400 screenshot shots/game.png\n400 mark played\n";
    const ProgramResult r = run.Run();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(r.Reached("played")) << r.err;
    EXPECT_GT(LitPixels(run.Shot("game")), 100000u) << "the screenshot beside the script";
    // 44 bytes of WAV header plus 176400 bytes, which is one second of 16-bit stereo samples at
    // 44100 Hz. A file with a header alone does not pass.
    EXPECT_GT(ReadText(run.Path("sound.wav")).size(), 44u + 44100u * 4u) << "the sound where it was asked for";
    EXPECT_EQ(run.Ini(), kDefaultSettingsText) << "the settings in the documents folder given";
    EXPECT_TRUE(fs::exists(run.SettingsFolder() / "save.dat")) << "and the save database beside them";
    std::vector<std::string> beside;
    // The listing is compared as a whole, so a stray log, lock or settings file in bin/ fails the
    // test whatever it is called.
    for (const auto& e : fs::directory_iterator(layout.Path("bin"))) beside.push_back(e.path().filename().string());
    EXPECT_EQ(beside, std::vector<std::string>{"nesu"}) << "nothing beside the program";
}

TEST(Program, TheSpeedAndScreenCommandsAreWrittenBackAsTheirSettings) {
    // Most rows first choose another level, so that the last command has something to change.
    // MessageSkip shows why: a file without the key gets 3, as the test of the write-back above
    // expects, so 40023 alone would give 3 even if it did nothing. 40001 is a toggle: once gives
    // "1", twice gives "0".
    const struct {
        std::vector<int> commands;  // the last one is the row's
        std::string key;
        std::string value;
    } rows[] = {
        {{40008, 40004}, "SkipFrame", "1"},  {{40004, 40005}, "SkipFrame", "2"},
        {{40004, 40006}, "SkipFrame", "4"},  {{40004, 40007}, "SkipFrame", "8"},
        {{40004, 40008}, "SkipFrame", "16"}, {{40004, 40009}, "SkipFrame", "0"},
        {{40020, 40017}, "MessageWait", "3"}, {{40017, 40018}, "MessageWait", "2"},
        {{40017, 40019}, "MessageWait", "1"}, {{40017, 40020}, "MessageWait", "0"},
        {{40025, 40022}, "MessageSkip", "4"}, {{40022, 40023}, "MessageSkip", "3"},
        {{40022, 40024}, "MessageSkip", "2"}, {{40022, 40025}, "MessageSkip", "1"},
        {{40022, 40021}, "MessageSkip", "0"},  // the level without an item
        {{40001}, "FullScreen", "1"},         {{40001, 40001}, "FullScreen", "0"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key + " " + std::to_string(row.commands.back()));
        // Each row needs a new run with its own documents folder. Otherwise the setting written by
        // one row would be the starting value of the next.
        ProgramRun run;
        run.script = SkipSplash();
        for (int id : row.commands) run.script += "+10 command " + std::to_string(id) + "\n";
        run.script += "+10 mark done\n";
        const ProgramResult r = run.Run();
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(r.Reached("done")) << r.err;
        EXPECT_EQ(IniValue(run.Ini(), row.key), row.value);
    }
}

// A brand picture of one colour, which tells a splash of these data from
// the demo's own.
constexpr uint32_t kMarkedBrand = 0x20C040;
// A frame of the splash's hold (after its fade-in), with no click.
const char kSplashShot[] = "150 screenshot shots/splash.png\n160 mark splash\n";

void PutMarkedBrand(const fs::path& script_folder) {
    pictures::PngPicture p;
    p.width = 800;
    p.height = 600;
    // The three bytes are kMarkedBrand taken apart into red, green and blue. The two have to be
    // changed together, because ShowsMarkedBrand compares the screen with the constant.
    for (int i = 0; i < 800 * 600; ++i) p.rows.insert(p.rows.end(), {0x20, 0xC0, 0x40});
    fs::create_directories(script_folder);
    std::vector<uint8_t> png = pictures::WritePng(p);
    // Opening the stream replaces a brand.png that is already there, so this has to come after an
    // archive is unpacked into the same folder. The other way round, the unpacked file could
    // overwrite the marked one.
    std::ofstream(script_folder / "brand.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

// The demo's script archive with the marked brand, packed into `folder`.
void PutMarkedScriptArchive(GameLayout& layout, const std::string& folder) {
    // The archive goes through a loose folder: unpacked, given the new picture and packed again. A
    // failed ASSERT leaves only this helper, with the failure recorded, and the calling test goes
    // on. ASSERT also requires the helper to return void.
    layout.UnpackDemoArchive("script.saf", "unpacked");
    PutMarkedBrand(layout.Path("unpacked"));
    std::string error;
    safpack::FolderRules rules;
    rules.pack = true;
    std::optional<safpack::SafNode> tree = safpack::ReadFolderTree(layout.Path("unpacked").string(), rules, &error);
    ASSERT_TRUE(tree) << error;
    auto bytes = safpack::BuildSafArchive(*tree, safpack::SafOptions{}, &error);
    ASSERT_TRUE(bytes) << error;
    ASSERT_TRUE(safpack::WriteFileBytes(layout.Path(folder + "/script.saf").string(), *bytes));
}

// The splash blends its picture over black, which may take a step off each
// channel.
bool ShowsMarkedBrand(const Picture& shot) {
    if (shot.empty()) return false;
    // One pixel in the middle of the 800 by 600 screen is enough, as the marked picture has a
    // single colour.
    const uint32_t p = shot.At(400, 300);
    for (int shift : {16, 8, 0}) {
        // The shift binds before the mask, so this takes out one channel at a time. Blending over
        // black can only darken, so the range is open downwards only: green 0xC0 is 192 and passes
        // from 190 to 192, while 193 does not.
        const int got = static_cast<int>(p >> shift & 0xFF), want = static_cast<int>(kMarkedBrand >> shift & 0xFF);
        if (got < want - 2 || got > want) return false;
    }
    return true;
}

TEST(Program, TheDataComeFromTheProgramFolderWhenSystemSafIsThereElseFromDataBesideIt) {
    const struct {
        const char* what;
        std::function<void(GameLayout&)> put;
        bool marked;  // the splash is the marked one of bin/
    } cases[] = {
        {"only beside the program", [](GameLayout& l) { l.PutDemoArchives("bin"); }, false},
        {"only in ../data/", [](GameLayout& l) { l.PutDemoArchives("data"); }, false},
        {"both: the program folder's, all three",
         [](GameLayout& l) {
             // Both folders hold a full set, and only the script archive in bin/ carries the
             // marked brand. It is left out of the names copied to bin/ because the marked one is
             // written there instead.
             l.PutDemoArchives("data");
             l.PutDemoArchives("bin", {"system.saf", "sound.saf"});
             PutMarkedScriptArchive(l, "bin");
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new layout for every case, since what one case puts down would decide where the next
        // one's data come from. copy_file also throws when its target exists.
        GameLayout layout;
        c.put(layout);
        ProgramRun run;
        run.program = layout.Program();
        run.script = kSplashShot;
        const ProgramResult r = run.Run();
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(r.Reached("splash"));
        EXPECT_GT(LitPixels(run.Shot("splash")), 100000u);
        // Compared in both directions: a marked splash where the demo's own belongs is as much a
        // failure as the reverse.
        EXPECT_EQ(ShowsMarkedBrand(run.Shot("splash")), c.marked);
    }
}

TEST(Program, DevelopmentModeReadsTheLooseFoldersUnlessMinusA) {
    GameLayout layout;
    layout.PutDemoArchives("data");
    layout.UnpackDemoArchive("script.saf", "data/script/data");
    layout.UnpackDemoArchive("sound.saf", "data/script/sound");
    // Only the loose folder gets the marked brand, and data/script.saf keeps the demo's own. The
    // splash thereby tells which of the two was read, although the layout is the same for both
    // runs.
    PutMarkedBrand(layout.Path("data/script/data"));
    for (bool ignore_loose : {false, true}) {
        SCOPED_TRACE(ignore_loose ? "-a" : "loose folders");
        ProgramRun run;
        run.program = layout.Program();
        if (ignore_loose) run.args = {"-a"};
        // The splash shot needs frames without a click and ends at 160. The clicks therefore start
        // at 170 and end at 183, well before the game is shot at 300.
        run.script = std::string(kSplashShot) + SkipSplash(170) + "300 screenshot shots/game.png\n300 mark played\n";
        const ProgramResult r = run.Run();
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(r.Reached("played")) << r.err;
        EXPECT_EQ(ShowsMarkedBrand(run.Shot("splash")), !ignore_loose);
        EXPECT_GT(LitPixels(run.Shot("game")), 100000u) << "the game plays from either";
    }
}

TEST(Program, MissingGameDataAreNamedInOneBoxAndEndTheProgramWithExitCode1) {
    // system.saf is the file that decides between bin/ and data/, so when it is nowhere, both of
    // its places are named, but script.saf and sound.saf only in data/. Once it is found in data/,
    // only what is still absent there is named.
    const struct {
        const char* what;
        std::vector<std::string> system_in;  // folders that get the demo's system.saf
        bool others = false;                 // script.saf and sound.saf beside it
        bool loose_script = false;           // data/script/data/_start.txt (development mode)
        std::vector<std::string> named;      // what the box names, from the layout's folder
    } cases[] = {
        {"nothing anywhere", {}, false, false,
         {"bin/system.saf", "data/system.saf", "data/script.saf", "data/sound.saf"}},
        {"system.saf alone", {"data"}, false, false, {"data/script.saf", "data/sound.saf"}},
        {"loose script folder without its sound folder", {"data"}, true, true, {"data/script/sound"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GameLayout layout;
        for (const std::string& folder : c.system_in) {
            layout.PutDemoArchives(folder, {"system.saf"});
            if (c.others) layout.PutDemoArchives(folder, {"script.saf", "sound.saf"});
        }
        // This one file is enough to turn on development mode. The loose sound folder is then
        // required, although sound.saf lies in data/.
        if (c.loose_script) WriteText(layout.Path("data/script/data/_start.txt"), "あ\n");
        ProgramRun run;
        run.program = layout.Program();
        run.script = "0 mark started\n";
        const ProgramResult r = run.Run();
        EXPECT_EQ(r.exitCode, 1) << r.err;
        // The log shows a line break inside a box as a backslash and an "n", hence the doubled
        // backslash. A box thus stays on one line, which is how Boxes() collects it.
        std::string text = "データがありません。";
        for (const std::string& n : c.named) text += "\\n" + layout.Path(n).string();
        EXPECT_EQ(r.Boxes(), std::vector<std::string>{"\"エラー\": " + text + " -> ok"}) << r.err;
        EXPECT_FALSE(r.Logged("Exception Error")) << "missing data are not an error of the program";
        EXPECT_EQ(run.Ini(), kDefaultSettingsText) << "the settings are written back";
    }
}

TEST(Program, TheCloseBoxAndExitAskWithNoAsTheDefault) {
    ProgramRun run;
    // The first two questions get no "box answer" line and so show the default answer. Only the
    // last one is answered, and the program has to end before the mark 30 frames later.
    run.script = SkipSplash() +
                 "+10 close\n"
                 "+10 command 40000\n"
                 "+10 command 40002\n"  // F10's command: nothing of its own
                 "+10 mark kept\n"
                 "+10 command 40005\n"  // a setting to find written back
                 "+10 close\n"
                 "box answer yes\n"
                 "+30 mark after\n";
    const ProgramResult r = run.Run();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string question = "\"終了\": 終了してもよろしいですか？ -> ";
    // Three boxes for four commands and closes that could ask: 40002 and the setting command 40005
    // add none, or the list would be longer.
    EXPECT_EQ(r.Boxes(), (std::vector<std::string>{question + "no", question + "no", question + "yes"})) << r.err;
    EXPECT_TRUE(r.Reached("kept")) << "No leaves the game running";
    EXPECT_FALSE(r.Reached("after")) << "Yes ends it";
    // 40005 sets SkipFrame to 2, as in the table of commands above. Finding it here shows that
    // quitting by the close box saves what was changed during the run.
    EXPECT_EQ(IniValue(run.Ini(), "SkipFrame"), "2");
}

TEST(Program, ThePlayersQuitDuringTheSplashOrWithF12EndsTheProgramInOrderWithExitCode0) {
    const struct {
        const char* what;
        std::string script;
        // The close box asks once before it ends the program, while F12 ends it without a
        // question.
        size_t boxes;
    } cases[] = {
        {"the close box during the splash", "100 mark splash\n+1 close\nbox answer yes\n+30 mark after\n", 1},
        {"F12 in the game", SkipSplash() + "+20 mark splash\n+1 key-down 0x58\n+30 mark after\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramRun run;
        // The setting is changed at frame 10, ahead of both scripts, whose first frames are 100
        // and 20. That way either manner of quitting has a changed value to write back.
        run.script = "10 command 40006\n" + c.script;
        const ProgramResult r = run.Run();
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(r.Reached("splash")) << r.err;
        EXPECT_FALSE(r.Reached("after"));
        EXPECT_EQ(r.Boxes().size(), c.boxes) << r.err;
        EXPECT_FALSE(r.Logged("Exception Error")) << r.err;
        EXPECT_EQ(IniValue(run.Ini(), "SkipFrame"), "4") << "written back";
    }
}

TEST(Program, CtrlZAsksEvenWhileTheScenarioCommandsAreGreyedAndYesPlaysThePageAgain) {
    // Ctrl+Z during the splash, where the scenario commands are greyed: the
    // load command is ignored, the accelerator asks. Then at the second
    // page of the game.
    ProgramRun run;
    // The first attempt takes frames 100 to 104, while the splash is still up, and the clicks
    // begin at 120. The answer lines stand between press and release, because the question opens
    // while the keys are down.
    run.script = "100 command 40011\n" + Keys("0x1D", "0x2C", "box answer no\n") + ToFirstPage(120) +
                 "+1 button-down left\n"
                 "+1 button-up left\n"
                 "+200 screenshot shots/second.png\n" +
                 Keys("0x1D", "0x2C", "box answer yes\n") +
                 "+200 screenshot shots/again.png\n"
                 "+0 mark after\n";
    const ProgramResult r = run.Run();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(r.Logged("headless: command 40011 ignored: its menu item \"ロードする(L)\" is greyed")) << r.err;
    const std::string question = "\"確認\": シナリオを少し戻ります。よろしいですか？ -> ";
    EXPECT_EQ(r.Boxes(), (std::vector<std::string>{question + "no", question + "yes"})) << r.err;
    EXPECT_TRUE(r.Reached("after")) << "the game goes on";
    // The first comparison shows that the click had turned the page before the second question.
    // The next one then shows that the game came back to that page and not to the first.
    EXPECT_FALSE(SameButTheButtons(run.Shot("page"), run.Shot("second")));
    EXPECT_TRUE(SameButTheButtons(run.Shot("second"), run.Shot("again"))) << "the page was played again";
}

// A development layout whose start file is the given text (UTF-8, stored
// in CP932) over the demo's other data.
void PutLooseGame(GameLayout& layout, const std::string& start_utf8) {
    layout.PutDemoArchives("data", {"system.saf"});
    layout.UnpackDemoArchive("script.saf", "data/script/data");
    layout.UnpackDemoArchive("sound.saf", "data/script/sound");
    // Written last, so that it replaces a _start.txt unpacked from the archive. The engine's
    // scripts are in CP932, hence the way through UTF-16.
    WriteText(layout.Path("data/script/data/_start.txt"), Utf16ToCp932(Utf8ToUtf16(start_utf8)));
}

TEST(Program, AnErrorThatStopsTheGameIsReportedAfterTheSettingsAreWrittenBackWithExitCode1) {
    const struct {
        const char* what;
        std::string start;
        std::string trace;   // the engine's own line on standard error
        std::string report;  // the end of the box's text, lines joined by "\n"
    } cases[] = {
        {"runtime error", "あ\n.JMP NOWHERE\n", "_start.txt(3): Runtime Error: ラベルが見つかりません。[NOWHERE]\n",
         "Type: 0\\nSource: _start.txt\\nLine: 3\\nPtr: 0000000000000000\\nMessage: ラベルが見つかりません。[NOWHERE]"},
        {"compile error", "あ\n.JMP\n", "",
         "Type: 0\\nSource: _start.txt\\nLine: 3\\nPtr: 0000000000000000\\nMessage: syntax error"},
        // An error exception of a command inside the script run.
        {"damaged picture", "あ\n.GRP BGZ0000\nい\n", "", "Message: Script Error: JPEG decode error 'BGZ0000'."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GameLayout layout;
        PutLooseGame(layout, c.start);
        // The broken picture is there in all cases, but only the last script loads it.
        WriteText(layout.Path("data/script/data/BGZ0000.jpg"), "not a JPEG");
        ProgramRun run;
        run.program = layout.Program();
        // The setting is changed at frame 15, before the clicks that lead to the error, so its
        // value in nesu.ini proves the write-back. "after" lies 200 frames behind the first page
        // and must not be reached.
        run.script = "15 command 40005\n15 mark splash\n" + ToFirstPage(20) + "+200 mark after\n";
        const ProgramResult r = run.Run();
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_TRUE(r.Reached("splash")) << r.err;
        EXPECT_FALSE(r.Reached("after"));
        if (!c.trace.empty()) {
            EXPECT_TRUE(r.Logged(c.trace)) << r.err;
        }
        EXPECT_TRUE(r.Logged("Exception Error:\n    Type: 0\n")) << r.err;
        const std::vector<std::string> boxes = r.Boxes();
        ASSERT_EQ(boxes.size(), 1u) << r.err;
        // rfind with position 0 tests only the beginning of the text, which here is the caption.
        EXPECT_EQ(boxes[0].rfind("\"Ostrevane 体験版 Exception Error\": ", 0), 0u) << boxes[0];
        EXPECT_NE(boxes[0].find(c.report), std::string::npos) << boxes[0];
        // The caption has a quotation mark between "Error" and the colon, so "Exception Error:"
        // finds the debug output and not the box's own line.
        EXPECT_LT(r.err.find("Exception Error:"), r.err.find("headless: message box")) << "the box comes last";
        EXPECT_EQ(IniValue(run.Ini(), "SkipFrame"), "2") << "the settings were written back";
    }
}

TEST(Program, SoundOffWithMinusSOpensNoOutput) {
    for (bool silent : {false, true}) {
        SCOPED_TRACE(silent ? "-s" : "sound on");
        ProgramRun run;
        if (silent) run.args = {"-s"};
        run.env["NESU_AUDIO_WAV"] = run.Path("sound.wav").string();
        run.script = SkipSplash() + "400 screenshot shots/game.png\n400 mark played\n";
        const ProgramResult r = run.Run();
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(r.Reached("played")) << r.err;
        EXPECT_GT(LitPixels(run.Shot("game")), 100000u) << "the game plays either way";
        // A missing file reads as an empty text, so the silent run needs no separate test for
        // whether the file exists.
        const std::string wav = ReadText(run.Path("sound.wav"));
        if (silent) {
            EXPECT_TRUE(wav.empty()) << "no output was opened";
        } else {
            // The scenario's music and train sound from the first page on.
            ASSERT_GT(wav.size(), 44u + 44100u * 4u);
            size_t loud = 0;
            // Samples start behind the 44-byte header and take two bytes each. The test on i + 1
            // keeps a lone last byte from being read as half a sample.
            for (size_t i = 44; i + 1 < wav.size(); i += 2) {
                // Low byte first. The casts to unsigned keep a byte of 0x80 or more from spreading
                // its sign over the other one: 0x18 and 0xFC make 0xFC18, which is -1000 and just
                // not loud.
                const int16_t v = static_cast<int16_t>(static_cast<uint8_t>(wav[i]) | static_cast<uint8_t>(wav[i + 1]) << 8);
                loud += v > 1000 || v < -1000;
            }
            EXPECT_GT(loud, 1000u);
        }
    }
}

TEST(Program, TheOptionsOfTheCommandLine) {
    {
        SCOPED_TRACE("--SELDRIVER: Cancel in the driver dialog takes the first driver");
        ProgramRun run;
        run.args = {"--seldriver"};
        // The dialog lines carry no frame of their own: they wait for the dialog to be up. The
        // splash clicks follow at their frame after Escape has closed it.
        run.script = "dialog mark drivers\n+0 dialog escape\n" + SkipSplash() + "200 mark played\n";
        const ProgramResult r = run.Run();
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(r.Reached("drivers")) << r.err;
        EXPECT_TRUE(r.Reached("played")) << r.err;
    }
    for (bool debug : {false, true}) {
        SCOPED_TRACE(debug ? "-d2 keeps the debug popup" : "without -d it is gone");
        ProgramRun run;
        // The debug option is given in capitals here, so this also covers that case does not
        // matter. The other options only have to be accepted without stopping the game.
        run.args = {"-m", "-e", "-i", "-ox", debug ? "-D2" : "-q"};
        // The variables command is greyed outside the page break: a player
        // cannot choose it where the popup is there.
        run.script = SkipSplash() + "+10 command 40013\n+10 mark played\n";
        const ProgramResult r = run.Run();
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(r.Reached("played")) << r.err;
        // The log line is used as a probe for the popup: a command is reported as greyed only if
        // its menu item exists. With the popup the line has to appear, without it the line must be
        // absent.
        EXPECT_EQ(r.Logged("headless: command 40013 ignored: its menu item \"変数表示\" is greyed"), debug) << r.err;
    }
}

TEST(Program, FailuresOfTheStartShowTheirBoxAndEndWithExitCode1) {
    {
        SCOPED_TRACE("a response file that is not there");
        ProgramRun run;
        run.args = {"@" + run.Path("nothing.txt").string()};
        const ProgramResult r = run.Run();
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_EQ(r.Boxes(), std::vector<std::string>{"\"Error\": File not found '" + run.Path("nothing.txt").string() +
                                                      "' -> ok"});
        EXPECT_FALSE(r.Logged("DirectX")) << "the engine never started";
    }
    {
        SCOPED_TRACE("a settings folder that cannot be made");
        ProgramRun run;
        // WriteText makes docs/ and puts a plain file named brindlecot into it, so the settings
        // folder below that name cannot be created.
        WriteText(run.Path("docs/brindlecot"), "a file where the folder goes");
        const ProgramResult r = run.Run();
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_EQ(r.Boxes(), std::vector<std::string>{"\"エラー\": Error: 無効なディレクトリ名です。(" +
                                                      run.Path("docs").string() + "/brindlecot/nesu_trial/) -> ok"});
        EXPECT_FALSE(r.Logged("DirectX")) << "the engine never started";
    }
    struct NoDisplay {
        const char* display;
        const char* why;
    } no_displays[] = {
        {"", "(neither DISPLAY nor WAYLAND_DISPLAY is set)"},
        {":65533", "(the display of DISPLAY=:65533 cannot be opened)"},
    };
    for (const NoDisplay& d : no_displays) {
        SCOPED_TRACE(std::string("the window without a display: DISPLAY=") + d.display);
        ProgramRun run;
        // With "gtk" Start passes neither a script nor a frame limit, so this run ends only
        // because the program itself gives up.
        run.platform = "gtk";
        // Start copies the environment of the test process. Both variables have to be overridden,
        // or on a desktop the program would find the real display and open its window there.
        run.env["DISPLAY"] = d.display;
        run.env["WAYLAND_DISPLAY"] = "";
        const ProgramResult r = run.Run();
        EXPECT_EQ(r.exitCode, 1) << r.err;
        // What is missing and how to give the game a display, then the
        // box, which has nowhere to show but standard error.
        const std::string said = std::string("nesu: no display was found ") + d.why +
                                 ". Start the game in a desktop session, or give it a virtual display with "
                                 "xvfb-run.\n";
        const size_t at = r.err.find(said);
        EXPECT_NE(at, std::string::npos) << r.err;
        // The search starts at the message found before, which checks the order as well: first the
        // reason, then the box's text.
        EXPECT_NE(r.err.find("エラー: ウィンドウを作成できませんでした。\n", at), std::string::npos) << r.err;
        EXPECT_FALSE(r.Logged("DirectX")) << "the engine never started";
        // Only the beginning is compared, so this holds the section and its first key and leaves
        // the other values open.
        EXPECT_EQ(run.Ini().rfind("[nesu]\nFullScreen=0\n", 0), 0u) << "the settings are written back";
    }
}

TEST(Program, ASettingsWriteBackThatFailsIsReportedAndLeavesTheOldFileAsItWas) {
    // A file bigger than the program may write: its rewrite fails as on a
    // full disk.
    const std::string big = std::string(kDefaultSettingsText) + "[notes]\n" + std::string(40000, ';') + "\n";
    // The file is written by the test process before the limit is set for the program. With over
    // 40000 bytes it exceeds the 32768 allowed, and since unknown sections are kept, its rewrite
    // would be as large.
    const struct {
        const char* what;
        std::function<void(ProgramRun&)> put;
        rlim_t fileSizeLimit;
        std::string reason;
    } cases[] = {
        {"nesu.ini is a folder", [](ProgramRun& run) { fs::create_directories(run.SettingsFolder() / "nesu.ini"); }, 0,
         "Is a directory"},
        {"the new file is beyond the file-size limit", [&](ProgramRun& run) { run.WriteIni(big); }, 32 * 1024,
         "File too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramRun run;
        c.put(run);
        run.fileSizeLimit = c.fileSizeLimit;
        run.script = SkipSplash() + "+10 command 40005\n+10 mark done\n";
        const ProgramResult r = run.Run();
        // By default the system kills a process that writes beyond its file-size limit with
        // SIGXFSZ, which Wait would report as 128 plus the signal's number. Exit code 0 shows that
        // the write came back as an error instead.
        EXPECT_EQ(r.exitCode, 0) << "the quit's own exit code\n" << r.err;
        EXPECT_TRUE(r.Reached("done")) << r.err;
        const std::string file = (run.SettingsFolder() / "nesu.ini").string();
        EXPECT_EQ(r.Boxes(), std::vector<std::string>{"\"エラー\": 設定を保存できませんでした。\\n" + file + "\\n" +
                                                      c.reason + " -> ok"})
            << r.err;
        EXPECT_TRUE(r.Logged("The settings could not be written to " + file + ": " + c.reason + "\n")) << r.err;
        if (c.fileSizeLimit == 0) {
            EXPECT_TRUE(fs::is_directory(file));
        } else {
            EXPECT_EQ(run.Ini(), big) << "the old file, whole";
        }
        std::vector<std::string> files;
        for (const auto& e : fs::directory_iterator(run.SettingsFolder())) files.push_back(e.path().filename().string());
        // The order of a directory listing is not defined, so the names are sorted before they are
        // compared.
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, (std::vector<std::string>{"nesu.ini", "save.dat"})) << "no temporary file left";
    }
}

TEST(Program, TheLoadDialogAndTheVariablesWindowOpenFromTheMenuAndEscapeChangesNothing) {
    const struct {
        const char* what;
        std::vector<std::string> args;
        int command;
    } cases[] = {
        {"the load dialog", {}, 40011},
        {"the variables window of the debug menu, at a page break", {"-d"}, 40013},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramRun run;
        run.args = c.args;
        // Both commands need a game at a page break: loading is greyed during the splash, and the
        // variables command outside a page break. The latter also needs -d, without which its menu
        // is gone.
        run.script = ToFirstPage() + "+30 command " + std::to_string(c.command) +
                     "\n"
                     "dialog mark opened\n"
                     "+0 dialog escape\n"
                     "+30 mark after\n";
        const ProgramResult r = run.Run();
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(r.Reached("opened")) << r.err;
        EXPECT_TRUE(r.Reached("after")) << "the game goes on";
        // Escape must close the dialog without a question or an error message.
        EXPECT_TRUE(r.Boxes().empty()) << r.err;
    }
}

// The slot numbers of save.dat's entries, and the bytes of its COMMON row.
struct SaveFile {
    // Ascending, and counted from 1: the dialog's row 2, counted from 0, is stored as number 3.
    std::vector<int> slots;
    std::string common;
};
SaveFile ReadSaveFile(const fs::path& path) {
    // A file that cannot be opened gives the same empty result as one without entries. Callers
    // that expect no slots cannot tell the two apart here.
    SaveFile out;
    sqlite3* db = nullptr;
    // Opened read-only, so that looking does not create a database that the program never made.
    // SQLite can hand out a handle even when opening fails, and it has to be closed then too.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return out;
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT number FROM entry ORDER BY number;", -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW) out.slots.push_back(sqlite3_column_int(st, 0));
    // Needed also after a failed prepare, which leaves the statement null, and finalizing null
    // does nothing. The variable can then be used for the second query.
    sqlite3_finalize(st);
    if (sqlite3_prepare_v2(db, "SELECT value_bin FROM global WHERE name='COMMON';", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        out.common.assign(static_cast<const char*>(sqlite3_column_blob(st, 0)),
                          static_cast<size_t>(sqlite3_column_bytes(st, 0)));
    // The blob belongs to the statement and is gone once this is called, so its bytes are copied
    // into `common` first.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// UTF-16LE bytes of a UTF-8 text, as the COMMON row stores the hero names.
std::string Utf16Bytes(const std::string& utf8) {
    const std::u16string text = Utf8ToUtf16(utf8);
    // Takes the units as they lie in memory, which is UTF-16LE on a little-endian machine, and
    // adds no terminator. "山田" gives the four bytes 71 5C 30 75.
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

TEST(Program, SaveAndLoadThroughTheMenuAndBackToTheTitle) {
    ProgramRun run;
    // The page is saved, left with a click and loaded again, so a load that did nothing would
    // still show the second page. Command 40003 then goes back to the title.
    run.script = ToFirstPage() + kSaveInSlot3 +
                 "+30 screenshot shots/notice.png\n"
                 // On to the second page, then back to the saved one.
                 "+200 move 400 300\n"
                 "+1 button-down left\n"
                 "+1 button-up left\n"
                 "+200 screenshot shots/second.png\n"
                 "+1 command 40011\n"
                 "dialog mark load\n"
                 "+0 dialog select 1021 2\n"
                 "+0 dialog click 1\n"
                 "+200 screenshot shots/loaded.png\n"
                 "+1 command 40003\n"
                 "+100 screenshot shots/title-again.png\n"
                 "+0 mark done\n";
    const ProgramResult r = run.Run();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(r.Reached("save") && r.Reached("load") && r.Reached("done")) << r.err;
    EXPECT_EQ(ReadSaveFile(run.SettingsFolder() / "save.dat").slots, std::vector<int>{3}) << "the third slot";
    EXPECT_FALSE(SameButTheButtons(run.Shot("page"), run.Shot("notice"))) << "セーブしました is shown";
    EXPECT_FALSE(SameButTheButtons(run.Shot("page"), run.Shot("second")));
    EXPECT_TRUE(SameButTheButtons(run.Shot("page"), run.Shot("loaded"))) << "the saved page again";
    // The title is compared in every pixel, as it has none of the page's blinking buttons.
    EXPECT_EQ(run.Shot("title"), run.Shot("title-again"));
}

TEST(Program, AFileSizeLimitFailsASaveWithTheSavesOwnBoxAndTheGameGoesOn) {
    // Below what a save needs (a slot with its thumbnail), above what the
    // start writes: the save's write fails where it would have ended the
    // process.
    ProgramRun run;
    // The limit holds for each file the program writes, not for their sum. It is set in the
    // program only, so the test's own files are not affected.
    run.fileSizeLimit = 64 * 1024;
    // No screenshots: they are bigger than the limit too.
    run.script = ToFirstPage(20, false) + kSaveInSlot3 +
                 "box mark refused\n"
                 "+30 mark after\n";
    const ProgramResult r = run.Run();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(r.Reached("save") && r.Reached("refused") && r.Reached("after")) << r.err;
    // The refused save has to show exactly one box, and the mark "refused" is set while it is up.
    // "after" then shows that the script went on once it was closed.
    const std::vector<std::string> boxes = r.Boxes();
    ASSERT_EQ(boxes.size(), 1u) << r.err;
    EXPECT_EQ(boxes[0].rfind("\"エラー\": セーブできませんでした。\\n", 0), 0u) << boxes[0];
    EXPECT_TRUE(ReadSaveFile(run.SettingsFolder() / "save.dat").slots.empty()) << "no slot was stored";
    // SQLite keeps this journal while a change is unfinished. Its absence shows that the failed
    // save was rolled back by the program and not left to the next start.
    EXPECT_FALSE(fs::exists(run.SettingsFolder() / "save.dat-journal")) << "nothing left to roll back";
}

TEST(Program, TheSettingsDialogsTheNameAndTheManualFromTheMenu) {
    ProgramRun run;
    // Each dialog is confirmed with control 1 before the next command is given. All of this
    // happens in one run, so the values checked below have to survive the later dialogs as well.
    run.script = ToFirstPage() +
                 // The sound settings: the main volume to its right end.
                 "+1 command 40027\n"
                 "dialog mark sound\n"
                 "+0 dialog track 1052 end\n"
                 "+0 dialog click 1\n"
                 // The system settings: full screen and fast drawing.
                 "+10 command 40028\n"
                 "dialog mark system\n"
                 "+0 dialog click 1029\n"
                 "+0 dialog click 1031\n"
                 "+0 dialog click 1\n"
                 // The hero's names.
                 "+10 command 40029\n"
                 "dialog mark names\n"
                 "+0 dialog type 1061 山田\n"
                 "+0 dialog type 1062 太郎\n"
                 "+0 dialog click 1\n"
                 // The manual over the game, left with the right button.
                 "+10 command 40030\n"
                 "+60 screenshot shots/manual.png\n"
                 "+1 button-down right\n"
                 "+1 button-up right\n"
                 "+60 mark done\n";
    const ProgramResult r = run.Run();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(r.Reached("sound") && r.Reached("system") && r.Reached("names") && r.Reached("done")) << r.err;
    const std::string ini = run.Ini();
    EXPECT_EQ(IniValue(ini, "MainVolume"), "100");
    EXPECT_EQ(IniValue(ini, "FullScreen"), "1") << "the dialog switched to full screen";
    EXPECT_EQ(IniValue(ini, "DisplaySpeed"), "1");
    const std::string common = ReadSaveFile(run.SettingsFolder() / "save.dat").common;
    // The name is searched for anywhere in the row, so the test does not depend on where in it the
    // names are stored.
    EXPECT_NE(common.find(Utf16Bytes("山田")), std::string::npos) << "the names are kept with the COMMON row";
    EXPECT_NE(common.find(Utf16Bytes("太郎")), std::string::npos);
    const Picture manual = run.Shot("manual");
    EXPECT_GT(LitPixels(manual), 100000u);
    EXPECT_FALSE(SameButTheButtons(run.Shot("page"), manual));
}

TEST(Program, AnInstalledProgramFindsItsDataInTheDataFolderBesideBin) {
    TempFolder prefix;
    // The paths are quoted because the command goes through the shell, where a space would split
    // them. Only standard output is thrown away, so the installer's error messages stay visible.
    const std::string command = std::string("\"") + NESU_CMAKE_COMMAND + "\" --install \"" + NESU_BUILD_DIR +
                                "\" --prefix \"" + prefix.path().string() + "\" > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    for (const char* name : {"bin/nesu", "data/system.saf", "data/script.saf", "data/sound.saf"})
        EXPECT_TRUE(fs::exists(prefix.path() / name)) << name;
    ProgramRun run;
    // The installed copy is started, not the one in the build folder, and it gets no hint where
    // its data are. The splash can only appear if it finds them from its own path.
    run.program = (prefix.path() / "bin/nesu").string();
    run.script = kSplashShot;
    const ProgramResult r = run.Run();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(r.Reached("splash")) << r.err;
    EXPECT_GT(LitPixels(run.Shot("splash")), 100000u);
}

}  // namespace
}  // namespace nesu::test
