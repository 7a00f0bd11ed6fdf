// What the sound tests share: a platform that watches message boxes, Ogg
// fixtures on disk and in an archive, and a test base that starts the sound
// manager over the fake device.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "lib/archive/archive.h"
#include "lib/combase/com_ptr.h"
#include "lib/text.h"
#include "platform/headless/headless_platform.h"
#include "sound/sound_internal.h"
#include "sound/sound_manager.h"
#include "tests/sound/fake_sound_device.h"
#include "tests/support/ogg_sine.h"
#include "tests/support/temp_folder.h"
#include "tools/safpack/saf_writer.h"

namespace nesu::test {

struct BoxSeen {
    std::u16string caption;
    std::u16string text;
    platform::Owner owner;
    bool soundLockHeld;  // whether any thread held the sound lock while it showed
};

// The headless platform, with every message box also noted here.
class BoxWatchPlatform : public platform::HeadlessPlatform {
public:
    platform::Dialogs& dialogs() override { return watch_; }
    std::vector<BoxSeen> boxes;

private:
    class Watch : public platform::Dialogs {
    public:
        explicit Watch(BoxWatchPlatform& p) : p_(p) {}
        platform::Answer MessageBox(platform::Owner owner, const platform::MessageBoxParams& box) override {
            p_.boxes.push_back({box.caption, box.text, owner, IsSoundLockHeld()});
            return platform::Answer::kOk;
        }
        int RunDialog(platform::Owner, const platform::DialogTemplate&, platform::DialogController&) override {
            return 0;
        }

    private:
        BoxWatchPlatform& p_;
    };
    Watch watch_{*this};
};

// Sine streams written as files and packed into one SAF archive, each under
// "<name>.ogg"; pcm[name] is the reference decode.
class OggFiles {
public:
    struct Tone {
        std::string name;
        int rate;
        int channels;
        uint32_t frames;
    };
    explicit OggFiles(const std::vector<Tone>& tones) {
        std::vector<safpack::SafNode> members;
        for (const Tone& s : tones) {
            std::vector<uint8_t> ogg = EncodeOggSine(s.rate, s.channels, s.frames);
            EXPECT_FALSE(ogg.empty()) << s.name;
            folder.Write(s.name + ".ogg", ogg);
            pcm[s.name] = DecodeOggPcm(ogg);
            EXPECT_EQ(pcm[s.name].size(), size_t{s.frames} * 2 * s.channels) << s.name;
            members.push_back(safpack::File(Utf8ToUtf16(s.name + ".ogg"), ogg));
        }
        std::string error;
        auto bytes = safpack::BuildSafArchive(safpack::Folder(u"", members), safpack::SafOptions{}, &error);
        EXPECT_TRUE(bytes) << error;
        if (bytes) folder.Write("sound.saf", *bytes);
        archive.reset(OpenSafArchive(folder.U16("sound.saf")));
        EXPECT_TRUE(archive);
    }
    std::u16string Path(const std::string& name) const { return folder.U16(name + ".ogg"); }
    static std::u16string Member(const std::string& name) { return Utf8ToUtf16(name + ".ogg"); }

    TempFolder folder;
    ComPtr<IArchive> archive;
    std::map<std::string, std::vector<uint8_t>> pcm;
};

// The sound manager started over a FakeSoundDevice whose service task the
// test runs with Pass(); stream buffers hold g_StreamSize = 1 second.
class FakeDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        device_ = new FakeSoundDevice;
        previous_ = SetSoundDeviceFactory([this](int rate, ISoundDevice** out) {
            requestedRate_ = rate;
            device_->AddRef();
            *out = device_;
            return DS_OK;
        });
        g_StreamSize = 1;
    }
    void TearDown() override {
        ShutdownSound();
        SetSoundDeviceFactory(previous_);
        EXPECT_EQ(device_->liveBuffers, 0) << "every buffer is released at shutdown";
        device_->Release();
        ResetSoundManager();
    }
    int32_t Init(SOUNDINITPARAM param = {1, 44100, 2, 16, 2, 0, 0}) {
        return InitSound(platform::Owner::kMainWindow, &param);
    }
    // Moves channel's cursor and runs one service pass.
    void MoveTo(int channel, uint32_t cursor) {
        ChannelBuffer(channel)->cursor = cursor;
        device_->Pass();
    }

    BoxWatchPlatform platform_;
    platform::ScopedCurrentPlatform current_{&platform_};
    FakeSoundDevice* device_ = nullptr;
    SoundDeviceFactory previous_;
    int requestedRate_ = 0;
};

}  // namespace nesu::test
