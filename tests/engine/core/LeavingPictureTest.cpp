#include "engine/core/LeavingPicture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Layer.h"
#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"
#include "engine/testing/TestDriver.h"

using namespace qe;

namespace {

TEST(LeavingPicture, WhenTheKeptPictureIsDrawnKeptOrLeftAlone) {
    struct Case {
        const char* what;
        LeavingFrame frame;
        LeavingDraw draw;
    };
    // veilShows, screenInFront, plain, kept, sameAsKept
    const Case cases[] = {
        {"the frame that starts the fade",
         {false, false, true, false, false},
         LeavingDraw::SceneAndKeep},
        {"a later frame, the scene as kept", {true, false, true, true, true}, LeavingDraw::Kept},
        {"a later frame, the scene changed", {true, false, true, true, false}, LeavingDraw::Scene},
        {"a later frame, nothing kept", {true, false, true, false, false}, LeavingDraw::Scene},
        {"the start, drawn on the screen in front",
         {false, true, true, false, false},
         LeavingDraw::Scene},
        {"kept, drawn on the screen in front", {true, true, true, true, true}, LeavingDraw::Scene},
        {"the start, not plain", {false, false, false, false, false}, LeavingDraw::Scene},
        {"kept, no longer plain", {true, false, false, true, true}, LeavingDraw::Scene},
        {"kept, the black clear again", {false, false, true, true, true}, LeavingDraw::Kept},
        {"kept, the black clear, changed",
         {false, false, true, true, false},
         LeavingDraw::SceneAndKeep},
    };
    for (const Case& c : cases) EXPECT_EQ(leavingDraw(c.frame), c.draw) << c.what;

    EXPECT_TRUE(keepsScreenOpaque(BlendFunc::premultiplied()));
    EXPECT_TRUE(keepsScreenOpaque(BlendFunc::additive()));
    EXPECT_TRUE(keepsScreenOpaque({blend::One, blend::OneMinusSrcColor}));
    EXPECT_FALSE(keepsScreenOpaque(BlendFunc::straight())) << "lowers alpha";
    EXPECT_FALSE(keepsScreenOpaque({blend::Zero, blend::OneMinusSrcAlpha})) << "erases";
}

// Copies the screen into textures of no pixels, and counts.
class CopyingBackend : public RecordingRenderBackend {
  public:
    bool copies = true;
    int made = 0, into = 0;
    TexturePtr copyScreen(const TexturePtr& t) override {
        if (!copies) return nullptr;
        if (t) {
            ++into;
            return t;
        }
        ++made;
        auto texture = std::make_shared<Texture>();
        texture->name = "(the screen)";
        texture->pixelWidth = 768;
        texture->pixelHeight = 1024;
        return texture;
    }
};

// A scene replaced through a fade from its own timer, as the game's leave: the frames of the
// fade's first half after the one that starts it draw one quad from the copy, under the folded
// black (the middle one the black alone), while nothing says the picture may differ.
TEST(LeavingPicture, FadesFirstHalfDrawsTheCopyOnlyWhileItIsThePicture) {
    struct Case {
        const char* what;
        bool on = true;         // setKeepLeavingPicture
        bool copies = true;     // the backend can copy its screen
        bool straight = false;  // a sprite whose blend lowers the screen's alpha
        bool inFront = false;   // a quad queued on the screen before every frame
        int moveAt = -1;        // the fade's frame at which a sprite of the scene moves
        bool switchDrawn = true;
        bool screenKept = false;  // the copy taken as the next frame starts
        bool upcoming = false;    // the next scene named in the wait: its texture made then
        int fromCopy;             // frames drawn from the copy
        int made, into;           // textures made by copies, copies into one made before
    };
    const Case cases[] = {
        {"a still scene", true, true, false, false, -1, true, false, false, 30, 1, 0},
        {"the option off", false, true, false, false, -1, true, false, false, 0, 0, 0},
        {"no copy to be had", true, false, false, false, -1, true, false, false, 0, 0, 0},
        {"a blend that lowers alpha", true, true, true, false, -1, true, false, false, 0, 0, 0},
        {"drawn on the screen in front", true, true, false, true, -1, true, false, false, 0, 0, 0},
        {"moved in the fade's tenth frame", true, true, false, false, 10, true, false, false, 9, 1,
         0},
        {"the frame that starts it not drawn", true, true, false, false, -1, false, false, false, 0,
         0, 0},
        {"copied as the next frame starts", true, true, false, false, -1, true, true, false, 30, 1,
         0},
        {"into a texture made in the wait", true, true, false, false, -1, true, true, true, 30, 1,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestDriver drv;
        auto backend = std::make_shared<CopyingBackend>();
        backend->copies = c.copies;
        Director& d = drv.director();
        d.setRenderBackend(backend);
        d.setKeepLeavingPicture(c.on);
        d.setScreenKeptBetweenFrames(c.screenKept);
        if (!c.switchDrawn)
            d.setDrawFilter([](const Director& director) { return director.fadeAlpha() > 0.f; });

        auto out = Scene::create();
        out->addChild(LayerColor::create({90, 120, 200, 255}));
        auto pot = Sprite::create("pot-a.png");
        pot->setPosition({300, 400});
        if (c.straight) pot->setBlendFunc(BlendFunc::straight());
        out->addChild(pot);
        auto next = Scene::create();
        next->addChild(LayerColor::create({10, 200, 30, 255}));
        if (c.upcoming) d.setUpcomingScene(next);
        out->scheduleOnce([next](float) { Director::instance().replaceScene(next, 1.0f); }, 0.1f,
                          "leave");
        auto step = [&] {
            if (c.inFront) {
                Quad q{};
                d.renderQueue().addQuad(nullptr, ShaderKind::Solid, BlendFunc::premultiplied(), q);
            }
            drv.step();
        };
        drv.run(out);
        while (!d.isFading()) step();
        // Where the screen may lose its picture once shown, the copy is the switch frame's own
        // last work; else it waits for the next frame (its texture made in the wait, if any).
        EXPECT_EQ(backend->made, c.made && (!c.screenKept || c.upcoming) ? 1 : 0);
        int fromCopy = 0;
        for (int frame = 1; d.isFading(); ++frame) {
            if (frame == c.moveAt) pot->setPosition({301, 400});
            step();
            if (!d.drewKeptPicture()) continue;
            ++fromCopy;
            // Besides the quads of no area that ready the scene coming in.
            std::vector<size_t> drawn;
            const auto& quads = backend->lastFrameQuads();
            for (size_t i = 0; i < quads.size(); ++i)
                if (quads[i].bl.x != quads[i].tr.x || quads[i].bl.y != quads[i].tr.y)
                    drawn.push_back(i);
            ASSERT_EQ(drawn.size(), 1u) << "frame " << frame;
            const Texture* texture = backend->lastFrameTextures()[drawn[0]];
            if (d.fadeAlpha() >= 1.f) {
                EXPECT_FALSE(texture) << "the middle frame: the black alone";
                continue;
            }
            ASSERT_TRUE(texture) << "frame " << frame;
            EXPECT_EQ(texture->name, "(the screen)");
            EXPECT_FALSE(backend->lastFrameMaps()[drawn[0]].identity()) << "the black on it";
        }
        EXPECT_EQ(fromCopy, c.fromCopy);
        EXPECT_EQ(backend->made, c.made);
        EXPECT_EQ(backend->into, c.into);
    }
}

}  // namespace
