// The scene graph of a script run, in the view tree under the screen
// surface, in this creation order (a child added later draws above):
//   SceneRoot              a group on the screen
//   SceneLayers[0..23]     24 groups in SceneRoot, layer 0 lowest
//   SceneTopGroup          a group on the screen above every layer
//   ScreenSprite           in layer 0, over an 800 x 600 surface of its own
//                          filled opaque black: the picture on screen
//   BackSurface            800 x 600, opaque black: the composition target
//                          (PendingScreen := PENDING_FILL)
//   BlackLayer, WhiteLayer 800 x 600 opaque fills in SceneTopGroup, hidden
//   GameMessageWindow      800 x 200 at (0, 400) in layer 23, hidden; its
//                          view prints the settings' face at height 32 with
//                          3 pixels between lines, widths measured, and a
//                          base character wait of 10 ms
#pragma once

namespace nesu {

class SceneGraph {
public:
    // Builds the graph; when a step throws, what was built is torn down
    // before the exception leaves.
    SceneGraph();
    // Tears down what is still there.
    ~SceneGraph() { TearDown(); }
    SceneGraph(const SceneGraph&) = delete;
    SceneGraph& operator=(const SceneGraph&) = delete;

    // Destroys the message window; releases the fade layers, BackSurface
    // and ScreenSprite's surface; destroys ScreenSprite, SceneTopGroup and
    // SceneRoot with the layers and everything the run left in them; every
    // pointer null; stops stream channels 0 to 3. Never throws; a second
    // call does nothing.
    void TearDown() noexcept;

private:
    void Build();
    bool built_ = false;
};

// Makes the memory of a run's start ready on a worker thread while the
// player is elsewhere (the title waits): the blocks of the scene's four
// screens and of its first change's pictures, their pages in place, so that
// the frame that starts the run does not fault them in.
void PrepareRunStartMemory();

}  // namespace nesu
