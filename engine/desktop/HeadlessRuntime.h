#pragma once

// Everything a run without a window needs, set up in one go: an EGL surfaceless GL context, the
// GLES2 renderer drawing into an offscreen "screen" of the design size, and a texture cache
// finding pictures through the shared FileSystem. Installed into the Director on create() and
// taken out again (scenes first, while the context still exists) by the destructor.
//
// The desktop runner uses it for --headless; playthrough tests use it to run the real game,
// pictures, render targets and all, in-process.

#include <memory>
#include <string>

namespace qe {

class GLRenderBackend;
class HeadlessContext;
class TextureCache;

class HeadlessRuntime {
  public:
    HeadlessRuntime();
    ~HeadlessRuntime();
    HeadlessRuntime(const HeadlessRuntime&) = delete;
    HeadlessRuntime& operator=(const HeadlessRuntime&) = delete;

    // False (and error() says why) when there is no GL.
    bool create(int width = 768, int height = 1024);
    const std::string& error() const { return error_; }

    GLRenderBackend& renderer() { return *backend_; }
    TextureCache& textures() { return *textures_; }
    // Saves the last drawn frame as a PNG.
    bool captureFrame(const std::string& path);

  private:
    std::unique_ptr<HeadlessContext> context_;
    std::shared_ptr<GLRenderBackend> backend_;
    std::shared_ptr<TextureCache> textures_;
    std::string error_;
};

}  // namespace qe
