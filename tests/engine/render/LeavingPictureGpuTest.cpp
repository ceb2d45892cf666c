// The first half of a fade drawn from the copy of the scene going out against the scene drawn
// under the black, frame by frame. Where the black is folded into the scene's quads each of them
// is dimmed and then blended in eight bits, where the copy is dimmed once: a channel may differ
// by a level or two there (as engine.render.FoldGpu finds for the folding itself); every other
// frame is the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "GpuTestContext.h"
#include "QuadHelpers.h"
#include "engine/core/Director.h"
#include "engine/core/Layer.h"
#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"
#include "engine/render/TextureCache.h"

namespace qe::test {
namespace {

class LeavingPictureGpu : public GpuTest {};

// The renderer, with or without its copy of the screen.
class Lent : public RenderBackend {
  public:
    Lent(GLRenderBackend& gl, bool copies) : gl_(gl), copies_(copies) {}
    void execute(RenderQueue& queue) override { gl_.execute(queue); }
    void beginFrame() override { gl_.beginFrame(); }
    void endFrame() override { gl_.endFrame(); }
    RenderStats stats() const override { return gl_.stats(); }
    bool frameBase(Color4F& colour) const override { return gl_.frameBase(colour); }
    TexturePtr copyScreen(const TexturePtr& into) override {
        return copies_ ? gl_.copyScreen(into) : nullptr;
    }

  private:
    GLRenderBackend& gl_;
    bool copies_;
};

std::shared_ptr<Sprite> sprite(const TexturePtr& t, float x, float y, float sx, float sy) {
    auto s = Sprite::create(t);
    s->setPosition({x, y});
    s->setScaleX(sx);
    s->setScaleY(sy);
    return s;
}

TEST_F(LeavingPictureGpu, FadeFramesFromTheCopyAreTheScenesDrawnOnesWithinTheFoldsRounding) {
    backend().endFrame();
    TexturePtr back = pictureOf(12, 16, [](int x, int y) {
        return Color4B{uint8_t(x * 20), uint8_t(y * 15), uint8_t((x + y) % 2 ? 230 : 20), 255};
    });
    TexturePtr blob = pictureOf(16, 16, [](int x, int y) {
        int dx = x - 8, dy = y - 8;
        uint8_t a = uint8_t(dx * dx + dy * dy < 40 ? 140 + x * 7 : 0);
        return Color4B{uint8_t(a * 9 / 10), uint8_t(a * x / 16), uint8_t(a / 3), a};
    });
    struct Case {
        const char* what;
        bool overTheEdge;  // a quad crosses the screen's edge: the black is drawn, not folded
    } cases[] = {{"the black folded", false}, {"the black drawn over it", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto leaving = [&] {
            auto s = Scene::create();
            s->addChild(sprite(back, 384, 512, 64, 64));  // filtered, not one texel a pixel
            s->addChild(sprite(blob, 300, 700, 13.3f, 11.7f));
            auto faded = sprite(blob, 500, 300, 20, 20);
            faded->setOpacity(170);
            s->addChild(faded);
            auto glow = sprite(blob, 420, 640, 9, 9);
            glow->setBlendFunc(BlendFunc::additive());
            s->addChild(glow);
            s->addChild(LayerColor::create({20, 40, 90, 60}));  // a veil of the scene's own
            s->addChild(sprite(blob, 200, 200, 6.5f, 6.5f));
            if (c.overTheEdge) s->addChild(sprite(blob, 760, 100, 6.5f, 6.5f));
            return s;
        };
        // The frames of a whole fade, from the one that starts it, and how many drew the copy.
        auto fade = [&](bool copies) {
            Director& d = Director::instance();
            d.setRenderBackend(std::make_shared<Lent>(backend(), copies));
            d.setKeepLeavingPicture(true);
            d.setDesignResolution(768, 1024);
            d.setFrameSize(float(kScreenW), float(kScreenH));
            auto out = leaving();
            auto coming = Scene::create();
            coming->addChild(sprite(back, 384, 512, 40, 70));
            // Replaced from its own timer, as the game's scenes leave: in the frame's step.
            out->scheduleOnce([coming](float) { Director::instance().replaceScene(coming, 1.0f); },
                              0.05f, "leave");
            d.runWithScene(out);
            out.reset();
            // Named ahead, as the game does: the copy goes into a texture made in the wait.
            d.setUpcomingScene(coming);
            while (!d.isFading()) d.mainLoop(0);
            std::vector<Image> frames{backend().readScreen()};
            std::vector<bool> fromCopy{false};
            while (d.isFading()) {
                d.mainLoop(0);
                frames.push_back(backend().readScreen());
                fromCopy.push_back(d.drewKeptPicture());
            }
            d.setRenderBackend(nullptr);
            qe::testing::freshEngine();
            return std::make_pair(frames, fromCopy);
        };
        auto [drawn, none] = fade(false);
        auto [copied, fromCopy] = fade(true);
        EXPECT_EQ(std::count(none.begin(), none.end(), true), 0);
        EXPECT_EQ(std::count(fromCopy.begin(), fromCopy.end(), true), 30)
            << "the first half after the frame that starts it";
        ASSERT_EQ(drawn.size(), 61u) << "the frame that starts the fade and its 60";
        ASSERT_EQ(copied.size(), drawn.size());
        for (size_t i = 0; i < drawn.size(); ++i) {
            int worst = 0;
            for (size_t k = 0; k < drawn[i].rgba.size(); ++k)
                worst = std::max(worst, std::abs(int(drawn[i].rgba[k]) - int(copied[i].rgba[k])));
            EXPECT_LE(worst, fromCopy[i] ? 2 : 0) << "frame " << i << " of the fade";
        }
    }
}

}  // namespace
}  // namespace qe::test
