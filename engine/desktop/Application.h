#pragma once

// What the desktop program calls on the game, at the same moments a phone's host would:
// once when launching is finished, and on every trip to the background and back.
//
//   int main(int argc, char** argv) {
//       MyGame game;
//       return qe::runDesktop(argc, argv, game, {"1.0.0", {"../share/games/mygame"}, "", ""});
//   }

#include <string>
#include <vector>

namespace qe {

struct Options;

class Application {
  public:
    virtual ~Application() = default;

    // Called before the window and the GL context exist, with the parsed command line (the
    // game installs its host bridge, seeds, reads its folders here). Return false to leave
    // with exit code 1 (after printing why).
    virtual bool configure(const Options& options) {
        (void)options;
        return true;
    }
    // The frame loop, the scene manager and the audio are ready; run the first scene here.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
    // Called once per frame after the update, before drawing (the autoplay driver uses it).
    virtual void afterUpdate(double gameSeconds) { (void)gameSeconds; }
    // A short name of the running scene for logs and frame file names; "" if none.
    virtual std::string runningSceneName() const { return {}; }
    // The frame loop has ended; the GL context and the renderer still exist. Let go of every
    // texture and render target the game keeps outside its scenes here. After it, the runner
    // releases the scenes, the texture cache and the renderer, in that order, then the context.
    virtual void applicationWillTerminate() {}
    // Exit code of the program when the loop ends on its own (quit requested, autoplay done).
    virtual int exitCode() const { return 0; }
};

// What the program knows about itself: its version and where its assets are when no --assets
// is given (see AssetFolders.h).
struct ProgramInfo {
    std::string version;                         // --version prints "quillamon <version>"
    std::vector<std::string> assetsNearProgram;  // relative to the program's own folder
    std::string builtAssets;                     // the build tree's asset folder, tried last...
    std::string buildDir;                        // ...by the program in this folder only
};

// Parses the command line, opens the window (or the headless context), the audio and the
// folders, then runs the frame loop until the window closes, requestQuit() is called, or
// --quit-after passes. Returns the process exit code: 2 for a bad command line, 1 when the
// asset folder or the GL context is missing, else the application's exitCode().
int runDesktop(int argc, char** argv, Application& app, const ProgramInfo& program);

// Ends the frame loop after the current frame (the back key on the main menu asks the host,
// whose desktop form calls this). Safe from any call-back.
void requestQuit();

}  // namespace qe
