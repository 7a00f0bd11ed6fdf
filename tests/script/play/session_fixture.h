// Game sessions on the headless frame step: the script and sound data as
// loose folders (the development-mode layout), "save.dat" in the same
// temporary folder, the sound manager over the headless output, the fake
// fonts, a system image sheet and a menu bar holding the session's
// commands; every shared value the game layer reads starts at its
// default, and the seams of the session are the test's.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lib/archive/archive.h"
#include "lib/combase/com_ptr.h"
#include "platform/menu.h"
#include "script/flow/game_session.h"
#include "script/frame/frame_loop.h"
#include "script/play/script_state_app.h"
#include "script/records/save_database.h"
#include "script/records/save_records.h"
#include "script/state/game_state.h"
#include "script/state/menu_commands.h"
#include "script/textscript/variables.h"
#include "sound/sound_manager.h"
#include "tests/frame/frame_fixture.h"
#include "tests/script/game_fixture.h"
#include "tests/support/fake_font_source.h"
#include "tests/support/ogg_sine.h"
#include "tests/support/temp_folder.h"
#include "tests/support/u16.h"

namespace nesu::test {

using TextScript::ScriptStateNode;
using Strings = std::vector<std::string>;

// An opaque red pixel of the test pictures (0xAARRGGBB).
inline constexpr uint32_t kRedPng = 0xFFFF0000;

// The kind names of the command kinds, for readable node lists.
inline std::string KindName(int kind) {
    static const char* const kNames[] = {
        "RETURN", "MESSAGE", "GRP", "CHR", "CHL", "LAB", "MENUEND", "MAKEMENU", "WAV", "PST", "SEL",
        "RMS", "CLM", "LGR", "VOI", "JMP", "RJP", "PJP", "RSP", "RST", "RSX", "SFS",
        "DON", "DOF", "TOF", "IVG", "SSL", "END", "END1", "END2", "SED", "DGR", "K32",
        "K33", "PAGE", "FLS", "S1A", "S1B", "S1M", "S2A", "S2B", "S2M"};
    return kind >= 0 && kind < static_cast<int>(std::size(kNames)) ? kNames[kind] : std::to_string(kind);
}

// What a test sees of one node as the run loop starts it.
struct NodeSeen {
    std::string kind;
    std::string arg;  // argument 0 in UTF-8
    int line = 0;
    uint64_t frame = 0;  // the platform's frame count at its start
};

class SessionTest : public FrameTest {
protected:
    static constexpr int kVoiceFrames = 22050;  // one second at 22050 Hz

    void SetUp() override {
        FrameTest::SetUp();
        current_ = this;
        ResetGameState();
        ClearCommonData();
        TextScript::SceneReplayMode = 0;
        TextScript::ClearScriptVariables();
        TextScript::ClearVariableSnapshot();
        ResetSessionSeams();
        GameSeams.nodeStarted = &SessionTest::NodeStarted;
        GameSeams.titleScreen = [] { return current_->title ? current_->title() : 1; };

        SystemImage = NewSurface(800, 480, 0x404040);
        menu_ = std::make_unique<platform::Menu>(std::vector<platform::MenuEntry>{platform::MenuEntry::Popup(
            u"S", {platform::MenuEntry::Item(ID_TO_TITLE, u"T"), platform::MenuEntry::Item(ID_SAVE, u"S"),
                   platform::MenuEntry::Item(ID_LOAD, u"L"), platform::MenuEntry::Item(ID_VARIABLES, u"V")})});
        for (int id : {ID_TO_TITLE, ID_SAVE, ID_LOAD, ID_VARIABLES}) menu_->Enable(id, false);
        MainMenu = menu_.get();

        TheSaveDatabase.SetFolder(folder.U16("save"));
        std::filesystem::create_directories(folder.path() / "save");

        g_StreamSize = 1;
        SOUNDINITPARAM sound{1, 44100, 2, 16, 2, 0, 0};
        ASSERT_EQ(InitSound(platform::Owner::kMainWindow, &sound), 0);
        for (const char* name : {"bgm/MUSIC", "bgm/OTHER", "voice/VA", "voice/VB", "voice/VC", "se/LOOP", "se/ONCE"})
            folder.Write(std::string("sound/") + name + ".ogg", Tone());
        sound_archive_.reset(OpenDirArchive(folder.U16("sound")));
        SoundArchive = sound_archive_.get();
    }

    void TearDown() override {
        ResetSessionSeams();
        ShutdownSound();
        ResetSoundManager();
        SystemImage->Release();
        ResetGameState();
        TextScript::ClearScriptVariables();
        TextScript::ClearVariableSnapshot();
        current_ = nullptr;
        FrameTest::TearDown();
    }

    // The script folder: _start.txt from the UTF-8 text (as CP932), iv.txt
    // (20 blank jump lines unless given) and further members.
    void UseScript(const std::string& utf8, std::map<std::string, std::vector<uint8_t>> members = {},
                   const std::string& iv = std::string(20, '\n')) {
        folder.Write("script/_start.txt", Sjis(utf8));
        if (!iv.empty()) folder.Write("script/iv.txt", iv);
        for (const auto& [name, bytes] : members) folder.Write("script/" + name, bytes);
        script_archive_.reset(OpenDirArchive(folder.U16("script")));
        ScriptArchive = script_archive_.get();
    }

    int Play(int code = 0) { return RunGame(u"_start.txt", code); }

    // The nodes the run loop started, "KIND arg".
    std::vector<std::string> Order() const {
        std::vector<std::string> out;
        for (const NodeSeen& n : seen) out.push_back(n.arg.empty() ? n.kind : n.kind + " " + n.arg);
        return out;
    }
    // The first node seen of this kind and argument.
    const NodeSeen* Seen(const std::string& kind, const std::string& arg = "") const {
        for (const NodeSeen& n : seen)
            if (n.kind == kind && (arg.empty() || n.arg == arg)) return &n;
        return nullptr;
    }

    static std::vector<uint8_t> Tone() {
        static const std::vector<uint8_t> ogg = EncodeOggSine(22050, 1, kVoiceFrames);
        return ogg;
    }
    // The voice on channel 3 now: its name while it plays, else "".
    static std::string VoicePlaying() { return PlayingOn(3); }
    static std::string PlayingOn(int channel) {
        if (!IsStreamPlaying(GetStreamId(channel))) return "";
        return Utf16ToUtf8(std::u16string_view(ChannelState[channel].name));
    }

    // What the screen shows at (x, y), as 0xRRGGBB.
    uint32_t Shown(int x, int y) const { return PixelOf(*screen_->GetBackBuffer(), x, y) & 0xFFFFFF; }

    std::vector<NodeSeen> seen;
    // Called as each node the run loop runs starts (after it is noted).
    std::function<void(const ScriptStateNode&)> at_node;
    // The title screen's stand-in; null: a new game.
    std::function<int()> title;
    // While set, every page break that waits for the player (a message was
    // shown, neither skip nor auto mode) is ended by Enter in its first
    // frame, as a reader who reads on.
    bool reader_turns_pages = true;
    TempFolder folder;
    FakeFontScope fonts;

private:
    static void NodeStarted(const ScriptStateNode& node) {
        SessionTest* t = current_;
        if (!t) return;
        // Nodes that a message runs for its voice are not the run loop's.
        if (!CurrentSession || CurrentSession->m_pCurrentNode != &node) return;
        t->seen.push_back({KindName(node.m_nKind), Utf16ToUtf8(node.ArgView(0)), node.m_nLine, t->Frame()});
        if (t->at_node) t->at_node(node);
        // The reader presses Enter at a page that will wait for it.
        if (t->reader_turns_pages && node.m_nKind == TextScript::PAGE && MessageShown && SkipMode == 0 &&
            AutoMode == 0)
            t->Schedule("1 key-down 0x1C\n2 key-up 0x1C\n");
    }
    uint64_t Frame() const { return platform_.frame(); }

    static inline SessionTest* current_ = nullptr;
    std::unique_ptr<platform::Menu> menu_;
    ComPtr<IArchive> script_archive_;
    ComPtr<IArchive> sound_archive_;
};

}  // namespace nesu::test
