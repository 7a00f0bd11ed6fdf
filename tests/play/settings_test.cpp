// The settings dialogs opened from the menu during a page, changed and
// closed with OK, as the player sees and hears them and as nesu.ini keeps
// them: システム設定 (the window's colour, skipping, full screen, the
// text's face; its Default and a close that keeps everything), サウンド設定
// (a close that keeps the music's volume, the music louder, then off; the
// voices off and their test speaking anyway), 名前変更 (an empty name refused), and the menu's speeds.
#include <gtest/gtest.h>

#include "tests/play/dialog_log.h"
#include "tests/play/play_run.h"
#include "tests/play/settings_file.h"

namespace nesu::test {
namespace {

// A stretch of the message window below its text.
const Area kWindowTint{40, 545, 700, 585};

double MeanChannel(const Picture& p, Area area, int shift) {
    double sum = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) sum += Channel(p.At(x, y), shift);
    return sum / (static_cast<double>(area.right - area.left) * (area.bottom - area.top));
}

TEST(Settings, EachDialogsChangeShowsOrSoundsAtOnceAndLandsInTheSettingsFile) {
    ProgramRun run;
    run.WriteIni("[nesu]\nEnableSe=0\n");  // the music and the voices alone
    run.env["NESU_AUDIO_WAV"] = run.Path("sound.wav").string();
    run.script = PlayScript({"to_title.txt", "new_game.txt", "settings_dialogs.txt"});
    const ProgramResult r = run.Run();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    ASSERT_TRUE(r.Reached("page-6-heard")) << r.err;

    // システム設定 showed the settings: windowed, red 64 (its slider from
    // the top), skipping stopped at unread pages, the face in use; with
    // the red slider at the top, red is 255.
    const std::string system = "システム設定";
    EXPECT_EQ(DialogShown(r.err, system, 1028), std::vector<std::string>{"ウィンドウ checked"});
    EXPECT_EQ(DialogShown(r.err, system, 1032, 0), std::vector<std::string>{" at 191"});
    EXPECT_EQ(DialogShown(r.err, system, 1043), std::vector<std::string>{"未読でスキップ等を止める checked"});
    const std::vector<std::string> faces = DialogShown(r.err, system, 1037);
    ASSERT_GE(faces.size(), 3u);
    EXPECT_EQ(faces.back(), std::to_string(faces.size() - 2) + ": ＭＳ 明朝 selected");
    EXPECT_EQ(DialogShown(r.err, system, 1032, 1), std::vector<std::string>{" at 0"});
    // The window turned red at once, the rest of the page as it was; the
    // skip button shows on this unread page now.
    const Picture page = run.Shot("page-1"), red = run.Shot("red");
    EXPECT_TRUE(Same(red, page, kScene));
    EXPECT_GT(MeanChannel(red, kWindowTint, 16), MeanChannel(page, kWindowTint, 16) + 80);
    EXPECT_NEAR(MeanChannel(red, kWindowTint, 8), MeanChannel(page, kWindowTint, 8), 2);
    EXPECT_GT(Differing(red, page, WindowButton(1)), 100u);
    // Default set 32, 32, 240, 160 in the sliders (255 - value); the close
    // box kept the red.
    for (auto [id, at] : {std::pair{1032, 223}, {1033, 223}, {1034, 15}, {1035, 95}})
        EXPECT_EQ(DialogShown(r.err, system, id, id == 1032 ? 2 : 0), std::vector<std::string>{" at " + std::to_string(at)});
    const Area left_of_buttons{0, 0, 740, 600};  // the page cursor blinks
    EXPECT_TRUE(Same(run.Shot("still-red"), red, left_of_buttons));
    // Another face: the same text printed again in it.
    const Picture face = run.Shot("new-face");
    EXPECT_TRUE(Same(face, red, kScene));
    EXPECT_TRUE(Same(face, red, kWindowTint));
    EXPECT_GT(Differing(face, red, kMessageText), 500u);

    // サウンド設定: the music at its slider's right end is louder; with
    // no music there is silence; the voice test speaks with the voices
    // off, and 琴音's line on the sixth page is silent.
    const std::string sound_dialog = "サウンド設定";
    EXPECT_EQ(DialogShown(r.err, sound_dialog, 1048), std::vector<std::string>{"あり checked"});
    EXPECT_EQ(DialogShown(r.err, sound_dialog, 1053), std::vector<std::string>{" at 50"});
    EXPECT_EQ(DialogShown(r.err, sound_dialog, 1046), std::vector<std::string>{"あり"}) << "the voices off";
    const MixedSound sound = ReadMixedSound(run.Path("sound.wav"));
    const uint64_t music = MarkFrame(r, "music"), louder = MarkFrame(r, "louder"),
                   no_music = MarkFrame(r, "no-music"), test = MarkFrame(r, "voice-test");
    const double before = sound.Level(music, music + 55);
    EXPECT_GT(before, 100.0);
    const uint64_t cancelled = MarkFrame(r, "cancelled");
    EXPECT_NEAR(sound.Level(cancelled + 5, cancelled + 60), before, 0.25 * before) << "the close box";
    EXPECT_GT(sound.Level(louder + 5, louder + 60), 1.5 * before);
    EXPECT_EQ(sound.Peak(no_music + 5, test), 0);
    EXPECT_GT(sound.Level(test, test + 60), 200.0) << "the voice test";
    EXPECT_EQ(sound.Peak(MarkFrame(r, "page-5"), MarkFrame(r, "page-6-heard")), 0) << "no voice, no music";

    // 名前変更: the names shown; an empty one kept the dialog open.
    const std::string names = "主人公名変更";
    EXPECT_EQ(DialogShown(r.err, names, 1061), std::vector<std::string>{"朝霧"});
    EXPECT_EQ(DialogShown(r.err, names, 1062, 0), std::vector<std::string>{"陽太"});
    EXPECT_EQ(DialogShown(r.err, names, 1062, 1), std::vector<std::string>{""}) << "still open";
    const SaveData save = ReadSaveData(run.SettingsFolder() / "save.dat");
    EXPECT_EQ(save.HeroName(0), "山田");
    EXPECT_EQ(save.HeroName(1), "太郎");

    EXPECT_TRUE(run.Ini().find("FullScreen=1") != std::string::npos);
    EXPECT_EQ(ReadSettingsValues(run.Ini()),
              SettingsWith({{"FullScreen", "1"},
                            {"TextSkip1", "0"},
                            {"BaseColor", "255,64,240,160"},
                            {"FontName", faces[1].substr(3)},
                            {"EnableVoice", "0"},
                            {"EnableBgm", "0"},
                            {"EnableSe", "0"},
                            {"BgmVolume", "100"},
                            {"SkipFrame", "2"},
                            {"MessageWait", "3"},
                            {"MessageSkip", "4"}}));
}

}  // namespace
}  // namespace nesu::test
