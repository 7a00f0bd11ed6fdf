// The game's script classes: ScriptStateNode_App, whose Execute carries out
// the game's commands, and ScriptStateGroup_App, the compiled script of one
// game session, which builds the scene graph around every script run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "lib/fixheap.h"
#include "script/records/save_blobs.h"
#include "script/textscript/script_state.h"

namespace nesu {

class ScriptStateGroup_App;

// The longest scene-replay name in CP932 bytes that the save database's
// scene list keeps.
inline constexpr size_t kSceneNameMaxBytes = 31;

// One command of the game's scripts, from a fixed-size heap of its own.
class ScriptStateNode_App : public TextScript::ScriptStateNode {
public:
    using ScriptStateNode::ScriptStateNode;
    NESU_FIXHEAP_ALLOCATED(ScriptStateNode_App)

    // The game's commands (message text, pictures, characters, music,
    // voices and effects, the scene flag, the window, flashes, endings, the
    // page break, the choices); every other kind goes to the base handler.
    // A script error leaving it carries this node's line, or the voice's
    // line when the message ran a voice written beside it. ScriptException
    // and the error exception pass through after the command's own
    // clean-up.
    ScriptStateNode* Execute() override;

private:
    // A script error of a neighbour that a command ran as part of its own
    // work (the voice beside a message): it already carries the
    // neighbour's line and passes this node's handler unchanged.
    struct NeighbourError {
        TextScript::ScriptError2 error;
    };

    ScriptStateGroup_App* Session() const;
    ScriptStateNode* ExecuteCommand();

    ScriptStateNode* PageBreak();
    bool ShouldWaitAtPage();
    void WaitAtPage();
    ScriptStateNode* Choice();
    ScriptStateNode* SelectScreen();
    // The debug window's jump, when it was asked for and the debug option
    // is on: the screen made black, and the page break in front of its
    // label in *target (null ends the run). False when no jump is due.
    bool DebugJump(ScriptStateNode** target);

    ScriptStateNode* Message();
    void Grp();
    void Character();
    void MusicOrVoice();
    void SoundEffect();
    void SceneFlag();
    void WindowOff();
    void Flash();
    void Ending();
};

// Starts decoding ahead (picture_jobs.h) the pictures of the GRP picture
// code that the run reaches first from `node` on, the node itself
// included, however many pages lie between: only through nodes that run
// one after the other (text, page breaks, sound, characters, labels,
// variables); a choice, a jump, an ending or a GRP BLACK or WHITE first
// means nothing is decoded ahead. While something is decoded ahead the run
// is on its way to it (a jump drops it), so nothing else is started.
void DecodeNextGrpAhead(const TextScript::ScriptStateNode* node);

class ScriptStateGroup_App : public TextScript::ScriptStateGroup {
public:
    // The label the debug window jumps to, and its request (cleared at the
    // start of every run).
    static constexpr size_t kJumpLabelChars = 32;

    ScriptStateGroup_App();
    ~ScriptStateGroup_App() override;

    // A new ScriptStateNode_App carrying the reader's line.
    TextScript::ScriptStateNode* CreateNode() override;
    // One script run inside its scene: the skip, auto and message-shown
    // states cleared, the scene graph built, the window tinted, the saved
    // page state restored, the base run, then the scene torn down (also
    // when the run or the steps before it throw) and, on the normal road,
    // one frame so the emptied screen is shown. 0 leave the game, 1 the
    // title, load slot index + 2 a load, kSessionRewind the scenario back
    // (0 while a scene is replayed: the replayed scene ends).
    int Run(int page) override;
    // 0x5000: the message window closed at once, channels 0 to 3 stopped and
    // their names cleared; 1. Every other code 0 (a file name cannot travel
    // in the notification's integers here).
    int Notify(int code, int a, int b) override;

    // Whether the scene-replay name is unlocked (ignoring case).
    bool HasSceneName(std::u16string_view name) const;
    // Appends the name, upper-cased, unless it is there already.
    void AddSceneName(std::u16string_view name);
    // Empties the list and keeps room for 256 names.
    void ClearSceneNames();
    SceneNameList& sceneNames() { return scene_names_; }
    const SceneNameList& sceneNames() const { return scene_names_; }

    char16_t jumpLabel[kJumpLabelChars] = {};
    int jumpFlag = 0;

private:
    void RestorePageState();

    SceneNameList scene_names_;
};

}  // namespace nesu
