// A player for a program run: clicks the brand splash away, starts a
// new game at the title, reads each page for a while before clicking on,
// takes the second choice of a choice list (図書館で鐘のことを調べる), and
// quits after a number of pages. It reacts to what the game shows (the
// title begun, a page or a choice waiting), not to frame numbers, so small
// changes of timing do not throw it off.
//
// It also sorts the frames by what they did, as seen at the end of each
// frame's work:
//   idle page   the page break waits and nothing else happens (its first
//               frames and the frames around a click are left out)
//   printing    the message view's text position moved on: a character
//               was printed in this frame
//   GRP change  the first frame that shows a GRP picture pending: the GRP
//               command composed it (its pictures read and decoded) in
//               this frame's work, and its fade began
//   GRP fade    the following frames while the picture is still pending:
//               the fade's steps and the frame that puts the picture in
//               place
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bench/game/game_rig.h"
#include "script/state/game_state.h"

namespace nesu::bench {

enum class FrameKind : uint8_t { kOther, kIdlePage, kPrinting, kGrpChange, kGrpFade };

struct FrameRecord {
    uint64_t frame = 0;
    FrameKind kind = FrameKind::kOther;
    double work = 0;   // seconds
    std::string grp;   // the GRP code of a GRP change or fade frame
};

class Player {
public:
    // Screen positions a player clicks.
    static constexpr int kNewGameX = 640, kNewGameY = 368;  // はじめから on the title
    static constexpr int kReadX = 400, kReadY = 300;        // anywhere off the window's buttons
    static constexpr int kChoiceX = 400, kChoiceY = 210;    // the second line of a choice list

    explicit Player(ProgramRun& run) : run_(run) {
        run_.atWorkEnd = [this](uint64_t frame, double work) { WorkEnded(frame, work); };
        run_.atFrameStart = [this](uint64_t frame) { FrameStarts(frame); };
    }

    // Frames the player reads each page before clicking on.
    int readFrames = 60;
    // Page waits the player clicks on from; at the next one it quits.
    int pages = 45;
    // Whether the player clicks the brand splash away (the first click shows
    // it whole, the next ends its hold, the next its fade-out) or watches it
    // to its end.
    bool clickSplash = true;
    // Called at the end of an idle page frame's work, outside the frame's
    // time (a save measured there does not count as the frame's work).
    std::function<void(uint64_t frame)> atIdlePage;

    std::vector<FrameRecord> frames;
    int pagesRead = 0;

private:
    void Click(int x, int y, uint64_t frame) {
        run_.platform.MovePointer(x, y);
        run_.platform.Button(0, true);
        release_ = true;
        last_input_ = frame;
    }

    void WorkEnded(uint64_t frame, double work) {
        FrameRecord r{frame, FrameKind::kOther, work, {}};
        const bool picture = (PendingScreen & PENDING_PICTURE) != 0;
        const std::string grp = picture ? BaseGrpCode() : std::string();
        const POINT pos = MessageTextPos();
        if (!grp.empty()) {
            r.kind = grp == grp_ ? FrameKind::kGrpFade : FrameKind::kGrpChange;
            r.grp = grp;
        } else if (WaitsAtPage()) {
            if (page_wait_ >= 3 && frame >= last_input_ + 3) r.kind = FrameKind::kIdlePage;
        } else if (pos.x >= 0 && !WaitsForPlayer() && !picture && (pos.x != pos_.x || pos.y != pos_.y) &&
                   (pos.x != 0 || pos.y != 0)) {
            r.kind = FrameKind::kPrinting;
        }
        grp_ = grp;
        pos_ = pos;
        page_wait_ = WaitsAtPage() ? page_wait_ + 1 : 0;
        choice_wait_ = WaitsAtChoice() ? choice_wait_ + 1 : 0;
        if (!title_seen_ && TitleBegun()) title_seen_ = frame;
        frames.push_back(std::move(r));
        if (frames.back().kind == FrameKind::kIdlePage && atIdlePage) atIdlePage(frame);
    }

    void FrameStarts(uint64_t frame) {
        if (release_) {
            run_.platform.Button(0, false);
            release_ = false;
            return;
        }
        if (!title_seen_) {
            // The brand splash, a click every 8 frames.
            if (clickSplash && frame % 8 == 0) Click(kReadX, kReadY, frame);
            return;
        }
        if (!game_started_) {
            if (frame >= title_seen_ + 40) {
                Click(kNewGameX, kNewGameY, frame);
                game_started_ = true;
            }
            return;
        }
        if (page_wait_ >= readFrames + 3) {
            if (++pagesRead > pages) {
                run_.platform.Quit();
                page_wait_ = 0;
                return;
            }
            Click(kReadX, kReadY, frame);
        } else if (choice_wait_ >= 10) {
            Click(kChoiceX, kChoiceY, frame);
        }
    }

    ProgramRun& run_;
    bool release_ = false;
    uint64_t last_input_ = 0;
    uint64_t title_seen_ = 0;
    bool game_started_ = false;
    int page_wait_ = 0;
    int choice_wait_ = 0;
    std::string grp_;
    POINT pos_{-1, -1};
};

}  // namespace nesu::bench
