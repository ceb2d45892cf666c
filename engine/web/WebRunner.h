#pragma once

// The browser's runner, the web counterpart of runDesktop (Application.h):
//
//   int main() {
//       static MyGame game;                // outlives main: the loop runs after main returns
//       return qe::runWeb(game, "/assets");
//   }
//
// Reads the options from the page's query (optionsFromQuery), keeps the writable folder in
// IndexedDB, opens a WebGL 1 context on the page's #canvas sized to the page at the device
// pixel ratio, opens Web Audio, and runs the frame loop on the browser's animation frames.
// Mouse and the first finger of a touch are the one finger the game sees; Escape and the
// browser's back are the back key; the page being hidden or shown is background and
// foreground. requestQuit() stops the loop (the page keeps its last frame).
//
// For the page's own script and tests, window.quillamon holds: started (true once the game
// runs), firstFrameMs (performance.now() at the first drawn frame), exitCode (set when the loop
// ended), scene (the running scene's name), frames (animation frames run), busyMs (time spent
// in them), leaving (set once the gate let the player out) and syncNow() (writes the folder to
// IndexedDB, returning a Promise).

#include <string>

namespace qe {

class Application;

// Returns at once with 0 (the game starts when the saved files are read back) or 1 when the
// application refuses its options.
int runWeb(Application& app, const std::string& assetDir);

}  // namespace qe
