// Fixtures of the game layer's tests: a script archive made by the packer
// in a temporary folder, pictures for it, and the game scene (the scene
// graph a script run builds, a system image sheet and fake fonts) on the
// headless frame step.
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "dxdraw/dxdraw/screen_surface.h"
#include "dxdraw/dxdraw/sprite.h"
#include "lib/act.h"
#include "lib/archive/archive.h"
#include "lib/combase/com_ptr.h"
#include "lib/exception.h"
#include "script/panels/message_window.h"
#include "script/pictures/script_image.h"
#include "script/state/game_state.h"
#include "script/textscript/history.h"
#include "tests/frame/frame_fixture.h"
#include "tests/support/fake_font_source.h"
#include "tests/support/temp_folder.h"
#include "tools/picture_writers/picture_writers.h"
#include "tools/safpack/saf_writer.h"

namespace nesu::test {

using safpack::File;
using safpack::Folder;
using safpack::Packing;
using safpack::SafNode;

// A PNG of w x h pixels, each given as 0xAARRGGBB (AA the opacity).
inline std::vector<uint8_t> Png(int w, int h, const std::function<uint32_t(int, int)>& pixel) {
    pictures::PngPicture p;
    p.width = w;
    p.height = h;
    p.color_type = PNG_COLOR_TYPE_RGB_ALPHA;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t v = pixel(x, y);
            p.rows.insert(p.rows.end(), {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                                         static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 24)});
        }
    return pictures::WritePng(p);
}
inline std::vector<uint8_t> SolidPng(int w, int h, uint32_t argb) {
    return Png(w, h, [argb](int, int) { return argb; });
}

// The archive of the given members, packed with zlib, in a temporary
// folder; ScriptArchive points at it while this lives.
class ScriptArchiveScope {
public:
    explicit ScriptArchiveScope(std::vector<SafNode> members) {
        safpack::SafOptions options;
        std::string error;
        auto bytes = safpack::BuildSafArchive(Folder(u"", std::move(members)), options, &error);
        EXPECT_TRUE(bytes) << error;
        if (bytes) folder_.Write("script.saf", *bytes);
        archive_.reset(OpenSafArchive(folder_.U16("script.saf")));
        EXPECT_TRUE(archive_);
        previous_ = ScriptArchive;
        ScriptArchive = archive_.get();
    }
    ~ScriptArchiveScope() { ScriptArchive = previous_; }
    ScriptArchiveScope(const ScriptArchiveScope&) = delete;
    ScriptArchiveScope& operator=(const ScriptArchiveScope&) = delete;
    IArchive* get() const { return archive_.get(); }

private:
    TempFolder folder_;
    ComPtr<IArchive> archive_;
    IArchive* previous_ = nullptr;
};

using nesu::SurfaceRef;

inline DxDraw::DxSurface32* NewSurface(int w, int h, uint32_t rgb = 0, int opacity = 255) {
    auto* s = static_cast<DxDraw::DxSurface32*>(DxDraw::CreateSurface(32));
    s->Create(w, h);
    s->Fill(nullptr, rgb, opacity);
    return s;
}

inline uint32_t PixelOf(const DxDraw::DxSurface& s, int x, int y) {
    uint32_t v;
    std::memcpy(&v, s.GetPixelAddress(x, y), 4);
    return v;
}
inline uint32_t PixelOf(const SurfaceRef& s, int x, int y) { return PixelOf(*s.get(), x, y); }

// The picture history: emptied, and its names oldest first.
inline void ClearPictureHistory() {
    while (TextScript::PictureHistory.GetFirst()) delete TextScript::PictureHistory.GetFirst();
}
inline std::vector<std::u16string> PictureHistoryNames() {
    std::vector<std::u16string> names;
    for (auto* n = TextScript::PictureHistory.GetFirst(); n; n = n->GetNext()) names.push_back(n->name);
    return names;
}

// Calls its function with the frame's number, counted from 0, at the end
// of every frame (after the draw pass) while it is attached.
class FrameProbe {
public:
    explicit FrameProbe(std::function<void(int)> at_frame) : at_frame_(std::move(at_frame)) {
        act_ = MakeACT(&FrameProbe::Run, reinterpret_cast<intptr_t>(this));
        AttachACT(3, act_);
    }
    ~FrameProbe() { FreeACT(act_); }
    FrameProbe(const FrameProbe&) = delete;
    FrameProbe& operator=(const FrameProbe&) = delete;
    int frames() const { return frames_; }

private:
    static int Run(ACT* act, int msg, intptr_t, intptr_t) {
        if (msg != ACTMSG_RUN) return 0;
        auto* self = reinterpret_cast<FrameProbe*>(act->param);
        self->at_frame_(self->frames_++);
        return 0;
    }
    std::function<void(int)> at_frame_;
    ACT* act_ = nullptr;
    int frames_ = 0;
};

// The scene graph of a script run on the headless frame step, with a
// system image sheet whose every area has a colour of its own and the
// fake fonts. Every shared value the game layer reads starts at its
// default.
class GameSceneTest : public FrameTest {
protected:
    // Before the members of a derived fixture, which may set some of it
    // (ScriptArchiveScope).
    GameSceneTest() { ResetGameState(); }

    void SetUp() override {
        FrameTest::SetUp();
        SystemImage = NewSurface(800, 480, 0x404040);
        SceneRoot = new DxDraw::DxDrawGroup;
        screen_->AddChild(SceneRoot);
        for (auto*& layer : SceneLayers) {
            layer = new DxDraw::DxDrawGroup;
            SceneRoot->AddChild(layer);
        }
        SceneTopGroup = new DxDraw::DxDrawGroup;
        screen_->AddChild(SceneTopGroup);
        ScreenSprite = new DxDraw::DxSprite(NewSurface(800, 600), nullptr, 0);
        SceneLayers[0]->AddChild(ScreenSprite);
        BackSurface = NewSurface(800, 600);
        PendingScreen = PENDING_FILL;
        RunFrames(1);
    }
    void TearDown() override {
        if (GameMessageWindow) GameMessageWindow->Destroy();
        BackSurface->Release();
        DxDraw::DxSurface* shown = ScreenSprite->GetSurface();
        ScreenSprite->SetSurface(nullptr);
        shown->Release();
        ScreenSprite->Destroy();
        SceneTopGroup->Destroy();
        SceneRoot->Destroy();
        SystemImage->Release();
        ResetGameState();
        FrameTest::TearDown();
    }

    static void RunFrames(int n) {
        for (int i = 0; i < n; ++i) WaitFrame();
    }
    uint64_t Frame() const { return platform_.frame(); }
    // What the screen shows at (x, y), as 0xRRGGBB.
    uint32_t Shown(int x, int y) const { return PixelOf(*screen_->GetBackBuffer(), x, y) & 0xFFFFFF; }
    // The views the screen holds (besides the scene).
    int ScreenChildren() const {
        int n = 0;
        for (ssView* v = screen_->GetFirstChild(); v; v = v->GetNextSibling()) ++n;
        return n;
    }
    int LayerChildren(int layer) const {
        int n = 0;
        for (ssView* v = SceneLayers[layer]->GetFirstChild(); v; v = v->GetNextSibling()) ++n;
        return n;
    }

    FakeFontScope fonts;
};

// What the call throws as the error exception (its message, source and
// line), or an empty message when it throws nothing.
struct Thrown {
    std::u16string message;
    std::u16string source;
    int line = 0;
    int type = -1;
};
template <class F>
Thrown ErrorOf(F&& call) {
    try {
        call();
    } catch (const ExceptionHandle& e) {
        return {std::u16string(e.message_view()), std::u16string(e.source_view()), e.line, e.type};
    }
    return {};
}

// Text as the screen shows it, through the glyphs' blending: 'W' white,
// 'R' red, '?' anything else.
inline char Tone(uint32_t rgb) {
    const uint32_t r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
    if (r >= 0xF0 && g >= 0xF0 && b >= 0xF0) return 'W';
    if (r >= 0xF0 && g < 0x10 && b < 0x10) return 'R';
    return '?';
}

// One channel of a pixel.
inline int Red(uint32_t rgb) { return static_cast<int>(rgb >> 16 & 0xFF); }
inline int Green(uint32_t rgb) { return static_cast<int>(rgb >> 8 & 0xFF); }
inline int Blue(uint32_t rgb) { return static_cast<int>(rgb & 0xFF); }

}  // namespace nesu::test
