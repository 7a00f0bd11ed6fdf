// How a settings slider's value follows a move of its trackbar.
#pragma once

#include <algorithm>

#include "platform/dialog.h"

namespace nesu {

// The value 0..maximum after `move`. `rising` is true when moving the bar
// forward (right, or down) raises the value, false when it lowers it (the
// colour bars, whose top means the maximum). A line step is 1, a page step
// `page`; the thumb sets `thumb_value`; the ends give 0 and the maximum.
// Every result is kept within 0..maximum.
inline int SliderValueAfterMove(platform::TrackMove move, int value, int thumb_value, int maximum, int page,
                                bool rising) {
    using platform::TrackMove;
    const int forward = rising ? 1 : -1;
    int v = value;
    switch (move) {
        case TrackMove::kLineBack: v = value - forward; break;
        case TrackMove::kLineForward: v = value + forward; break;
        case TrackMove::kPageBack: v = value - forward * page; break;
        case TrackMove::kPageForward: v = value + forward * page; break;
        case TrackMove::kThumb: v = thumb_value; break;
        case TrackMove::kStart: v = rising ? 0 : maximum; break;
        case TrackMove::kEnd: v = rising ? maximum : 0; break;
    }
    return std::clamp(v, 0, maximum);
}

}  // namespace nesu
