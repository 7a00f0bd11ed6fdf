// Helpers of the save-slot and save-dialog tests: a save.dat of the game's
// own making in a temporary folder, the headless platform with its fixed
// local time, the game state a save reads set by hand, a screen picture
// for thumbnails (a save.dat that cannot be written: ReadOnlyFile of
// save_test_support.h).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <fstream>
#include <memory>
#include <string>

#include "dxdraw/dxdraw/sprite.h"
#include "dxdraw/dxsurface/surface.h"
#include "platform/headless/headless_platform.h"
#include "platform/platform.h"
#include "script/records/save_database.h"
#include "script/state/game_state.h"
#include "script/textscript/script_state.h"
#include "script/textscript/variables.h"
#include "tests/script/records/save_test_support.h"
#include "tests/support/temp_folder.h"
#include "tests/support/u16.h"

namespace nesu::test {

// The game state a save reads and a load writes, cleared.
inline void ResetSlotGameState() {
    ResetGameState();
    TextScript::CurrentPage = 0;
    TextScript::ScriptVariables.Clear();
    TextScript::SavedVariables.Clear();
}

// A page-state record as the commands keep it: its kind and its name
// (UTF-8 here, CP932 in the record).
struct PageStateValue {
    uint8_t kind;
    std::string_view name;
};

// Sets the five page-state records: base, CHL, BGM, SE1, SE2.
inline void SetPageStates(const PageStateValue (&records)[PAGE_RECORD_COUNT]) {
    for (int r = 0; r < PAGE_RECORD_COUNT; ++r) {
        PAGESTATE& p = PageState[r];
        p = PAGESTATE{};
        p.kind = records[r].kind;
        const std::string bytes = Sjis(records[r].name);
        std::memcpy(p.name, bytes.data(), std::min(bytes.size(), sizeof p.name - 1));
    }
}

class SlotTest : public ::testing::Test {
protected:
    SlotTest() : current_(&platform_) {}

    void SetUp() override {
        TheSaveDatabase.SetFolder(folder_.U16(""));
        TheSaveDatabase.SetBusyTimeout(100);
        ClearCommonData();
        SceneNameList scenes;
        AlbumNameList album;
        OpenSaveDatabase(scenes, album);
        ResetSlotGameState();
    }
    void TearDown() override {
        ResetSlotGameState();
        ClearCommonData();
        TheSaveDatabase.SetFolder(u"");
    }

    std::string Path() const { return folder_.Native("save.dat"); }
    // The slot's stored header, as another program reads it ("" for none).
    std::string StoredHeader(int number) {
        PlainDb plain(Path());
        return plain.Value("SELECT header FROM entry WHERE number=" + std::to_string(number) + ";");
    }
    // The stored comment of a slot (its bytes up to the NUL).
    std::string StoredComment(int number) {
        const std::string h = StoredHeader(number);
        if (h.size() < 40) return {};
        const std::string field = h.substr(4, 36);
        return field.substr(0, field.find('\0'));
    }
    // Every slot number with a row, in rising order, with its stored page.
    std::vector<std::pair<int, int32_t>> StoredPages() {
        PlainDb plain(Path());
        std::vector<std::pair<int, int32_t>> pages;
        for (const auto& row : plain.Query("SELECT number, header FROM entry ORDER BY number;")) {
            int32_t page = 0;
            if (row[1] && row[1]->size() >= 60) std::memcpy(&page, row[1]->data() + 56, 4);
            pages.emplace_back(std::stoi(*row[0]), page);
        }
        return pages;
    }
    // Replaces a slot's header by other bytes (a damaged or foreign slot).
    void StoreHeaderBytes(int number, const std::string& bytes) {
        PlainDb plain(Path());
        if (plain.Value("SELECT count(*) FROM entry WHERE number=" + std::to_string(number) + ";") == "0")
            plain.Exec("INSERT INTO entry(number) VALUES(" + std::to_string(number) + ");");
        plain.Query("UPDATE entry SET header=?1 WHERE number=" + std::to_string(number) + ";", bytes);
    }
    // The message boxes shown so far.
    const std::vector<platform::MessageBoxRecord>& Boxes() const { return platform_.messageBoxes(); }

    TempFolder folder_;
    platform::HeadlessPlatform platform_;
    platform::ScopedCurrentPlatform current_;
};

// An 800 x 600 picture on ScreenSprite, in four coloured quarters (top left
// red, top right green, bottom left blue, bottom right white).
class ScreenPicture {
public:
    static constexpr uint32_t kTopLeft = 0xFF0000, kTopRight = 0x00FF00, kBottomLeft = 0x0000FF,
                              kBottomRight = 0xFFFFFF;

    ScreenPicture() : surface_(MakeSurface()), sprite_(surface_, nullptr, 0) {
        surface_->FillXYWH(0, 0, 400, 300, kTopLeft, 255);
        surface_->FillXYWH(400, 0, 400, 300, kTopRight, 255);
        surface_->FillXYWH(0, 300, 400, 300, kBottomLeft, 255);
        surface_->FillXYWH(400, 300, 400, 300, kBottomRight, 255);
        ScreenSprite = &sprite_;
    }
    ~ScreenPicture() {
        ScreenSprite = nullptr;
        sprite_.SetSurface(nullptr);
        surface_->Release();
    }
    ScreenPicture(const ScreenPicture&) = delete;
    ScreenPicture& operator=(const ScreenPicture&) = delete;

    DxDraw::DxSurface32* surface() const { return surface_; }

private:
    static DxDraw::DxSurface32* MakeSurface() {
        auto* s = static_cast<DxDraw::DxSurface32*>(DxDraw::CreateSurface(32));
        s->Create(800, 600);
        return s;
    }

    DxDraw::DxSurface32* surface_;
    DxDraw::DxSprite sprite_;
};

}  // namespace nesu::test
