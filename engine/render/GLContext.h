// GL ES 2 contexts the renderer runs on.
//
// HeadlessContext: Mesa's surfaceless EGL platform, no display or window needed (tests, the
// --headless mode, benchmarks). Its pbuffer surface is the default framebuffer: created with the
// window's size it serves as the screen (framebuffer 0); otherwise the renderer can draw the
// screen into an offscreen framebuffer (GLRenderBackend::createOffscreenScreen).
//
// Window contexts: the desktop program owns the SDL window. It calls setSdlGlAttributes() before
// SDL_CreateWindow(..., SDL_WINDOW_OPENGL) and then createSdlGlContext(window).
//
// Only ES 2 calls are used, even though Mesa hands out a newer context when asked for ES 2.
#pragma once

#include <string>

struct SDL_Window;

namespace qe {

class HeadlessContext {
  public:
    HeadlessContext() = default;
    ~HeadlessContext();
    HeadlessContext(const HeadlessContext&) = delete;
    HeadlessContext& operator=(const HeadlessContext&) = delete;

    // Creates the display, a pbuffer of this size and an ES 2 context, and makes it current.
    // False (and error() says why) when EGL or the surfaceless platform is missing.
    bool create(int width = 1, int height = 1);
    bool makeCurrent();
    // Makes no context current on this thread (and frees its EGL state), so that another
    // thread can make this one current.
    void release();
    void destroy();
    bool valid() const { return context_ != nullptr; }
    const std::string& error() const { return error_; }

  private:
    void* display_ = nullptr;  // EGLDisplay
    void* surface_ = nullptr;  // EGLSurface
    void* context_ = nullptr;  // EGLContext
    std::string error_;
};

// Keeps Mesa's EGL and software driver libraries loaded until the process ends. When the
// driver is unloaded at exit, LeakSanitizer reports its few kilobytes with "<unknown module>"
// frames; kept loaded, nothing is reported. HeadlessContext::create calls it; harmless to repeat.
void keepGlDriverLoaded();

// Sets the GL attributes every window of the game uses: RGBA8, no depth or stencil buffer,
// double buffered, OpenGL ES 2 profile. Call after SDL_Init(SDL_INIT_VIDEO), before creating the
// window.
void setSdlGlAttributes();

// A GL ES 2 context for an SDL window made with SDL_WINDOW_OPENGL. The window's own (default)
// framebuffer is the screen; its size in pixels is drawableSize().
class SdlGlContext {
  public:
    SdlGlContext() = default;
    ~SdlGlContext();
    SdlGlContext(const SdlGlContext&) = delete;
    SdlGlContext& operator=(const SdlGlContext&) = delete;

    // Creates the context and makes it current (vsync on when available).
    bool create(SDL_Window* window);
    bool makeCurrent();
    void swap();
    // Waits for the display's refresh on swap (on by default); false when the driver refuses.
    bool setVsync(bool on);
    void destroy();
    bool valid() const { return context_ != nullptr; }
    // Drawable size in pixels (may differ from the window size in screen coordinates).
    void drawableSize(int& width, int& height) const;
    const std::string& error() const { return error_; }

  private:
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;  // SDL_GLContext
    std::string error_;
};

}  // namespace qe
