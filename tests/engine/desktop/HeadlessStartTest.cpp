// A headless runtime started aside (the driver loading on another thread while the game makes
// its first scenes) makes textures at once without GL, takes the context over on the first call
// that needs it, and draws the same pixels as one started at once.
#include <EGL/egl.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"
#include "engine/desktop/HeadlessRuntime.h"
#include "engine/render/GLContext.h"
#include "engine/render/GLRenderBackend.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/TextureCache.h"
#include "engine/testing/FreshEngine.h"

namespace qe {
namespace {

using Start = HeadlessRuntime::Start;

Image translucentPicture() {
    Image image(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            image.setPixel(x, y, {uint8_t(x * 16), uint8_t(y * 16), 200, uint8_t(60 + x * 12)});
    return image;
}

struct Drawn {
    bool currentAfterCreate = true;  // a context was current on this thread once create returned
    bool currentAfterBuild = true;   // and once a picture and a scene were made
    bool currentAfterPixels = true;  // and once the picture's mask was read (its pixels made)
    int screenWidthFirst = 0;        // the renderer's screen, asked before any GL was needed
    size_t liveTexturesDrawn = 0;    // GL textures of the renderer once the scene was drawn
    bool currentAfterDrawing = false;
    Image screen;
    Image target;
};

Drawn drawStarted(Start start) {
    Drawn out;
    qe::testing::freshEngine();
    HeadlessRuntime runtime;
    if (!runtime.create(96, 128, start)) {
        ADD_FAILURE() << runtime.error();
        return out;
    }
    out.currentAfterCreate = eglGetCurrentContext() != EGL_NO_CONTEXT;
    Director& director = Director::instance();
    director.setDesignResolution(768, 1024);
    {
        TexturePtr picture = TextureCache::createTextureWhenUsed("picture", translucentPicture());
        auto scene = Scene::create();
        auto sprite = Sprite::create(picture);
        sprite->setPosition(384, 512);
        sprite->setScale(24);
        scene->addChild(sprite);
        director.runWithScene(scene);
        out.currentAfterBuild = eglGetCurrentContext() != EGL_NO_CONTEXT;
        out.screenWidthFirst = runtime.renderer().screenWidth();
        EXPECT_NE(picture->mask(), nullptr);
        out.currentAfterPixels = eglGetCurrentContext() != EGL_NO_CONTEXT;
        // The first frame is the one that waits for the start.
        director.mainLoop(1.0 / 60);
        out.screen = runtime.renderer().readScreen();
        out.currentAfterDrawing = eglGetCurrentContext() != EGL_NO_CONTEXT;
        out.liveTexturesDrawn = runtime.renderer().liveTextures();
        RenderTexturePtr target = RenderTexture::create(32, 32);
        auto inTarget = Sprite::create(picture);
        inTarget->setPosition(16, 16);
        target->beginWithClear(0, 0, 0.5f, 1);
        inTarget->visit();
        target->end();
        out.target = target->readPixels();
    }
    EXPECT_FALSE(runtime.startFailed());
    runtime.destroy();
    qe::testing::freshEngine();
    return out;
}

TEST(HeadlessStart, AsideDrawsWhatAStartMadeAtOnceDraws) {
    keepGlDriverLoaded();
    const Drawn now = drawStarted(Start::Now);
    const Drawn aside = drawStarted(Start::Aside);
    EXPECT_TRUE(now.currentAfterCreate);
    // Aside, nothing was current here until the first frame needed GL: the screen's size is
    // known, and the picture's pixels, made before then, wait to be uploaded with the context.
    EXPECT_FALSE(aside.currentAfterCreate);
    EXPECT_FALSE(aside.currentAfterBuild);
    EXPECT_FALSE(aside.currentAfterPixels);
    EXPECT_EQ(aside.screenWidthFirst, 96);
    EXPECT_EQ(now.screenWidthFirst, 96);
    EXPECT_TRUE(aside.currentAfterDrawing);
    EXPECT_GE(now.liveTexturesDrawn, 1u);
    EXPECT_EQ(aside.liveTexturesDrawn, now.liveTexturesDrawn);

    ASSERT_EQ(now.screen.width, 96);
    ASSERT_EQ(now.target.width, 32);
    // The picture shows (its middle covers the screen's) in both, and every pixel is the same.
    EXPECT_FALSE(now.screen.pixel(48, 64) == Color4B({0, 0, 0, 255}));
    EXPECT_FALSE(now.target.pixel(16, 16) == now.target.pixel(0, 0));
    EXPECT_EQ(aside.screen.width, now.screen.width);
    EXPECT_TRUE(aside.screen.rgba == now.screen.rgba);
    EXPECT_TRUE(aside.target.rgba == now.target.rgba);
}

}  // namespace
}  // namespace qe
