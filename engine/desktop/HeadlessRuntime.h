#pragma once

// Everything a run without a window needs, set up in one go: an EGL surfaceless GL context, the
// GLES2 renderer drawing into an offscreen "screen" of the design size, and a texture cache
// finding pictures through the shared FileSystem. On create() the renderer and the cache are
// handed to the current engine (engine/services/Engine.h) and installed into the Director;
// destroy() (or the destructor) has that engine let go of everything up to the renderer, in
// its order (the game's objects, the scenes, the cache, the renderer), then ends the context.
//
// The desktop runner uses it for --headless; playthrough tests use it to run the real game,
// pictures, render targets and all, in-process.
//
// Loading and starting the driver takes most of a fast run's start. Started aside, create()
// returns at once and a thread of its own makes the context and readies the renderer while the
// game starts on this thread: textures without pixels are made meanwhile, and the first call
// that needs GL waits for that thread and makes the context current here (GL is only ever
// current on one thread). A start that failed then is told by startFailed() and error().

#include <memory>
#include <string>
#include <thread>

namespace qe {

class Engine;
class GLRenderBackend;
class HeadlessContext;
class TextureCache;

class HeadlessRuntime {
  public:
    HeadlessRuntime();
    ~HeadlessRuntime();
    HeadlessRuntime(const HeadlessRuntime&) = delete;
    HeadlessRuntime& operator=(const HeadlessRuntime&) = delete;

    enum class Start { Now, Aside };
    // False (and error() says why) when there is no GL; started aside, only once it has
    // been waited for.
    bool create(int width = 768, int height = 1024, Start start = Start::Now);
    void destroy();
    const std::string& error() const { return error_; }
    // The start made aside failed (nothing can be drawn); false while it has not been waited for.
    bool startFailed() const { return startFailed_; }
    // Waits for a start made aside, if it has not been waited for; false when it failed.
    bool awaitStart();

    GLRenderBackend& renderer() { return *backend_; }
    TextureCache& textures() { return *textures_; }
    // Hands the frame just drawn to the driver, as a window's swap does. Without it llvmpipe
    // draws nothing until something reads pixels back or copies them, and then every frame
    // since at once: the first frame of a loading screen after its fade paid for the 60 frames
    // of the fade.
    void present();
    // Saves the last drawn frame as a PNG.
    bool captureFrame(const std::string& path);

  private:
    bool startContext(int width, int height);  // false and error_ on failure
    void installServices(int width, int height);

    Engine* engine_ = nullptr;  // the one the renderer was handed to
    std::unique_ptr<HeadlessContext> context_;
    std::shared_ptr<GLRenderBackend> backend_;
    std::shared_ptr<TextureCache> textures_;
    std::string error_;
    std::thread starter_;
    bool startedAside_ = false;  // and not yet waited for
    bool startedOk_ = false;     // written by the starting thread, read once it is joined
    bool startFailed_ = false;
};

}  // namespace qe
