/*
 * Holds the dialog rules that need no toolkit: button sets, answer names, template building, and
 * the arithmetic of lists, edits and trackbars. ButtonsOf fixes the button order that
 * DefaultAnswer indexes into, while AnswerName and ParseAnswer read one table in opposite
 * directions. No state is kept between calls; Add changes only its own template.
 */
#include "platform/dialog.h"

#include <algorithm>

#include "lib/text.h"

namespace nesu::platform {

std::vector<Answer> ButtonsOf(MessageButtons buttons) {
    switch (buttons) {
        case MessageButtons::kYesNo: return {Answer::kYes, Answer::kNo};
        case MessageButtons::kAbortRetryIgnore: return {Answer::kAbort, Answer::kRetry, Answer::kIgnore};
        case MessageButtons::kRetryCancel: return {Answer::kRetry, Answer::kCancel};
        case MessageButtons::kOk: break;
    }
    // Also catches a value outside the enum, so the list is never empty and size() - 1 in
    // DefaultAnswer cannot wrap.
    return {Answer::kOk};
}

Answer DefaultAnswer(const MessageBoxParams& box) {
    std::vector<Answer> answers = ButtonsOf(box.buttons);
    // A negative index means the first button, and one past the end is cut to the last: index 2
    // with kYesNo gives kNo.
    size_t i = box.defaultButton > 0 ? static_cast<size_t>(box.defaultButton) : 0;
    return answers[std::min(i, answers.size() - 1)];
}

namespace {
struct AnswerNameRow {
    Answer answer;
    std::string_view name;
};
constexpr AnswerNameRow kAnswerNames[] = {
    {Answer::kOk, "ok"},         {Answer::kCancel, "cancel"}, {Answer::kAbort, "abort"}, {Answer::kRetry, "retry"},
    {Answer::kIgnore, "ignore"}, {Answer::kYes, "yes"},       {Answer::kNo, "no"},
};
}  // namespace

std::string_view AnswerName(Answer a) {
    for (const auto& row : kAnswerNames) {
        if (row.answer == a) return row.name;
    }
    return "?";
}

// Letter case is ignored; on an unknown name `out` keeps its old value.
bool ParseAnswer(std::string_view name, Answer& out) {
    for (const auto& row : kAnswerNames) {
        if (EqualsNoCase(row.name, name)) {
            out = row.answer;
            return true;
        }
    }
    return false;
}

DialogTemplate& DialogTemplate::Add(ControlKind kind, int id, std::u16string_view text, int x, int y, int w, int h,
                                    uint32_t flags) {
    ControlTemplate c;
    c.kind = kind;
    c.id = id;
    c.text = text;
    c.bounds = {x, y, x + w, y + h};
    c.flags = flags;
    controls.push_back(std::move(c));
    return *this;
}

// The binary search needs `lines` already sorted by CompareNoCase. Equal lines keep their order of
// insertion: "b" into {"a", "B", "c"} gives 2.
size_t SortedInsertPosition(const std::vector<std::u16string>& lines, std::u16string_view text) {
    auto it = std::upper_bound(lines.begin(), lines.end(), text, [](std::u16string_view a, const std::u16string& b) {
        return CompareNoCase(a, b) < 0;
    });
    return static_cast<size_t>(it - lines.begin());
}

// An empty prefix matches the first line, so -1 then means an empty list.
int FindPrefix(const std::vector<std::u16string>& lines, std::u16string_view prefix) {
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].size() >= prefix.size() &&
            EqualsNoCase(std::u16string_view(lines[i]).substr(0, prefix.size()), prefix))
            return static_cast<int>(i);
    }
    return -1;
}

std::u16string DigitsOnly(std::u16string_view text) {
    std::u16string out;
    for (char16_t c : text) {
        if (c >= u'0' && c <= u'9') out += c;
    }
    return out;
}

int ApplyTrackMove(TrackMove move, int position, int thumb, int minimum, int maximum, int page) {
    int p = position;
    switch (move) {
        case TrackMove::kLineBack: p = position - 1; break;
        case TrackMove::kLineForward: p = position + 1; break;
        case TrackMove::kPageBack: p = position - page; break;
        case TrackMove::kPageForward: p = position + page; break;
        case TrackMove::kThumb: p = thumb; break;
        case TrackMove::kStart: p = minimum; break;
        case TrackMove::kEnd: p = maximum; break;
    }
    // The inner max keeps the bounds in order, which std::clamp requires; a maximum below the
    // minimum pins the result to the minimum. With range 0..10 and page 4, a page forward from 8
    // gives 12, cut to 10.
    return std::clamp(p, minimum, std::max(minimum, maximum));
}

}  // namespace nesu::platform
