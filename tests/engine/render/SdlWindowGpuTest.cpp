// The window path: SDL's GL attributes and an ES 2 context on an SDL window (offscreen video
// driver, so no display is needed), drawing into the window's default framebuffer.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "GpuTestContext.h"
#include "QuadHelpers.h"
#include "engine/render/GLContext.h"
#include "engine/render/GLRenderBackend.h"

namespace qe::test {
namespace {

TEST(GpuSdlWindow, ContextOnAWindowDrawsIntoItsFramebuffer) {
    pinMesaLibraries();
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    setSdlGlAttributes();
    SDL_Window* window =
        SDL_CreateWindow("test", 0, 0, 120, 160, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    {
        SdlGlContext context;
        ASSERT_TRUE(context.create(window)) << context.error();
        int w = 0, h = 0;
        context.drawableSize(w, h);
        EXPECT_EQ(w, 120);
        EXPECT_EQ(h, 160);
        int profile = 0, major = 0, alpha = 0, depth = -1, stencil = -1;
        SDL_GL_GetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, &profile);
        SDL_GL_GetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, &major);
        SDL_GL_GetAttribute(SDL_GL_ALPHA_SIZE, &alpha);
        SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth);
        SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &stencil);
        EXPECT_EQ(profile, SDL_GL_CONTEXT_PROFILE_ES);
        EXPECT_EQ(major, 2);
        EXPECT_EQ(alpha, 8);
        // Nothing is drawn with them, and the software rasteriser is slower with them there.
        EXPECT_EQ(depth, 0);
        EXPECT_EQ(stencil, 0);

        GLRenderBackend backend;
        std::string error;
        ASSERT_TRUE(backend.init(w, h, &error)) << error;
        backend.setClearColor({0.f, 0.f, 1.f, 1.f});
        backend.beginFrame();
        RenderQueue q;
        q.addQuad(nullptr, ShaderKind::Solid, BlendFunc::premultiplied(),
                  quadFor({0, 0, 384, 1024}, {255, 0, 0, 255}));
        backend.execute(q);
        backend.endFrame();
        EXPECT_EQ(GLRenderBackend::readPixel(10, 80), (Color4B{255, 0, 0, 255}));
        EXPECT_EQ(GLRenderBackend::readPixel(100, 80), (Color4B{0, 0, 255, 255}));
        context.swap();
        backend.shutdown();
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
}

}  // namespace
}  // namespace qe::test
