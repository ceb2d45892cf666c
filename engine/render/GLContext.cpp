/*
 * Sets up and tears down the OpenGL ES 2 contexts that drawing needs, one kind on a windowless EGL
 * display and one on a caller's SDL window. Both kinds follow one course: create() builds the
 * context and makes it current, makeCurrent() binds it again, and destroy() unbinds it before
 * deleting it. The stored context handle decides what happens: while it is set, create() only
 * rebinds, and once it is null most calls do nothing. Failures return false and leave their text
 * in error_.
 */
#include "engine/render/GLContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <SDL.h>

#include <dlfcn.h>

#include <cstdio>

namespace qe {

namespace {

// eglGetError also resets the error it returns, so this must run before any further EGL call,
// clean-up included. A display that is not initialised gives, for example, "eglBindAPI failed (EGL
// error 0x3001)".
std::string eglErrorText(const char* what) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s failed (EGL error 0x%04x)", what, eglGetError());
    return buf;
}

}  // namespace

void keepGlDriverLoaded() {
    static bool done = false;
    if (done) return;
    done = true;
    // Paths that do not exist on this machine simply fail to load, and the null result is ignored.
    // RTLD_NODELETE keeps a library mapped even after its other users close it.
    const char* libs[] = {"libEGL_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
                          "/usr/lib/aarch64-linux-gnu/dri/swrast_dri.so",
                          "/usr/lib/dri/swrast_dri.so"};
    // The handles are never closed on purpose.
    for (const char* lib : libs) dlopen(lib, RTLD_NOW | RTLD_NODELETE);
}

HeadlessContext::~HeadlessContext() {
    destroy();
}

// With a context already made, the size is ignored and the existing pbuffer stays as it is. Each
// failing step frees what the earlier ones made, in reverse order.
bool HeadlessContext::create(int width, int height) {
    if (context_) return makeCurrent();
    keepGlDriverLoaded();
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        error_ = "eglGetPlatformDisplayEXT is not available";
        return false;
    }
    EGLDisplay display =
        getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) {
        error_ = eglErrorText("eglGetPlatformDisplayEXT(surfaceless)");
        return false;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor)) {
        error_ = eglErrorText("eglInitialize");
        return false;
    }
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        error_ = eglErrorText("eglBindAPI");
        eglTerminate(display);
        return false;
    }
    // The colour sizes are minimums, so EGL may return a deeper config. Pbuffer support must be
    // asked for, as the default surface type is a window.
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE,
                                    EGL_PBUFFER_BIT,
                                    EGL_RENDERABLE_TYPE,
                                    EGL_OPENGL_ES2_BIT,
                                    EGL_RED_SIZE,
                                    8,
                                    EGL_GREEN_SIZE,
                                    8,
                                    EGL_BLUE_SIZE,
                                    8,
                                    EGL_ALPHA_SIZE,
                                    8,
                                    EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(display, configAttribs, &config, 1, &count) || count < 1) {
        error_ = eglErrorText("eglChooseConfig");
        eglTerminate(display);
        return false;
    }
    // A size of zero or less becomes 1: create(0, -5) makes a 1 x 1 surface.
    const EGLint pbufferAttribs[] = {EGL_WIDTH, width > 0 ? width : 1, EGL_HEIGHT,
                                     height > 0 ? height : 1, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, pbufferAttribs);
    if (surface == EGL_NO_SURFACE) {
        error_ = eglErrorText("eglCreatePbufferSurface");
        eglTerminate(display);
        return false;
    }
    const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
    if (context == EGL_NO_CONTEXT) {
        error_ = eglErrorText("eglCreateContext");
        eglDestroySurface(display, surface);
        eglTerminate(display);
        return false;
    }
    // Stored only once all three exist, so an earlier failure leaves the object empty and create()
    // can be tried again. They are set before makeCurrent(), which reads them, and if that fails
    // destroy() can still free them.
    display_ = display;
    surface_ = surface;
    context_ = context;
    return makeCurrent();
}

bool HeadlessContext::makeCurrent() {
    if (!context_) return false;
    if (!eglMakeCurrent(display_, surface_, surface_, context_)) {
        error_ = eglErrorText("eglMakeCurrent");
        return false;
    }
    return true;
}

// The handles are kept. A context can be current on only one thread at a time, so the old thread
// must call this before another calls makeCurrent().
void HeadlessContext::release() {
    if (!display_) return;
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglReleaseThread();
}

void HeadlessContext::destroy() {
    if (!display_) return;
    // Unbound first, because EGL puts off destroying a context or surface that is still current.
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context_) eglDestroyContext(display_, context_);
    if (surface_) eglDestroySurface(display_, surface_);
    eglTerminate(display_);
    eglReleaseThread();
    display_ = surface_ = context_ = nullptr;
}

void setSdlGlAttributes() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    // The game draws in painter's order, clipped by scissors: no depth or stencil buffer. Mesa's
    // software rasteriser fills a window with one about a tenth slower, though the test is off.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

SdlGlContext::~SdlGlContext() {
    destroy();
}

// The window is borrowed: it is never destroyed here and must outlive the context.
bool SdlGlContext::create(SDL_Window* window) {
    if (context_) return makeCurrent();
    if (!window) {
        error_ = "no window";
        return false;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        error_ = std::string("SDL_GL_CreateContext failed: ") + SDL_GetError();
        return false;
    }
    window_ = window;
    context_ = context;
    if (!makeCurrent()) return false;
    SDL_GL_SetSwapInterval(1);  // failure only means no vsync
    return true;
}

bool SdlGlContext::makeCurrent() {
    if (!context_) return false;
    // SDL returns 0 for success, the reverse of eglMakeCurrent.
    if (SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_)) != 0) {
        error_ = std::string("SDL_GL_MakeCurrent failed: ") + SDL_GetError();
        return false;
    }
    return true;
}

void SdlGlContext::swap() {
    if (context_) SDL_GL_SwapWindow(window_);
}

// SDL applies the interval to the current context, so this one must be current. Without a context
// the answer is false.
bool SdlGlContext::setVsync(bool on) {
    return context_ && SDL_GL_SetSwapInterval(on ? 1 : 0) == 0;
}

void SdlGlContext::destroy() {
    if (!context_) return;
    SDL_GL_MakeCurrent(window_, nullptr);
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    context_ = nullptr;
    window_ = nullptr;
}

// Gives 0 x 0 before create() and after destroy().
void SdlGlContext::drawableSize(int& width, int& height) const {
    width = height = 0;
    if (window_) SDL_GL_GetDrawableSize(window_, &width, &height);
}

}  // namespace qe
