// Arbitrary bytes as a headless script (NESU_SCRIPT): the reader, then a
// run of the lines read on the headless backend for a few hundred frames,
// with a program stand-in that takes the events, presents changing colours,
// opens message boxes and a dialog with a control of every kind, and waits
// while it is in the background. Either the reader names the line it cannot
// read, or the run goes on until its frame limit stops it; nothing crashes
// and nothing is written outside the scratch folder.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/support.h"
#include "lib/debug.h"
#include "lib/exception.h"
#include "platform/dialog.h"
#include "platform/events.h"
#include "platform/headless/headless_platform.h"
#include "platform/headless/script.h"
#include "platform/platform.h"

namespace {

using namespace nesu;
using namespace nesu::platform;

constexpr uint64_t kFrames = 240;

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

std::string Folder() { return fuzz::ScratchFolder("nesu_fuzz_script") + "/"; }

// Ids of the test dialog's controls.
enum : int { kButton = 10, kCheck, kRadioA, kRadioB, kTrack, kCombo, kList, kEdit, kNumbers, kPicture, kBoxButton };

DialogTemplate TestDialog() {
    DialogTemplate t{u"test", 200, 120, {}};
    t.Add(ControlKind::kDefaultButton, 1, u"&OK", 0, 0, 40, 14)
        .Add(ControlKind::kButton, 2, u"Cancel", 50, 0, 40, 14)
        .Add(ControlKind::kButton, kButton, u"&Push", 0, 20, 40, 14)
        .Add(ControlKind::kButton, kBoxButton, u"&Box", 50, 20, 40, 14)
        .Add(ControlKind::kCheckBox, kCheck, u"check", 0, 40, 40, 10)
        .Add(ControlKind::kRadio, kRadioA, u"a", 0, 50, 40, 10, kNewGroup)
        .Add(ControlKind::kRadio, kRadioB, u"b", 0, 60, 40, 10)
        .Add(ControlKind::kTrackbar, kTrack, u"", 0, 70, 80, 10)
        .Add(ControlKind::kComboBox, kCombo, u"", 0, 80, 80, 40)
        .Add(ControlKind::kListBox, kList, u"", 100, 0, 80, 60, kSorted)
        .Add(ControlKind::kEdit, kEdit, u"", 100, 70, 80, 12)
        .Add(ControlKind::kEdit, kNumbers, u"", 100, 85, 80, 12, kNumbersOnly)
        .Add(ControlKind::kPicture, kPicture, u"", 100, 100, 20, 20)
        .Add(ControlKind::kStatic, -1, u"static", 0, 100, 40, 8);
    return t;
}

class TestController : public DialogController {
public:
    void OnInit(Dialog& d) override {
        d.SetTrackRange(kTrack, 0, 10);
        d.SetTrackPage(kTrack, 3);
        for (const char16_t* line : {u"b", u"A", u"c"}) {
            d.AddItem(kCombo, line);
            d.AddItem(kList, line);
        }
        d.SetTextLimit(kEdit, 8);
    }
    void OnCommand(Dialog& d, int id) override {
        if (id == kBoxButton) (void)d.MessageBox(MessageBoxParams{u"in the dialog", u"box", MessageButtons::kYesNo});
        if (id == 1 || id == 2) d.End(id);
    }
    bool OnEditEnter(Dialog& d, int id) override { return id == kNumbers && d.GetText(id).size() > 2; }
    void OnTrackbar(Dialog& d, int id, TrackMove, int position) override {
        Check(position >= 0 && position <= 10 && d.TrackPosition(id) == position);
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::QuietTargetOutput(argc, argv);
    SetDebugSink([](std::u16string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ScriptParseResult parsed = ParseScript(std::string_view(reinterpret_cast<const char*>(data), size), Folder());
    if (!parsed.ok) {
        Check(parsed.entries.empty() && parsed.error.rfind("line ", 0) == 0);
        return 0;
    }
    for (ScriptEntry& e : parsed.entries) {
        (void)DescribeWait(e);
        // Screenshots go to the scratch folder whatever the script names.
        if (e.action == ScriptAction::kScreenshot) e.path = Folder() + "shot.png";
    }

    HeadlessPlatform platform;
    ScopedCurrentPlatform current(&platform);
    platform.SetFrameLimit(kFrames);
    WindowOptions options;
    options.width = kFrameWidth;
    options.height = kFrameHeight;
    options.title = u"fuzz";
    platform.window().Create(options);

    static const uint32_t kColours[] = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00};
    std::vector<uint8_t> pixels(64 * 64 * 4);
    TestController controller;
    try {
        platform.LoadScript(std::move(parsed.entries));
        for (uint64_t frame = 0; frame < kFrames && !platform.stopped(); ++frame) {
            Event event;
            while (platform.window().PollEvent(event)) {
            }
            if (frame % 37 == 5)
                (void)platform.dialogs().MessageBox(Owner::kMainWindow,
                                                    MessageBoxParams{u"question", u"caption", MessageButtons::kYesNo});
            if (frame % 53 == 7) (void)platform.dialogs().RunDialog(Owner::kMainWindow, TestDialog(), controller);
            const uint32_t c = kColours[(frame / 3) % 4];
            for (size_t i = 0; i < pixels.size(); i += 4) {
                pixels[i] = static_cast<uint8_t>(c);
                pixels[i + 1] = static_cast<uint8_t>(c >> 8);
                pixels[i + 2] = static_cast<uint8_t>(c >> 16);
            }
            platform.window().presenter().Present(PixelView{pixels.data(), 64 * 4, 64, 64}, RECT{0, 0, 64, 64});
            if (!platform.active()) platform.window().WaitEvent();
            platform.clock().WaitForNextFrame();
        }
    } catch (const ExceptionHandle&) {
        // The frame limit, or a wait that cannot end, stopped the run.
    }
    return 0;
}
