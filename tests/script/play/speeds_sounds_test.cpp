// The settings put into effect (speed levels, channel volumes) and the
// rules of the sound naming, on the fake sound device whose buffers show
// the attenuation they were given.
#include <gtest/gtest.h>

#include "lib/archive/archive.h"
#include "lib/combase/com_ptr.h"
#include "script/frame/input_state.h"
#include "script/records/save_records.h"
#include "script/services/hero_names.h"
#include "script/services/sound_naming.h"
#include "script/services/speeds_volumes.h"
#include "script/state/game_state.h"
#include "sound/volume.h"
#include "tests/sound/sound_fixture.h"
#include "tests/support/u16.h"

namespace nesu {
namespace {

// Levels and values are checked both ways: a level sets the global, and a value put straight into
// the global reads back as a level. Values outside the tables fall back to level 2 for message
// speed and level 3 for auto delay, so 100 reads as 2.
TEST(SpeedLevels, LevelsReadTheTablesAndUnknownValuesReadAsTheDefaultLevel) {
    // Both globals outlive the test, so they are saved here and put back at the end. The checks
    // between are EXPECT, which do not return early, so a failed one still reaches the restore.
    const int saved_speed = MessageSpeedPercent, saved_delay = AutoDelay;
    struct Case {
        int level;
        int percent;
    } speeds[] = {{0, 0}, {1, 50}, {2, 200}, {3, 400}, {-1, 200}, {4, 200}};
    for (const Case& c : speeds) {
        SetMessageSpeedLevel(c.level);
        EXPECT_EQ(MessageSpeedPercent, c.percent) << c.level;
    }
    struct Back {
        int value;
        int level;
    } speed_levels[] = {{0, 0}, {50, 1}, {200, 2}, {400, 3}, {100, 2}, {7, 2}};
    for (const Back& b : speed_levels) {
        MessageSpeedPercent = b.value;
        EXPECT_EQ(GetMessageSpeedLevel(), b.level) << b.value;
    }
    // Case is reused here, with percent holding the expected delay. Levels 5 and -2 lie outside
    // the table and give 600, the same as level 3.
    Case delays[] = {{0, 0}, {1, 1}, {2, 100}, {3, 600}, {4, 1000}, {5, 600}, {-2, 600}};
    for (const Case& c : delays) {
        SetAutoSpeedLevel(c.level);
        EXPECT_EQ(AutoDelay, c.percent) << c.level;
    }
    // The last pair feeds in a delay of 2, not level 2. No level has that delay, so it reads as 3.
    Back delay_levels[] = {{0, 0}, {1, 1}, {100, 2}, {600, 3}, {1000, 4}, {2, 3}};
    for (const Back& b : delay_levels) {
        AutoDelay = b.value;
        EXPECT_EQ(GetAutoSpeedLevel(), b.level) << b.value;
    }
    MessageSpeedPercent = saved_speed;
    AutoDelay = saved_delay;
}

TEST(HeroNames, NumberSignsOneAndTwoBecomeTheNamesAndNothingElseChanges) {
    ClearCommonData();
    CopyString(CommonData.firstName, kHeroNameChars, test::U("太郎"));
    CopyString(CommonData.lastName, kHeroNameChars, test::U("山田"));
    struct Case {
        const char* text;
        const char* expanded;
    } cases[] = {{"#2#1です", "山田太郎です"}, {"#3と#", "#3と#"}, {"##1", "#太郎"}, {"", ""}};
    for (const Case& c : cases) EXPECT_EQ(Utf16ToUtf8(WithHeroNames(test::U(c.text))), c.expanded) << c.text;
    ClearCommonData();
}

TEST(AlbumNames, AreFoundIgnoringCaseAndNeverWithoutAList) {
    EXPECT_FALSE(HasAlbumName(u"BGA"));
    std::vector<std::u16string> album{u"BGA", u"EVB"};
    AlbumList = &album;
    EXPECT_TRUE(HasAlbumName(u"bga"));
    EXPECT_TRUE(HasAlbumName(u"EVB"));
    EXPECT_FALSE(HasAlbumName(u"BGB"));
    // The global points at a local vector, so it must be cleared before the vector goes out of
    // scope.
    AlbumList = nullptr;
}

class SoundNamingTest : public test::FakeDeviceTest {
protected:
    void SetUp() override {
        FakeDeviceTest::SetUp();
        ASSERT_EQ(Init(), 0);
        archive_.reset(OpenDirArchive(tones_.folder.U16("")));
        // SoundArchive is a plain borrowed pointer; archive_ keeps the ownership, so TearDown
        // clears the global before the fixture is destroyed.
        SoundArchive = archive_.get();
        ConfigData = DefaultConfigData();
        ConfigData.bgmVolume = 80;
        ConfigData.voiceVolume = 60;
        ConfigData.seVolume = 40;
        SkipMode = 0;
        InputState = INPUTSTATE{};
        for (CHANNELSTATE& c : ChannelState) c = CHANNELSTATE{};
    }
    void TearDown() override {
        for (int channel = 0; channel < 4; ++channel) StopStreamChannel(channel);
        SoundArchive = nullptr;
        ConfigData = DefaultConfigData();
        FakeDeviceTest::TearDown();
    }
    // Real attenuations run from -10000 (silent) to 0 (full), so 1 cannot be mistaken for one.
    static int32_t Attenuation(int channel) {
        test::FakeSoundBuffer* b = test::ChannelBuffer(channel);
        return b ? b->volume : 1;  // 1: no stream there
    }

    test::OggFiles tones_{{{"bgm/M", 22050, 1, 4000},
                           {"bgm/LONG_MUSIC_NAME_OF_20", 22050, 1, 4000},
                           {"voice/V", 22050, 1, 4000},
                           {"se/E", 22050, 1, 4000}}};
    // Declared after tones_, so it is released first, while the folder it was opened on still
    // exists.
    ComPtr<IArchive> archive_;
};

TEST_F(SoundNamingTest, EachKindPlaysFromItsFolderOnItsChannelAtItsVolume) {
    PlayBgmOrVoice(0, u"M", 0);
    PlayBgmOrVoice(3, u"V", 0);
    PlaySe(1, u"E", 1);
    PlaySe(2, u"E", 0);
    // Integer division cuts at each step: 80 * 255 / 100 is 204, then / 10 gives 20. Music and
    // effects take the extra division by ten; voice does not, so 60 gives 153.
    EXPECT_EQ(Attenuation(0), VolumeToAttenuation(80 * 255 / 100 / 10));
    EXPECT_EQ(Attenuation(3), VolumeToAttenuation(60 * 255 / 100));
    EXPECT_EQ(Attenuation(1), VolumeToAttenuation(40 * 255 / 100 / 10));
    EXPECT_EQ(Attenuation(2), VolumeToAttenuation(40 * 255 / 100 / 10));
    EXPECT_TRUE(test::ChannelBuffer(0)->looping);
    EXPECT_EQ(GetStreamChannel(0)->flags & SCF_LOOP, uint32_t{SCF_LOOP}) << "music loops";
    EXPECT_EQ(GetStreamChannel(3)->flags & SCF_LOOP, 0u);
    EXPECT_EQ(GetStreamChannel(1)->flags & SCF_LOOP, uint32_t{SCF_LOOP});
    EXPECT_EQ(GetStreamChannel(2)->flags & SCF_LOOP, 0u);
    // The channel record keeps the volume before it is turned into an attenuation.
    EXPECT_EQ(ChannelState[0].volume, 20);
    EXPECT_EQ(ChannelState[3].volume, 153);
    EXPECT_EQ(std::u16string(ChannelState[3].name), u"V");

    // Switched off: music and effects play silently; no voice plays.
    ConfigData.enableBgm = 0;
    ConfigData.enableSe = 0;
    ConfigData.enableVoice = 0;
    PlayBgmOrVoice(0, u"LONG_MUSIC_NAME_OF_20", 0);
    PlaySe(1, u"E", 0);
    PlayBgmOrVoice(3, u"V", 0);
    EXPECT_EQ(Attenuation(0), -10000);
    EXPECT_EQ(Attenuation(1), -10000);
    EXPECT_EQ(GetStreamId(3), -1) << "the voice that played is stopped too";
    // The record held "M" from the first play, so an empty name shows that it was cleared, not
    // just left alone.
    EXPECT_EQ(ChannelState[0].name[0], 0) << "a name the record cannot hold is not kept cut";
}

TEST_F(SoundNamingTest, NoVoiceStartsWhileSkippingUnlessForced) {
    struct Case {
        int skip;
        uint32_t held;
        int force;
        // Either skip mode, the right button or a shift key blocks the voice; left control does
        // not. The last row shows force winning over both a skip mode and a held shift.
        bool plays;
    } cases[] = {
        {0, 0, 0, true}, {1, 0, 0, false}, {2, 0, 0, false}, {0, INPUT_RBUTTON, 0, false},
        {0, INPUT_LSHIFT, 0, false}, {0, INPUT_LCTRL, 0, true}, {1, INPUT_RSHIFT, 1, true},
    };
    for (const Case& c : cases) {
        // A voice is started first with nothing held, so a blocked call must also stop the one
        // playing for the id to become -1.
        PlayBgmOrVoice(3, u"V", 0);
        ASSERT_NE(GetStreamId(3), -1);
        SkipMode = c.skip;
        InputState.held = c.held;
        PlayBgmOrVoice(3, u"V", c.force);
        EXPECT_EQ(GetStreamId(3) != -1, c.plays) << c.skip << " " << c.held << " " << c.force;
        // Reset before the next round, or its opening unforced play would be blocked.
        SkipMode = 0;
        InputState.held = 0;
    }
}

TEST_F(SoundNamingTest, TheAppliersSetTheStreamsOfTheirChannels) {
    PlayBgmOrVoice(0, u"M", 0);
    PlayBgmOrVoice(3, u"V", 0);
    PlaySe(1, u"E", 0);
    PlaySe(2, u"E", 0);
    // The streams started under 80, 60 and 40, so the results below show the appliers changing
    // streams already playing.
    ConfigData.bgmVolume = 100;
    ConfigData.voiceVolume = 100;
    ConfigData.seVolume = 50;
    ApplyBgmVolume(1);
    ApplyVoiceVolume(1);
    ApplySeVolume(1);
    // Music at 100 gives 255 / 10 = 25, effects at 50 give 127 / 10 = 12, and voice at 100 keeps
    // the full 255, which is attenuation 0.
    EXPECT_EQ(Attenuation(0), VolumeToAttenuation(25));
    EXPECT_EQ(Attenuation(3), 0);
    EXPECT_EQ(Attenuation(1), VolumeToAttenuation(12));
    EXPECT_EQ(Attenuation(2), VolumeToAttenuation(12));
    // Zero silences the channels although the configured volumes are still 100 and 50.
    ApplyBgmVolume(0);
    ApplyVoiceVolume(0);
    ApplySeVolume(0);
    for (int channel = 0; channel < 4; ++channel) EXPECT_EQ(Attenuation(channel), -10000) << channel;
}

}  // namespace
}  // namespace nesu
