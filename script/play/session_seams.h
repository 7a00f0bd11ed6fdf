// What a game session (script/flow/game_session.h) and its play share: the
// result codes of a run, and the seams through which the play reaches the
// parts of the game that stand above it.
#pragma once

namespace nesu {

namespace TextScript {
class ScriptStateNode;
}

// Result codes of RunGame (and of ScriptStateGroup_App::Run): 0 leave the
// game, 1 show the title again, n >= 2 load save entry n - 1.
inline constexpr int kSessionLeave = 0;
inline constexpr int kSessionTitle = 1;
inline constexpr int kSessionLoadBase = 2;
// ScriptStateGroup_App::Run only (never a result of RunGame): the player
// asked for the scenario back; the session plays the current page again.
inline constexpr int kSessionRewind = -2;

// What a session calls that other parts of the game provide. Each points at
// its part once the game's flow has put in its own (ResetSessionSeams,
// script/flow/game_session.h); all are null before that. Tests put scripted
// versions (or null) in their place.
struct SessionSeams {
    // The title screen: -1 show the title again, 0 leave the game, 1 a new
    // game (PrologueSkip set when the prologue is to be skipped), k + 2
    // load the save of slot index k. Null: a new game at once.
    int (*titleScreen)() = nullptr;
    // Loads save entry `number` (StartPage, the page state and the
    // variables); false when it failed, after its own message. Null: no
    // load can be made.
    bool (*loadSlot)(int number) = nullptr;
    // The ending sequence of END and END2. Null: none.
    void (*runEnding)() = nullptr;
    // Tests only: told of every node as its Execute starts.
    void (*nodeStarted)(const TextScript::ScriptStateNode& node) = nullptr;
};
extern SessionSeams GameSeams;

}  // namespace nesu
