// The loading screen builds the scene it leads to while it waits: by the end of the wait every
// picture of that scene is in the texture cache, decoded and uploaded, and the scene opened is
// the one built ahead.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "FinishingGpu.h"
#include "app/Globals.h"
#include "app/LoadingScreen.h"
#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"
#include "engine/render/Image.h"
#include "engine/render/RenderTexture.h"
#include "steps/EatView.h"
#include "toolkit/SceneFactory.h"

namespace {

using finishing_test::gpu;

void collectPictures(const qe::Node& node, std::vector<qe::TexturePtr>& out) {
    if (auto* sprite = dynamic_cast<const qe::Sprite*>(&node))
        if (sprite->texture() && sprite->texture()->glFramebuffer == 0)
            out.push_back(sprite->texture());
    for (const auto& child : node.children()) collectPictures(*child, out);
}

class LoadingAhead : public finishing_test::SceneFixture {
  protected:
    // Steps the loading screen up to `until` seconds, giving the decoding threads wall time
    // while pictures are pending (the fixed clock does not wait for them).
    void waitUntil(double until) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (director().totalTime() < until) {
            driver().step();
            if (gpu().textures->picturesPending() && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
};

TEST_F(LoadingAhead, NextScenesPicturesAreDecodedAndUploadedBeforeTheSwitch) {
    struct Case {
        int route;
        const char* scene;
    };
    const Case cases[] = {{0, "HelloWorld"}, {4, "MakingView1"}, {7, "FillingView4"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        startFresh();
        RScene = c.route;
        driver().run(LoadingScreen::createScene());
        LoadingScreen* loading = layer<LoadingScreen>();
        ASSERT_NE(loading, nullptr);
        waitUntil(LoadingScreen::kRouteAt - 0.1);
        ASSERT_EQ(running(), "LoadingScreen");
        const std::shared_ptr<qe::Scene> next = loading->nextScene();
        ASSERT_NE(next, nullptr) << "nothing built ahead";
        EXPECT_FALSE(next->isRunning()) << "entered before its time";

        std::vector<qe::TexturePtr> pictures;
        collectPictures(*next, pictures);
        EXPECT_GE(pictures.size(), 5u);
        for (const qe::TexturePtr& t : pictures) {
            SCOPED_TRACE(t->name);
            EXPECT_EQ(gpu().textures->find(t->name), t) << "not the cache's picture";
            EXPECT_TRUE(t->decoded());
            EXPECT_NE(t->glName, 0u) << "not uploaded";
        }
        EXPECT_FALSE(gpu().textures->picturesPending());
        EXPECT_GT(director().readiedDrawStates(), 0u) << "no way of drawing it readied";

        waitUntil(LoadingScreen::kRouteAt + 0.1);
        EXPECT_EQ(running(), c.scene);
        EXPECT_EQ(director().runningScene(), next.get()) << "another scene than the one built";
    }
}

// The eating scene built ahead: the frame that builds it does not decode the decorated picture
// (it is still waiting for the workers) nor fill the canvas; before the switch the canvas shows
// the picture, with nothing left to draw as the scene enters.
TEST_F(LoadingAhead, EatingScenesPictureIsDecodedAndDrawnInTheWaitNotInItsBuild) {
    const qe::Color4B picture{40, 160, 220, 255};
    qe::Image image(768, 1024);
    for (int y = 0; y < 1024; ++y)
        for (int x = 0; x < 768; ++x) image.setPixel(x, y, picture);
    ASSERT_TRUE(qe::savePngFile(data().file("screenshot3.png"), image));
    LEVEL = 1;
    SNAP = 3;
    RScene = 3;  // eating
    driver().run(LoadingScreen::createScene());
    LoadingScreen* loading = layer<LoadingScreen>();
    ASSERT_NE(loading, nullptr);
    while (!loading->nextScene()) driver().step();
    const std::shared_ptr<qe::Scene> next = loading->nextScene();
    EatView* eat = sceneLayer<EatView>(next.get());
    ASSERT_NE(eat, nullptr);
    ASSERT_NE(eat->canvas(), nullptr);
    qe::TexturePtr decorated;
    for (const auto& child : eat->children())
        if (auto* sprite = dynamic_cast<const qe::Sprite*>(child.get()))
            if (sprite->texture() && sprite->texture()->name == "screenshot3.png")
                decorated = sprite->texture();
    ASSERT_NE(decorated, nullptr);
    // A worker may finish it before that frame ends (on a busy machine the main thread waits
    // longer than the decode), and the frame's upload slice then takes it; decoded on the spot
    // it would not have come through that slice.
    EXPECT_TRUE(!decorated->decoded() || decorated->decodedAhead)
        << "decoded in the frame that built the scene";
    EXPECT_TRUE(next->drawAheadPending()) << "the canvas filled in the frame that built it";
    EXPECT_EQ(gpu().textures->find("screenshot3.png"), nullptr) << "kept in the cache";

    waitUntil(LoadingScreen::kRouteAt - 0.1);
    ASSERT_EQ(running(), "LoadingScreen");
    EXPECT_TRUE(decorated->decoded());
    EXPECT_FALSE(next->drawAheadPending()) << "left for the scene's first frame";
    EXPECT_EQ(eat->canvas()->readPixel(384, 512), picture);
    EXPECT_TRUE(eat->decoratedPictureShown());
    waitUntil(LoadingScreen::kRouteAt + 0.1);
    EXPECT_EQ(director().runningScene(), next.get());
}

}  // namespace
