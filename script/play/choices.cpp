// The two choices: SEL, a list of one to three lines on a panel over the
// scene, and SSL, the selection screen of the four routes, whose choice
// the IV judge table turns into a label. Neither can be cancelled; only
// the left button over an entry chooses.
#include <string>
#include <string_view>
#include <vector>

#include "dxdraw/dxdraw/screen_surface.h"
#include "dxdraw/dxdraw/sprite.h"
#include "dxdraw/view/hover_tracker.h"
#include "lib/format.h"
#include "lib/text.h"
#include "script/frame/frame_loop.h"
#include "script/frame/input_state.h"
#include "script/frame/input_wait.h"
#include "script/panels/font_change.h"
#include "script/panels/message_window.h"
#include "script/panels/panel_sprites.h"
#include "script/panels/panels.h"
#include "script/panels/screen_effects.h"
#include "script/pictures/script_image.h"
#include "script/play/player_wait.h"
#include "script/play/scene_helpers.h"
#include "script/play/script_state_app.h"
#include "script/state/game_state.h"
#include "script/textscript/message_view.h"
#include "script/textscript/variables.h"

namespace nesu {

using TextScript::DxMessView2;
using TextScript::ScriptStateNode;

namespace {

constexpr uint32_t kRed = 0xFF0000;
constexpr int kTextHeight = 32;
constexpr uint32_t kFadeBlt = DxDraw::BLT_ALPHA | 2;

// With cancel-at-choice on, a choice ends the skip mode, or else the auto
// mode, before it is shown.
void EndSkipOrAutoAtChoice() {
    if (!ConfigData.cancelSkipAtChoice) return;
    if (SkipMode != 0) {
        SkipMode = 0;
        if (GameMessageWindow) GameMessageWindow->SetButtonLit(BUTTON_SKIP, false);
    } else if (AutoMode != 0) {
        AutoMode = 0;
        if (GameMessageWindow) GameMessageWindow->SetButtonLit(BUTTON_AUTO, false);
    }
}

// ---------------------------------------------------------------------
// SEL

constexpr int kMaxChoiceLines = 3;  // the panel has frames for one to three lines
constexpr int kLinePitch = 42;
constexpr int kPanelY = 148;
constexpr int kTextX = 40, kTextY = 152;
constexpr int kTextWidth = 720, kTextViewHeight = 126;
constexpr int kWideText = 416;  // from this width on, only the text itself is clickable
constexpr int kBandLeft = 192, kBandRight = 608;
constexpr std::u16string_view kTooManyLines = u"選択肢が３行を超えています。";

struct ChoiceLine {
    std::u16string text;
    int x = 0, y = 0, width = 0;  // in the text view
    RECT hit{};                   // on the screen
};

void PrintLine(DxMessView2* view, const ChoiceLine& line, uint32_t colour) {
    view->SetTextPos(line.x, line.y);
    view->PrintText(0, colour, 0, line.text.c_str(), nullptr, 0);
}

void RepaintLine(DxMessView2* view, const ChoiceLine& line, uint32_t colour) {
    const RECT area{line.x, line.y, line.x + line.width, line.y + kTextHeight};
    view->Fill(&area, 0, 0);
    PrintLine(view, line, colour);
}

// The list on its panel until a line is clicked: its index. The panel and
// the view go on every road out.
int ChooseLine(const std::vector<ChoiceLine>& lines, const std::vector<RECT>& hits) {
    const int count = static_cast<int>(lines.size());
    FontChangeRelay font;  // hands a change on to the message window
    const SpriteHolder panel = MakePanel(584, 40 + kLinePitch * (count - 1), kPanelY, SceneLayers[kSceneLayerCount - 1]);
    auto* view = new DxMessView2(kTextWidth, kTextViewHeight);
    const SpriteHolder view_holder = HoldSprite(view);
    view->SetPos(kTextX, kTextY);
    view->SetFont(kTextHeight, 0, ConfigData.fontName);
    view->SetFlags(view->GetFlags() | DxDraw::TEXT_ANTIALIAS);
    if (DxDraw::DxDrawGroup* top = SceneLayers[kSceneLayerCount - 1]) top->AddChild(view);
    for (const ChoiceLine& line : lines) PrintLine(view, line, kWhite);

    HoverTracker hover;
    hover.Reset();
    int last = -1;
    for (;;) {
        WaitFrame();
        if (font.Follow(view, kTextHeight)) {
            for (const ChoiceLine& line : lines) PrintLine(view, line, kWhite);
            last = -1;
        }
        const int hovered = hover.Update(hits.data(), count, InputState.mouseX, InputState.mouseY, nullptr);
        if (hovered != last) {
            if (last >= 0) RepaintLine(view, lines[last], kWhite);
            if (hovered >= 0) RepaintLine(view, lines[hovered], kRed);
            last = hovered;
        }
        if (hovered >= 0 && (InputState.pushed & INPUT_LBUTTON)) return hovered;
    }
}

// ---------------------------------------------------------------------
// SSL

constexpr int kButtonY = 197;
constexpr int kButtonBottom = 497;
constexpr int kBannerFadeStep = 15;
constexpr uint32_t kBannerHoldMs = 2000;
constexpr uint32_t kBannerAfterMs = 500;
constexpr int kCaptionHeight = 32;
constexpr int kCaptionY = 284;
constexpr DxDraw::COLORREF kCaptionOutline = 0x000000;

struct RouteButton {
    const char16_t* name;  // the X of "select/SEL_X_0"
    int x;
    int right;  // of its hit rectangle
    int result;
};
struct RouteLayout {
    int count;
    RouteButton buttons[4];
};
// By the four variables: A, B, C, D alone; AB for A or B visited; CD for C
// or D visited.
constexpr RouteLayout kLayouts[4] = {
    {4, {{u"A", 36, 206, 1}, {u"B", 222, 392, 2}, {u"C", 408, 578, 3}, {u"D", 594, 764, 4}}},
    {3, {{u"AB", 36, 392, 5}, {u"C", 408, 578, 3}, {u"D", 594, 764, 4}}},
    {3, {{u"A", 36, 206, 1}, {u"B", 222, 392, 2}, {u"CD", 408, 764, 6}}},
    {2, {{u"AB", 36, 392, 5}, {u"CD", 408, 764, 6}}},
};

const RouteLayout& ChooseLayout() {
    using TextScript::GetArgValue;
    const bool ab = GetArgValue(u"A010", 0) != 0 || GetArgValue(u"B010", 0) != 0;
    const bool cd = GetArgValue(u"C010", 0) != 0 || GetArgValue(u"D010", 0) != 0;
    return kLayouts[(ab ? 1 : 0) + (cd ? 2 : 0)];
}

SurfaceRef LoadPicture(std::u16string_view name) {
    SurfaceRef picture;
    picture.reset(LoadScriptImage(ScriptArchive, name, 0, 1));
    return picture;
}

// A sprite over the picture (not owned) at (x, y) on the screen surface.
SpriteHolder ShowOnScreen(DxDraw::DxSurface* picture, int x, int y, uint32_t blt) {
    SpriteHolder sprite = HoldSprite(new DxDraw::DxSprite(picture, nullptr, blt));
    sprite->SetPos(x, y);
    sprite->Invalidate(DxDraw::DIRTY_CHANGED);
    if (FrameTargets.screen) FrameTargets.screen->AddChild(sprite.get());
    return sprite;
}

void SetLevel(DxDraw::DxSprite* sprite, int opacity) {
    sprite->m_Blt.level = static_cast<int16_t>(opacity);
    sprite->Invalidate(DxDraw::DIRTY_CHANGED);
}

// The turn banner: "turnbg" with the caption "ターン%2d" (TURN + 1), faded
// in, held for 2 s (a click ends the hold), faded out, and 0.5 s more.
void ShowTurnBanner() {
    const int turn = TextScript::GetArgValue(u"TURN", 0);
    const SurfaceRef banner_picture = LoadPicture(u"turnbg");
    SpriteHolder banner = ShowOnScreen(banner_picture.get(), 0, 0, kFadeBlt);
    SetLevel(banner.get(), 0);

    // The caption in the message font, white with a one-pixel dark outline:
    // its sprite is one pixel larger on every side than the text's cells.
    const std::u16string caption = Format(u"ターン%2d", turn + 1);
    const int width = GetDisplayWidth(caption) * 16;
    auto* text = new DxMessView2(width + 2, kCaptionHeight + 2);
    SpriteHolder caption_sprite = HoldSprite(text);
    text->SetPos((platform::kFrameWidth - width) / 2 - 1, kCaptionY - 1);
    text->m_Blt.flags = kFadeBlt;
    SetLevel(text, 0);
    text->SetFont(kCaptionHeight, 0, ConfigData.fontName);
    text->SetFlags(DxDraw::TEXT_OUTLINE | DxDraw::TEXT_ANTIALIAS);
    text->SetOutlineColor(kCaptionOutline);
    text->SetTextPos(1, 1);
    text->PrintText(0, kWhite, 0, caption.c_str(), nullptr, 0);
    if (FrameTargets.screen) FrameTargets.screen->AddChild(text);

    const auto show = [&](int opacity) {
        SetLevel(banner.get(), opacity);
        SetLevel(text, opacity);
        WaitFrame();
    };
    for (int opacity = 0; opacity < 256; opacity += kBannerFadeStep) show(opacity);
    WaitInputTimeout(kBannerHoldMs, WAITINPUT_CLICK | WAITINPUT_SKIP);
    for (int a = 0; a < 256; a += kBannerFadeStep) show(255 - a);
    WaitInputTimeout(kBannerAfterMs, WAITINPUT_CLICK | WAITINPUT_SKIP);
}

// The result of the four-route screen: the background and the layout's
// picture buttons until one is clicked.
int ChooseRoute() {
    const SurfaceRef background_picture = LoadPicture(u"select/selbg");
    const SpriteHolder background = ShowOnScreen(background_picture.get(), 0, 0, 0);
    const RouteLayout& layout = ChooseLayout();
    std::vector<SurfaceRef> normal, hovered;
    std::vector<SpriteHolder> buttons;
    RECT hits[4];
    for (int i = 0; i < layout.count; ++i) {
        const RouteButton& b = layout.buttons[i];
        normal.push_back(LoadPicture(Format(u"select/SEL_%s_0", b.name)));
        hovered.push_back(LoadPicture(Format(u"select/SEL_%s_1", b.name)));
        hits[i] = {b.x, kButtonY, b.right, kButtonBottom};
    }
    for (int i = 0; i < layout.count; ++i) buttons.push_back(ShowOnScreen(normal[i].get(), layout.buttons[i].x, kButtonY, 0));

    HoverTracker hover;
    hover.Reset();
    int last = -1;
    for (;;) {
        WaitFrame();
        const int now = hover.Update(hits, layout.count, InputState.mouseX, InputState.mouseY, nullptr);
        if (now != last) {
            if (last >= 0) buttons[last]->SetSurface(normal[last].get());
            if (now >= 0) buttons[now]->SetSurface(hovered[now].get());
            last = now;
        }
        if (now >= 0 && (InputState.pushed & INPUT_LBUTTON)) return layout.buttons[now].result;
    }
}

// Whatever road the screen leaves by, the scene's screen is black and shown
// again for the next picture.
class BlackScreenAfterwards {
public:
    BlackScreenAfterwards() = default;
    ~BlackScreenAfterwards() {
        if (!ScreenSprite || !ScreenSprite->GetSurface()) return;
        ScreenSprite->GetSurface()->Fill(nullptr, kBlack, 255);
        ScreenSprite->Show();
        ScreenSprite->Invalidate(DxDraw::DIRTY_CHANGED);
    }
    BlackScreenAfterwards(const BlackScreenAfterwards&) = delete;
    BlackScreenAfterwards& operator=(const BlackScreenAfterwards&) = delete;
};

}  // namespace

// SEL: the run of SEL lines that starts here, hovered red, the chosen
// line's label jumped to.
ScriptStateNode* ScriptStateNode_App::Choice() {
    std::vector<const ScriptStateNode*> run;
    for (const ScriptStateNode* n = this; n && n->m_nKind == TextScript::SEL; n = n->GetNext()) run.push_back(n);
    if (run.size() > kMaxChoiceLines) throw TextScript::ScriptError2(m_nLine, kTooManyLines);

    EndSkipOrAutoAtChoice();
    if (GameMessageWindow) GameMessageWindow->Show();
    FlushPendingScreen();
    WaitingMenus menus;

    const int count = static_cast<int>(run.size());
    std::vector<ChoiceLine> lines(run.size());
    std::vector<RECT> hits(run.size());
    for (int i = 0; i < count; ++i) {
        ChoiceLine& line = lines[i];
        line.text = std::u16string(run[i]->ArgView(1));
        line.width = GetDisplayWidth(line.text) * 16;
        line.y = kLinePitch * i;
        line.x = (kTextWidth - line.width) / 2;
        const int top = kPanelY + line.y, bottom = top + 40;
        hits[i] = line.width < kWideText ? RECT{kBandLeft, top, kBandRight, bottom}
                                         : RECT{kTextX + line.x, top, kTextX + line.x + line.width, bottom};
    }

    const int chosen = ChooseLine(lines, hits);
    menus.Grey();

    ScriptStateNode* target = nullptr;
    if (DebugJump(&target)) return target;
    return JumpTo(run[chosen]->ArgView(0));
}

// SSL: the screen of the four routes after the turn banner; the judge
// table of the chosen number decides where the story goes.
ScriptStateNode* ScriptStateNode_App::SelectScreen() {
    if (GetArg(0)) TextScript::GetArgValue(ArgView(0), 0);  // read and not used
    WaitingMenus menus;
    EndSkipOrAutoAtChoice();
    if (GameMessageWindow) GameMessageWindow->Hide();
    MessageShown = 0;
    FadeScreenOut();
    {
        const SurfaceRef background = LoadPicture(u"select/selbg");
        if (ScreenSprite && ScreenSprite->GetSurface())
            ScreenSprite->GetSurface()->Blt(0, 0, background.get(), nullptr, nullptr, nullptr);
    }
    if (ScreenSprite) ScreenSprite->Hide();

    int result;
    {
        BlackScreenAfterwards black;
        ShowTurnBanner();
        result = ChooseRoute();
    }
    menus.Grey();

    ScriptStateNode* target = nullptr;
    if (DebugJump(&target)) return target;
    return GetOwner()->EvalJudgeTable(result);
}

}  // namespace nesu
