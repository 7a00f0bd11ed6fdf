// What the dialogs of a run showed, as the headless script's "dialog show"
// steps printed it on standard error.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace nesu::test {

// The lines shown for a control of the dialog titled `title`, in the order
// printed: "TEXT" (its text), then "N: TEXT" (line N of a list), each with
// what followed it (" selected", " checked", " disabled", " at N").
// `which` picks the show step when the control was shown more than once
// (0 the first).
inline std::vector<std::string> DialogShown(const std::string& err, const std::string& title, int id, int which = 0) {
    std::vector<std::string> out;
    const std::string prefix = "headless: dialog \"" + title + "\": control " + std::to_string(id);
    std::istringstream in(err);
    int seen = -1;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(prefix, 0) != 0) continue;
        const std::string rest = line.substr(prefix.size());
        const size_t open = rest.find('"'), close = rest.rfind('"');
        if (open == std::string::npos || close == open) continue;
        std::string label;
        if (rest.rfind(": ", 0) == 0) {
            ++seen;
        } else if (rest.rfind(" line ", 0) == 0) {
            label = rest.substr(6, open - 6);  // "N: "
        } else {
            continue;
        }
        if (seen == which) out.push_back(label + rest.substr(open + 1, close - open - 1) + rest.substr(close + 1));
    }
    return out;
}

}  // namespace nesu::test
