/*
 * Builds the system settings dialog, runs it over a copy of ConfigData and puts an accepted result
 * into effect. RunSystemSettingsDialog makes the copy and hands it to SystemSettingsDlgProc, whose
 * OnInit loads the controls from it. Slider moves and the Default button write the tint to the
 * copy at once and repaint the swatch, while the radio buttons, check boxes and font are read only
 * on OK. The runner then compares the copy with ConfigData to find what has to be triggered, and
 * overwrites ConfigData last.
 */
#include "script/dialogs/system_settings_dialog.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <string_view>

#include "dxdraw/display/direct_draw.h"
#include "lib/text.h"
#include "platform/platform.h"
#include "script/dialogs/slider_steps.h"
#include "script/frame/frame_loop.h"
#include "script/panels/message_window.h"
#include "script/state/menu_commands.h"

namespace nesu {

namespace {

using platform::ControlKind;
using platform::Dialog;
using platform::TrackMove;

// Given both to the trackbars and to SliderValueAfterMove, so the two must keep using the same
// page size.
constexpr int kTintPage = 16;

// Red lies in the low byte: 32, 32, 240 gives 0x00F02020.
constexpr DxDraw::COLORREF ColorRefOf(uint8_t red, uint8_t green, uint8_t blue) {
    return static_cast<DxDraw::COLORREF>(red) | static_cast<DxDraw::COLORREF>(green) << 8 |
           static_cast<DxDraw::COLORREF>(blue) << 16;
}

// Whether the display shows the game in full screen now (the player may
// have switched with Alt+Enter since the settings were read).
bool DisplayIsFullScreen() {
    // No display, or one without a device, counts as windowed.
    const DxDirectDraw* display = FrameTargets.display;
    return display != nullptr && display->hasDevice() && display->m_bWindowed == 0;
}

// The font face up to its terminator (at most the whole field).
std::u16string_view FontNameOf(const CONFIGDATA& settings) {
    // The bound is tested first, so a name that fills the field without a terminator is not read
    // past its end. The returned view points into the settings and is valid only as long as they
    // are.
    size_t n = 0;
    while (n < kFontNameChars && settings.fontName[n] != 0) ++n;
    return {settings.fontName, n};
}

constexpr int kTintBars[4] = {IDC_TINT_RED, IDC_TINT_GREEN, IDC_TINT_BLUE, IDC_TINT_ALPHA};

}  // namespace

platform::DialogTemplate SystemSettingsDialogTemplate() {
    platform::DialogTemplate t{u"システム設定", 310, 171, {}, {u"ＭＳ Ｐゴシック", 9}};
    t.Add(ControlKind::kDefaultButton, 1, u"OK", 229, 125, 50, 14)
        .Add(ControlKind::kGroupBox, -1, u"スクリーンモード", 7, 7, 90, 40)
        .Add(ControlKind::kRadio, IDC_SCREEN_WINDOW, u"ウィンドウ", 15, 19, 70, 10)
        .Add(ControlKind::kRadio, IDC_SCREEN_FULL, u"全画面", 15, 31, 70, 10)
        .Add(ControlKind::kGroupBox, -1, u"グラフィック表示", 7, 52, 90, 40)
        .Add(ControlKind::kRadio, IDC_DRAW_NORMAL, u"通常", 15, 64, 70, 10, platform::kNewGroup)
        .Add(ControlKind::kRadio, IDC_DRAW_FAST, u"高速", 15, 76, 70, 10)
        .Add(ControlKind::kGroupBox, -1, u"テキスト背景", 103, 7, 200, 90)
        .Add(ControlKind::kStatic, -1, u"R", 115, 18, 10, 8)
        .Add(ControlKind::kTrackbar, IDC_TINT_RED, u"", 111, 27, 18, 63, platform::kVertical)
        .Add(ControlKind::kStatic, -1, u"G", 139, 18, 10, 8)
        .Add(ControlKind::kTrackbar, IDC_TINT_GREEN, u"", 135, 27, 18, 63, platform::kVertical)
        .Add(ControlKind::kStatic, -1, u"B", 163, 18, 10, 8)
        .Add(ControlKind::kTrackbar, IDC_TINT_BLUE, u"", 159, 27, 18, 63, platform::kVertical)
        .Add(ControlKind::kStatic, -1, u"透過", 182, 18, 18, 8)
        .Add(ControlKind::kTrackbar, IDC_TINT_ALPHA, u"", 183, 27, 18, 63, platform::kVertical)
        .Add(ControlKind::kPicture, IDC_TINT_SWATCH, u"", 211, 27, 27, 63)
        .Add(ControlKind::kButton, IDC_TINT_DEFAULT, u"Default", 248, 76, 45, 14)
        .Add(ControlKind::kGroupBox, -1, u"テキスト表示", 7, 100, 215, 64)
        .Add(ControlKind::kStatic, -1, u"フォント指定", 15, 114, 45, 8)
        .Add(ControlKind::kComboBox, IDC_FONT_LIST, u"", 62, 111, 152, 14)
        .Add(ControlKind::kCheckBox, IDC_STOP_SKIP_UNREAD, u"未読でスキップ等を止める", 15, 131, 140, 10)
        .Add(ControlKind::kCheckBox, IDC_CANCEL_SKIP_CHOICE, u"選択時にスキップ等を解除", 15, 146, 140, 10);
    return t;
}

void FillColorPreview(Dialog& dialog, int swatch, DxDraw::DibSection& preview, const RECT* area,
                      DxDraw::COLORREF colour) {
    const DxDraw::BITMAPINFOHEADER* header = preview.header();
    // The loops below write three bytes a pixel, so a bitmap of another depth is left alone and
    // the picture control is not updated.
    if (header == nullptr || header->biBitCount != 24) return;
    const int width = header->biWidth;
    // A negative biHeight marks a top-down bitmap. With a positive one the bottom row is stored
    // first, so at height 63 row 0 of the picture is stored row 62.
    const int height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    const bool bottom_up = header->biHeight > 0;
    const auto row_of = [&](int y) {
        return preview.pixels() + preview.row_bytes() * static_cast<size_t>(bottom_up ? height - 1 - y : y);
    };
    // An area wholly outside the bitmap gives an empty range, and the loops then paint nothing.
    const RECT r{std::max(0, area->left), std::max(0, area->top), std::min(width, area->right),
                 std::min(height, area->bottom)};
    // A 24-bit pixel is stored blue first: 0x00F02020 becomes the bytes F0, 20, 20.
    const uint8_t bgr[3] = {static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8),
                            static_cast<uint8_t>(colour)};
    for (int y = r.top; y < r.bottom; ++y) {
        uint8_t* px = row_of(y) + static_cast<size_t>(r.left) * 3;
        for (int x = r.left; x < r.right; ++x, px += 3) std::copy(bgr, bgr + 3, px);
    }
    platform::Image24 image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    // Bitmap rows are padded to four bytes, while the image's rows are packed and run from the
    // top: at width 27 each row gives 81 of its 84 bytes. Hence the copy row by row.
    for (int y = 0; y < height; ++y)
        std::copy_n(row_of(y), static_cast<size_t>(width) * 3,
                    image.pixels.begin() + static_cast<ptrdiff_t>(y) * width * 3);
    dialog.SetPicture(swatch, image);
}

uint8_t* SystemSettingsDlgProc::TintOf(int trackbar) {
    switch (trackbar) {
        case IDC_TINT_RED: return &copy_.red;
        case IDC_TINT_GREEN: return &copy_.green;
        case IDC_TINT_BLUE: return &copy_.blue;
        case IDC_TINT_ALPHA: return &copy_.alpha;
        default: return nullptr;
    }
}

void SystemSettingsDlgProc::ShowTint(Dialog& d) {
    const DxDraw::BITMAPINFOHEADER* header = preview_.header();
    // Without a preview bitmap, as when OnInit found the swatch to have no size, the tint can
    // still be changed but is not shown.
    if (header == nullptr) return;
    const RECT all{0, 0, header->biWidth, std::abs(header->biHeight)};
    FillColorPreview(d, IDC_TINT_SWATCH, preview_, &all, ColorRefOf(copy_.red, copy_.green, copy_.blue));
}

void SystemSettingsDlgProc::OnInit(Dialog& d) {
    d.SetChecked(copy_.fullScreen ? IDC_SCREEN_FULL : IDC_SCREEN_WINDOW, true);
    d.SetChecked(copy_.fastDraw ? IDC_DRAW_FAST : IDC_DRAW_NORMAL, true);
    d.SetChecked(IDC_STOP_SKIP_UNREAD, copy_.stopSkipAtUnread != 0);
    d.SetChecked(IDC_CANCEL_SKIP_CHOICE, copy_.cancelSkipAtChoice != 0);
    for (int bar : kTintBars) {
        d.SetTrackRange(bar, 0, 255);
        d.SetTrackPage(bar, kTintPage);
        // A vertical trackbar counts from the top, and the top has to mean 255, so positions are
        // mirrored: an alpha of 160 stands at 95.
        d.SetTrackPosition(bar, 255 - *TintOf(bar));
    }
    const SIZE size = d.ControlSize(IDC_TINT_SWATCH);
    if (size.cx > 0 && size.cy > 0) preview_.Create(size.cx, size.cy, 24);
    ShowTint(d);
    // Items are added in FontList's order because OnCommand looks the selected index up in
    // FontList.
    for (const std::u16string& face : FontList) d.AddItem(IDC_FONT_LIST, face);
    // A stored face that matches no item falls back to the default font's entry.
    if (d.SelectByPrefix(IDC_FONT_LIST, FontNameOf(copy_)) < 0) d.SelectByPrefix(IDC_FONT_LIST, kDefaultFontName);
}

void SystemSettingsDlgProc::OnTrackbar(Dialog& d, int id, TrackMove move, int position) {
    uint8_t* value = TintOf(id);
    if (value == nullptr) return;
    *value = static_cast<uint8_t>(SliderValueAfterMove(move, *value, 255 - position, 255, kTintPage, false));
    ShowTint(d);
}

void SystemSettingsDlgProc::OnCommand(Dialog& d, int id) {
    switch (id) {
        // Only the copy changes, so the old tint survives unless OK follows. The copy is written
        // first because the sliders and the swatch are set from it.
        case IDC_TINT_DEFAULT:
            copy_.red = kDefaultTint[0];
            copy_.green = kDefaultTint[1];
            copy_.blue = kDefaultTint[2];
            copy_.alpha = kDefaultTint[3];
            for (int bar : kTintBars) d.SetTrackPosition(bar, 255 - *TintOf(bar));
            ShowTint(d);
            break;
        case 1: {
            copy_.fullScreen = d.IsChecked(IDC_SCREEN_WINDOW) ? 0 : 1;
            copy_.fastDraw = d.IsChecked(IDC_DRAW_NORMAL) ? 0 : 1;
            copy_.stopSkipAtUnread = d.IsChecked(IDC_STOP_SKIP_UNREAD) ? 1 : 0;
            copy_.cancelSkipAtChoice = d.IsChecked(IDC_CANCEL_SKIP_CHOICE) ? 1 : 0;
            const int selected = d.Selection(IDC_FONT_LIST);
            // No selection, or an index beyond the list, stores the default font name instead of
            // reading outside FontList.
            const bool listed = selected >= 0 && static_cast<size_t>(selected) < FontList.size();
            CopyString(copy_.fontName, kFontNameChars,
                       listed ? std::u16string_view(FontList[static_cast<size_t>(selected)]) : kDefaultFontName);
            d.End(1);
            break;
        }
        // Any result other than 1 makes RunSystemSettingsDialog drop the copy.
        case 2: d.End(-1); break;
        default: break;
    }
}

void RunSystemSettingsDialog() {
    platform::Platform* p = platform::CurrentPlatform();
    if (p == nullptr) return;
    // Refreshed before the copy is made, so that the radio buttons show the real mode and the
    // comparison after OK finds only a real change. With a stale value the screen could toggle
    // although the player chose nothing new. The refreshed value stays even when the dialog is
    // closed without OK.
    ConfigData.fullScreen = DisplayIsFullScreen() ? 1 : 0;
    CONFIGDATA copy = ConfigData;
    SystemSettingsDlgProc proc(copy);
    if (p->dialogs().RunDialog(platform::Owner::kMainWindow, SystemSettingsDialogTemplate(), proc) != 1) return;
    // The command toggles the mode rather than setting it, so it is posted only when the two
    // differ.
    if (copy.fullScreen != ConfigData.fullScreen) p->window().PostCommand(ID_TOGGLE_SCREEN);
    if (copy.stopSkipAtUnread != ConfigData.stopSkipAtUnread) SettingsChanged |= SETTINGS_STOPSKIP;
    if (copy.red != ConfigData.red || copy.green != ConfigData.green || copy.blue != ConfigData.blue ||
        copy.alpha != ConfigData.alpha)
        ApplyMessageWindowColor(&copy);
    if (FontNameOf(copy) != FontNameOf(ConfigData)) SettingsChanged |= SETTINGS_FONT;
    // Has to come last: the comparisons above need the old values.
    ConfigData = copy;
}

}  // namespace nesu
