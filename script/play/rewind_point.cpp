#include "script/play/rewind_point.h"

#include <deque>

#include "script/state/game_state.h"
#include "script/textscript/variables.h"

namespace nesu {

namespace {

struct RewindPoint {
    int page = -1;
    PAGESTATE pageState[PAGE_RECORD_COUNT] = {};
    // A copy, not a length: at its 60 entries the backlog drops its oldest
    // as the page's messages arrive, and those come back too.
    std::deque<BacklogEntry> backlog;
};

RewindPoint Point;

}  // namespace

void KeepRewindPoint(int page) {
    Point.page = page;
    for (int r = 0; r < PAGE_RECORD_COUNT; ++r) Point.pageState[r] = PageState[r];
    if (BacklogList)
        Point.backlog = *BacklogList;
    else
        Point.backlog.clear();
}

void GoBackToRewindPoint() {
    TextScript::RestoreVariableSnapshot();
    for (int r = 0; r < PAGE_RECORD_COUNT; ++r) PageState[r] = Point.pageState[r];
    StartPage = Point.page;
    if (BacklogList) *BacklogList = Point.backlog;
}

}  // namespace nesu
