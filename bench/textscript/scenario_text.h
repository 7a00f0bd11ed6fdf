// Scenario text for the benchmarks that compile one: Shift-JIS bytes in
// the mix of a visual novel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "lib/text.h"

namespace nesu::bench {

// A scenario of about `bytes` bytes: message runs of one to three lines,
// commands, voice lines, blank lines and labels, in a fixed pseudo-random
// mix.
inline std::string MakeScenario(size_t bytes) {
    const std::string lines[] = {
        Utf16ToCp932(u"「おはよう。今日はずいぶん早いんだね」"),
        Utf16ToCp932(u"窓の外では、朝の光が静かに街を照らしていた。"),
        Utf16ToCp932(u"　彼女はそう言って、少しだけ笑った。"),
        Utf16ToCp932(u"「……そうかな。いつもと同じだと思うけど」"),
    };
    const char* const commands[] = {".GRP bg01\n", ".CHR kazu_a01\n", ".PST flag_a + 1\n", "@kazu0123\n",
                                    ".WAV se_door\n", ".PJP flag_a > 3 skip\n", ".CHL kazu\n", ".VOI mio0042\n"};
    std::string s;
    s.reserve(bytes + 256);
    uint32_t r = 12345;
    auto next = [&r] { return (r = r * 1103515245u + 12345u) >> 16; };
    int label = 0;
    while (s.size() < bytes) {
        const uint32_t pick = next() % 10;
        if (pick < 5) {
            for (uint32_t n = 1 + next() % 3; n > 0; --n) s += lines[next() % 4] + "\r\n";
        } else if (pick < 8) {
            s += commands[next() % 8];
        } else if (pick < 9) {
            s += "\r\n";
        } else {
            s += "\r\n.LAB L" + std::to_string(label++) + "\r\n";
        }
    }
    return s;
}

}  // namespace nesu::bench
