/*
 * Runs the debug window, in which script variables are read and changed, a jump to a label is
 * asked for, and the current page is shown. OnInit fills the page part once, and OnCommand hands
 * each button to its own method. Changes to variables take effect at once, whereas Jump only
 * leaves a label and a flag in the session for the script to take up. Input errors are told in a
 * message box and leave the window open.
 */
#include "script/dialogs/debug_window.h"

#include <cstring>
#include <string>

#include "lib/format.h"
#include "lib/text.h"
#include "platform/platform.h"
#include "script/dialogs/dialog_boxes.h"
#include "script/dialogs/variable_list_dialog.h"
#include "script/play/script_state_app.h"
#include "script/state/game_state.h"
#include "script/textscript/script_error.h"
#include "script/textscript/variables.h"

namespace nesu {

namespace {

using platform::Answer;
using platform::ControlKind;
using platform::Dialog;
using platform::MessageButtons;

constexpr std::u16string_view kNone = u"-----";

// A space or one of the control characters from tab to carriage return (9 to 13).
bool IsBlank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The first characters of an edit that the window reads.
std::u16string Field(const Dialog& d, int id) {
    std::u16string text = d.GetText(id);
    // A longer entry is cut without notice, so a variable or label is looked up by its first
    // kDebugFieldChars characters.
    if (text.size() > kDebugFieldChars) text.resize(kDebugFieldChars);
    return text;
}

void ShowError(Dialog& d, std::u16string_view text) { d.MessageBox(Box(text, kErrorCaption)); }

// The name of a page record, as its CP932 bytes stand.
std::u16string NameOf(const PAGESTATE& record) {
    // The length is bounded by the array, so a name that fills it without a terminating zero is
    // not read past its end.
    return Cp932ToUtf16(std::string_view(record.name, strnlen(record.name, sizeof record.name)));
}

}  // namespace

// Controls with the id -1 are captions and frames that the code never addresses; the others carry
// the ids that the methods below read, fill or answer to. The two must be changed together. The
// page fields start out empty and stay so until ShowPage fills them.
platform::DialogTemplate DebugWindowTemplate() {
    platform::DialogTemplate t{u"デバッグウィンドウ", 214, 203, {}, {u"ＭＳ Ｐゴシック", 9}};
    t.Add(ControlKind::kGroupBox, -1, u"変数", 7, 7, 200, 46)
        .Add(ControlKind::kStatic, -1, u"変数名", 9, 22, 22, 8)
        .Add(ControlKind::kEdit, IDC_DEBUG_VAR_NAME, u"", 31, 19, 40, 14)
        .Add(ControlKind::kButton, IDC_DEBUG_VAR_SHOW, u"表示", 75, 19, 19, 14)
        .Add(ControlKind::kStatic, -1, u"数値", 12, 38, 15, 8)
        .Add(ControlKind::kEdit, IDC_DEBUG_VAR_VALUE, u"", 31, 35, 40, 14, platform::kNumbersOnly)
        .Add(ControlKind::kButton, IDC_DEBUG_VAR_CHANGE, u"変更", 75, 35, 19, 14)
        .Add(ControlKind::kButton, IDC_DEBUG_VAR_LIST, u"変数一覧", 119, 19, 50, 14)
        .Add(ControlKind::kButton, IDC_DEBUG_SCENE_LIST, u"シーン再生フラグ", 117, 35, 55, 14)
        .Add(ControlKind::kGroupBox, -1, u"ラベル", 7, 58, 200, 32)
        .Add(ControlKind::kStatic, -1, u"ラベル名", 31, 73, 27, 8)
        .Add(ControlKind::kEdit, IDC_DEBUG_LABEL, u"", 59, 70, 40, 14)
        .Add(ControlKind::kButton, IDC_DEBUG_JUMP, u"ジャンプ", 104, 70, 29, 14)
        .Add(ControlKind::kGroupBox, -1, u"ページ情報", 7, 96, 141, 100)
        .Add(ControlKind::kStatic, -1, u"行番号", 9, 111, 22, 8)
        .Add(ControlKind::kStatic, IDC_DEBUG_LINE, u"", 37, 112, 103, 9)
        .Add(ControlKind::kStatic, -1, u".CHR", 10, 122, 16, 8)
        .Add(ControlKind::kStatic, IDC_DEBUG_PAGE_CHR, u"", 37, 122, 103, 9)
        .Add(ControlKind::kStatic, -1, u".GRP", 11, 133, 15, 8)
        .Add(ControlKind::kStatic, IDC_DEBUG_PAGE_GRP, u"", 37, 133, 103, 9)
        .Add(ControlKind::kStatic, -1, u".CHL", 12, 144, 15, 8)
        .Add(ControlKind::kStatic, IDC_DEBUG_PAGE_CHL, u"", 37, 144, 103, 9)
        .Add(ControlKind::kStatic, -1, u".WAV", 10, 155, 16, 8)
        .Add(ControlKind::kStatic, IDC_DEBUG_PAGE_WAV, u"", 37, 155, 103, 9)
        .Add(ControlKind::kStatic, -1, u".S1", 16, 166, 10, 8)
        .Add(ControlKind::kStatic, IDC_DEBUG_PAGE_S1, u"", 37, 166, 103, 9)
        .Add(ControlKind::kStatic, -1, u".S2", 16, 177, 10, 8)
        .Add(ControlKind::kStatic, IDC_DEBUG_PAGE_S2, u"", 37, 177, 103, 9)
        .Add(ControlKind::kButton, 2, u"閉じる", 157, 182, 50, 14);
    return t;
}

// Skips blanks, takes one optional sign and then the digits up to the first other character: "
// -12abc" gives -12.
int32_t ReadTypedNumber(std::u16string_view text) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    size_t end = i;
    while (end < text.size() && IsDigit(text[end])) ++end;
    const uint32_t magnitude = static_cast<uint32_t>(TextScript::DecimalValue(text.substr(i, end - i)));
    // The sign is applied in unsigned arithmetic, which wraps, so a magnitude of 2147483648
    // becomes -2147483648 without a signed overflow.
    return static_cast<int32_t>(negative ? 0u - magnitude : magnitude);
}

void DebugWindowDlgProc::OnInit(Dialog& d) { ShowPage(d); }

// The line of the current command and the page records, read once. Before
// the first command has run there is no page to tell of.
void DebugWindowDlgProc::ShowPage(Dialog& d) {
    const TextScript::ScriptStateNode* node = session_.m_pCurrentNode;
    // Shows one less than m_nLine, so 42 there reads as 41; without a node it shows 0.
    d.SetText(IDC_DEBUG_LINE, Format(u"%d", node ? node->m_nLine - 1 : 0));
    if (node == nullptr) return;

    const PAGESTATE& base = PageState[PAGE_BASE];
    std::u16string grp(kNone), chr(kNone);
    // The base record fills at most one of the two fields: kinds 0 to 2 belong to .GRP and kind 3
    // to .CHR, while the other field keeps the dashes. Any further kind leaves the dashes in both.
    switch (base.kind) {
        case 0: grp = u"Black"; break;
        case 1: grp = u"White"; break;
        case 2: grp = NameOf(base); break;
        case 3: chr = NameOf(base); break;
        default: break;
    }
    d.SetText(IDC_DEBUG_PAGE_GRP, grp);
    d.SetText(IDC_DEBUG_PAGE_CHR, chr);
    const auto shown = [](const PAGESTATE& r) { return r.kind != 0 ? NameOf(r) : std::u16string(kNone); };
    d.SetText(IDC_DEBUG_PAGE_CHL, shown(PageState[PAGE_CHL]));
    d.SetText(IDC_DEBUG_PAGE_WAV, shown(PageState[PAGE_BGM]));
    // The two sound effect records show a name only for kind 2; any other kind gives the dashes,
    // even if the record still holds a name.
    const auto looping = [](const PAGESTATE& r) {
        return r.kind == 2 ? NameOf(r) + u" (Loop)" : std::u16string(kNone);
    };
    d.SetText(IDC_DEBUG_PAGE_S1, looping(PageState[PAGE_SE1]));
    d.SetText(IDC_DEBUG_PAGE_S2, looping(PageState[PAGE_SE2]));
}

void DebugWindowDlgProc::ShowVariable(Dialog& d) {
    const std::u16string name = Field(d, IDC_DEBUG_VAR_NAME);
    if (name.empty()) return ShowError(d, u"変数名を入力してください");
    // Only integer variables are searched; a name known solely under another type counts as
    // missing.
    const TextScript::Variable* v = TextScript::ScriptVariables.Find(TextScript::kVariableInteger, name);
    if (v == nullptr) return ShowError(d, u"変数がありません");
    d.SetText(IDC_DEBUG_VAR_VALUE, Format(u"%d", v->value));
}

void DebugWindowDlgProc::ChangeVariable(Dialog& d) {
    const std::u16string name = Field(d, IDC_DEBUG_VAR_NAME);
    const std::u16string value = Field(d, IDC_DEBUG_VAR_VALUE);
    if (name.empty()) return ShowError(d, u"変数名を入力してください");
    if (value.empty()) return ShowError(d, u"数値を入力してください");
    // This search only decides whether to ask first, as the Set below serves both cases. Any
    // answer but yes leaves the variables as they are.
    if (TextScript::ScriptVariables.Find(TextScript::kVariableInteger, name) == nullptr) {
        const Answer add = d.MessageBox(
            Box(u"変数がありません。新たに現在の数値で追加しますか？", kErrorCaption, MessageButtons::kYesNo));
        if (add != Answer::kYes) return;
    }
    TextScript::ScriptVariables.Set(name, ReadTypedNumber(value));
    d.MessageBox(Box(u"変更しました", u"変数"));
}

// Asks for the jump that the next page break makes. A label that the
// script cannot jump to is reported here, and the window stays open.
void DebugWindowDlgProc::Jump(Dialog& d) {
    const std::u16string label = Field(d, IDC_DEBUG_LABEL);
    if (label.empty()) return ShowError(d, u"ラベル名を入力してください");
    TextScript::ScriptStateNode* target = nullptr;
    try {
        // An unusable label can show itself in two ways, by a script error or by a null result,
        // and both must be handled to keep the window open.
        target = session_.FindLabel(label);
    } catch (const TextScript::ScriptError2& e) {
        return ShowError(d, e.message_view());
    }
    if (target == nullptr) return ShowError(d, u"指定したラベルがありません");
    // The session is touched only once the label has been found, so a failed attempt leaves an
    // earlier request in place. The window then closes, which lets the script run on to its next
    // page break.
    CopyString(session_.jumpLabel, ScriptStateGroup_App::kJumpLabelChars, label);
    session_.jumpFlag = 1;
    d.End(0);
}

void DebugWindowDlgProc::OnCommand(Dialog& d, int id) {
    switch (id) {
        case IDC_DEBUG_VAR_SHOW: ShowVariable(d); break;
        case IDC_DEBUG_VAR_CHANGE: ChangeVariable(d); break;
        case IDC_DEBUG_JUMP: Jump(d); break;
        case IDC_DEBUG_VAR_LIST: {
            // The handler lives in this block, so it lasts just as long as the RunDialog call that
            // uses it.
            VariableListDlgProc list;
            d.RunDialog(VariableListTemplate(), list);
            break;
        }
        case IDC_DEBUG_SCENE_LIST: {
            // Uses the same template as the variable list; only the handler differs, and it works
            // on this window's session.
            SceneFlagListDlgProc list(session_);
            d.RunDialog(VariableListTemplate(), list);
            break;
        }
        // The close button, whose id in the template is 2. ShowDebugWindow ignores the result, so
        // -1 here and 0 after a jump make no difference to it.
        case 2: d.End(-1); break;
        default: break;
    }
}

void ShowDebugWindow() {
    platform::Platform* p = platform::CurrentPlatform();
    // Without a platform, a running session or the debug option the call does nothing. The test
    // must come first because the session is dereferenced right after it.
    if (p == nullptr || CurrentSession == nullptr || DebugOption == 0) return;
    DebugWindowDlgProc proc(*CurrentSession);
    p->dialogs().RunDialog(platform::Owner::kMainWindow, DebugWindowTemplate(), proc);
}

}  // namespace nesu
