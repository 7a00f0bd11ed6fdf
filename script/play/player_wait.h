// What the page break and the two choices share while they wait for the
// player.
#pragma once

namespace nesu {

// The save command (not during a scene replay) and the variables window
// are offered only while the game waits for the player: enabled by the
// constructor, greyed by Grey or, on any other road out, the destructor.
class WaitingMenus {
public:
    WaitingMenus();
    ~WaitingMenus() { Grey(); }
    WaitingMenus(const WaitingMenus&) = delete;
    WaitingMenus& operator=(const WaitingMenus&) = delete;
    void Grey();

private:
    bool enabled_ = true;
};

}  // namespace nesu
