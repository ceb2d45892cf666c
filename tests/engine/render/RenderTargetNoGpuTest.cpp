// Render targets in a process with no renderer (scene tests on the counting backend): game code
// that makes, draws into, reads and saves a target runs the same way and nothing crashes.
#include <gtest/gtest.h>

#include <vector>

#include "TempDir.h"
#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"
#include "engine/render/GLRenderBackend.h"
#include "engine/render/RenderTexture.h"
#include "engine/testing/TestDriver.h"

namespace qe::test {
namespace {

TEST(RenderTargetNoGpu, MakesDrawsReadsAndSavesWithoutARenderer) {
    ASSERT_EQ(GLRenderBackend::active(), nullptr);
    TestDriver drv;
    RenderTexturePtr rt = RenderTexture::create(768, 1024);
    ASSERT_TRUE(rt);
    EXPECT_EQ(rt->contentSize(), Size(768, 1024));
    EXPECT_TRUE(rt->texture()->flippedY);
    auto picture = std::make_shared<Texture>();
    picture->pixelWidth = 40;
    picture->pixelHeight = 30;
    auto sprite = Sprite::create(picture);
    sprite->setPosition(100, 200);
    rt->beginWithClear(0, 0, 0, 0);
    sprite->visit();
    rt->end();
    EXPECT_TRUE(drv.director().renderQueue().emptyQueue());
    // Begin and end reached the counting backend as a paired push and pop of this target.
    const auto& changes = drv.backend().stateChanges();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].kind, RenderCommand::Kind::PushTarget);
    EXPECT_TRUE(changes[0].target.clear);
    EXPECT_EQ(changes[1].kind, RenderCommand::Kind::PopTarget);
    EXPECT_EQ(drv.backend().targetDepth(), 0u);
    EXPECT_EQ(rt->readPixel(10, 10), (Color4B{0, 0, 0, 0}));

    TempDir dir;
    RenderTexture::setWritablePathResolver([&](const std::string& n) { return dir.file(n); });
    EXPECT_TRUE(rt->saveToFile("screenshot1.png"));
    RenderTexture::setWritablePathResolver(nullptr);
    Image saved;
    ASSERT_TRUE(loadPngFile(dir.file("screenshot1.png"), saved));
    EXPECT_EQ(saved.width, 768);
    EXPECT_EQ(saved.pixel(100, 100), (Color4B{0, 0, 0, 0}));

    // Shown in a scene it queues a quad of its (size-only) texture like any sprite, of the part
    // the sprite was drawn into (a pixel of margin round it).
    auto scene = Scene::create();
    rt->setPosition(384, 512);
    scene->addChild(rt);
    drv.run(scene);
    drv.step();
    ASSERT_EQ(drv.backend().lastFrameQuads().size(), 1u);
    const Quad& q = drv.backend().lastFrameQuads()[0];
    EXPECT_EQ((std::vector<float>{q.bl.x, q.bl.y, q.tr.x, q.tr.y}),
              (std::vector<float>{79, 184, 121, 216}));
}

}  // namespace
}  // namespace qe::test
