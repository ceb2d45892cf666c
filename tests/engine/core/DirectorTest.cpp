#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/Input.h"
#include "engine/core/Layer.h"
#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"
#include "engine/testing/FreshEngine.h"
#include "engine/testing/TestDriver.h"

using namespace qe;

namespace {

// A scene that counts what reaches it.
struct Probe {
    std::shared_ptr<Scene> scene = Scene::create();
    std::shared_ptr<Node> mover = Node::create();
    int touches = 0;
    int keys = 0;
    int ticks = 0;
    Probe() {
        scene->addChild(mover);
        auto l = TouchListener::create();
        l->onTouchBegan = [this](const Touch&) {
            ++touches;
            return true;
        };
        scene->addTouchListener(l);
        auto k = KeyListener::create();
        k->onKeyReleased = [this](KeyCode) { ++keys; };
        scene->addKeyListener(k);
        scene->schedule([this](float) { ++ticks; }, 0.1f, "tick");
        mover->runAction(moveBy(10.0f, {100, 0}));
    }
};

}  // namespace

TEST(DirectorStack, PushPausesBelowAndPopResumesExactly) {
    TestDriver drv;
    Probe below, top;
    drv.run(below.scene);
    drv.advance(1.0);
    EXPECT_EQ(below.ticks, 10);
    const float x = below.mover->position().x;
    drv.director().pushScene(top.scene);
    EXPECT_EQ(drv.director().stackSize(), 2u);
    EXPECT_EQ(drv.director().runningScene(), top.scene.get());
    drv.advance(3.0);
    drv.tap({10, 10});
    drv.pressBack();
    EXPECT_EQ(below.ticks, 10);               // no timers
    EXPECT_EQ(below.mover->position().x, x);  // no actions
    EXPECT_EQ(below.touches, 0);              // no input
    EXPECT_EQ(below.keys, 0);
    EXPECT_EQ(top.ticks, 30);
    EXPECT_EQ(top.touches, 1);
    EXPECT_EQ(top.keys, 1);
    std::weak_ptr<Scene> weakTop = top.scene;
    top.scene.reset();
    drv.director().popScene();
    EXPECT_TRUE(weakTop.expired());
    drv.advance(1.0);
    EXPECT_EQ(below.ticks, 20);
    EXPECT_NEAR(below.mover->position().x, 20, 1e-3);  // 2 s of its own time
}

TEST(DirectorStack, PopWithOneSceneDoesNothingButWarn) {
    TestDriver drv;
    Probe only;
    drv.run(only.scene);
    LogCapture log;
    drv.director().popScene();
    EXPECT_EQ(log.warnings(), 1u);
    EXPECT_EQ(drv.director().stackSize(), 1u);
    EXPECT_EQ(drv.director().runningScene(), only.scene.get());
    drv.advance(0.5);
    EXPECT_EQ(only.ticks, 5);
}

TEST(DirectorStack, ReplaceAllScenesReleasesEveryScene) {
    TestDriver drv;
    std::weak_ptr<Scene> w1, w2, w3;
    {
        auto s1 = Scene::create(), s2 = Scene::create(), s3 = Scene::create();
        w1 = s1, w2 = s2, w3 = s3;
        drv.run(s1);
        drv.director().pushScene(s2);
        drv.director().pushScene(s3);
    }
    auto fresh = Scene::create();
    drv.director().replaceAllScenes(fresh, 1.0f);
    EXPECT_EQ(drv.director().stackSize(), 1u);
    EXPECT_EQ(drv.director().runningScene(), fresh.get());
    EXPECT_TRUE(w1.expired());
    EXPECT_TRUE(w2.expired());
    EXPECT_FALSE(w3.expired());  // still drawn while the picture fades to black
    drv.advance(1.0);
    EXPECT_TRUE(w3.expired());
}

TEST(DirectorStack, FadeIgnoresInputAndRunsTheIncomingSceneFromItsStart) {
    TestDriver drv;
    Probe out, in;
    drv.run(out.scene);
    drv.advance(0.5);
    in.scene->scheduleOnce([&](float) {}, 8.0f, "route");
    double routedAt = -1;
    in.scene->scheduleOnce([&](float) { routedAt = drv.director().totalTime(); }, 1.5f, "r");
    std::weak_ptr<Scene> weakOut = out.scene;
    drv.director().replaceScene(in.scene, 1.0f);
    EXPECT_TRUE(drv.director().isFading());
    EXPECT_FALSE(out.scene->isRunning());  // stopped at once
    const int outTicks = out.ticks;
    drv.step(30);
    EXPECT_NEAR(drv.director().fadeAlpha(), 1.0, 1e-6);  // black at the middle
    drv.tap({10, 10});
    drv.pressBack();
    EXPECT_EQ(in.touches, 0);
    EXPECT_EQ(in.keys, 0);
    EXPECT_EQ(in.ticks, 5);  // its timers run during the fade
    drv.step(30);
    EXPECT_FALSE(drv.director().isFading());
    EXPECT_EQ(out.ticks, outTicks);
    out.scene.reset();
    EXPECT_TRUE(weakOut.expired());
    drv.tap({10, 10});
    EXPECT_EQ(in.touches, 1);
    drv.advance(1.0);
    EXPECT_NEAR(routedAt, 0.5 + 1.5, 1e-6);
}

// The black quad of the fade is folded into the scene's: its colours are scaled as the quad
// would darken them (a half-way black keeps 127/255 of them).
TEST(DirectorStack, FadeDrawsOutgoingThenIncomingUnderABlackQuad) {
    TestDriver drv;
    auto out = Scene::create(), in = Scene::create();
    out->addChild(LayerColor::create({255, 0, 0, 255}));
    in->addChild(LayerColor::create({0, 0, 255, 255}));
    drv.run(out);
    drv.director().replaceScene(in, 1.0f);
    drv.step(15);
    auto quads = drv.backend().lastFrameQuads();
    auto maps = drv.backend().lastFrameMaps();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].bl.color.r, 255);              // outgoing picture
    EXPECT_NEAR(maps[0].scale, 127.f / 255.f, 1e-6);  // half-way to black
    EXPECT_EQ(maps[0].add[0] + maps[0].add[1] + maps[0].add[2], 0.f);
    drv.step(30);
    quads = drv.backend().lastFrameQuads();
    maps = drv.backend().lastFrameMaps();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].bl.color.b, 255);  // incoming picture
    EXPECT_NEAR(maps[0].scale, 127.f / 255.f, 1e-6);
    drv.step(15);
    EXPECT_EQ(drv.backend().lastFrameQuads().size(), 1u);
    EXPECT_TRUE(drv.backend().lastFrameMaps()[0].identity());
}

TEST(DirectorStack, ReplaceWithoutFadeAndRunWhileRunning) {
    TestDriver drv;
    auto a = Scene::create(), b = Scene::create(), c = Scene::create();
    drv.run(a);
    drv.director().replaceScene(b, 0);
    EXPECT_FALSE(drv.director().isFading());
    EXPECT_FALSE(a->isRunning());
    EXPECT_TRUE(b->isRunning());
    drv.run(c);  // acts as a replacement
    EXPECT_EQ(drv.director().runningScene(), c.get());
    EXPECT_EQ(drv.director().stackSize(), 1u);
}

TEST(DirectorStack, ReplaceFromInsideTheOutgoingScenesTimer) {
    TestDriver drv;
    std::weak_ptr<Scene> weakFirst;
    auto second = Scene::create();
    {
        auto first = Scene::create();
        weakFirst = first;
        first->scheduleOnce([&](float) { drv.director().replaceScene(second, 1.0f); }, 0.4f,
                            "transition");
        drv.run(first);
    }
    drv.advance(0.4);
    EXPECT_EQ(drv.director().runningScene(), second.get());
    drv.advance(1.0);
    EXPECT_TRUE(weakFirst.expired());
}

TEST(DirectorStack, StoppedAnimationRunsNoFrames) {
    TestDriver drv;
    Probe p;
    drv.run(p.scene);
    drv.director().stopAnimation();
    drv.advance(1.0);
    EXPECT_EQ(p.ticks, 0);
    EXPECT_EQ(drv.director().totalFrames(), 0u);
    drv.director().startAnimation();
    drv.advance(1.0);
    EXPECT_EQ(p.ticks, 10);
}

TEST(DirectorStack, RealTimeClockCutsStallsAndSkipsTheBackgroundGap) {
    TestDriver drv;
    Director& d = drv.director();
    d.setClockMode(ClockMode::RealTime);
    d.runWithScene(Scene::create());
    d.mainLoop(0.02);
    EXPECT_NEAR(d.totalTime(), 0.02, 1e-9);
    d.mainLoop(5.0);
    EXPECT_NEAR(d.totalTime(), 0.27, 1e-9);
    d.stopAnimation();
    d.mainLoop(0.5);
    d.startAnimation();
    d.mainLoop(100.0);  // the time spent in the background does not count
    EXPECT_NEAR(d.totalTime(), 0.27 + 1.0 / 60, 1e-9);
}

TEST(DirectorStack, DesignResolutionExactFit) {
    TestDriver drv;
    Director& d = drv.director();
    qe::testing::freshEngine();
    Director& fresh = Director::instance();
    fresh.setFrameSize(1536, 1024);
    EXPECT_EQ(fresh.visibleSize(), Size(1536, 1024));  // before a design size is set
    fresh.setDesignResolution(768, 1024);
    EXPECT_EQ(fresh.visibleSize(), Size(768, 1024));
    EXPECT_EQ(fresh.frameScale(), Vec2(2, 1));
    EXPECT_EQ(fresh.frameToDesign({0, 0}), Vec2(0, 1024));  // top-left pixel
    EXPECT_EQ(fresh.frameToDesign({1536, 1024}), Vec2(768, 0));
    EXPECT_EQ(fresh.designToFrame({384, 512}), Vec2(768, 512));
    (void)d;
}

TEST(DirectorStack, NullScenesAreIgnoredWithAWarning) {
    TestDriver drv;
    LogCapture log;
    drv.director().runWithScene(nullptr);
    EXPECT_EQ(drv.director().stackSize(), 0u);
    drv.step(2);  // no scene: frames still run
    drv.tap({1, 1});
    auto s = Scene::create();
    drv.run(s);
    drv.director().replaceScene(nullptr);
    drv.director().pushScene(nullptr);
    drv.director().replaceAllScenes(nullptr);
    drv.director().pushScene(s);  // already on the stack
    EXPECT_EQ(drv.director().stackSize(), 1u);
    EXPECT_EQ(drv.director().runningScene(), s.get());
    EXPECT_EQ(log.warnings(), 5u);
}

TEST(DirectorStack, ReplaceFromACallFuncWhileOtherNodesStillAct) {
    TestDriver drv;
    auto second = Scene::create();
    std::weak_ptr<Scene> weakFirst;
    std::weak_ptr<Node> weakLater;
    int laterSteps = 0;
    {
        auto first = Scene::create();
        weakFirst = first;
        auto a = Node::create(), later = Node::create();
        weakLater = later;
        first->addChild(a);
        first->addChild(later);
        a->runAction(sequence(delayTime(0.5f),
                              callFunc([&] { drv.director().replaceScene(second, 1.0f); }),
                              moveBy(1.0f, {10, 0})));
        later->runAction(repeatForever(callFunc([&] { ++laterSteps; })));
        drv.run(first);
    }
    drv.advance(0.5);
    EXPECT_EQ(laterSteps, 29);  // its step in the frame of the replacement never ran
    EXPECT_EQ(drv.director().runningScene(), second.get());
    drv.advance(1.0);
    EXPECT_TRUE(weakFirst.expired());
    EXPECT_TRUE(weakLater.expired());
}

// A picture source that hands out one texture per name and forgets those only it holds when
// asked to release the unused ones.
namespace {
struct CountingSource : TextureSource {
    std::map<std::string, TexturePtr> held;
    TexturePtr load(const std::string& name) override {
        TexturePtr& t = held[name];
        if (!t) {
            t = std::make_shared<Texture>();
            t->name = name;
            t->pixelWidth = t->pixelHeight = 8;
        }
        return t;
    }
    void releaseUnused() override {
        for (auto it = held.begin(); it != held.end();)
            it = it->second.use_count() == 1 ? held.erase(it) : std::next(it);
    }
};
}  // namespace

// Pictures of a scene that has left are released at the end of the frame in which it went;
// those the next scene shows stay.
TEST(DirectorStack, PicturesOfALeftSceneAreReleased) {
    enum class Leave { Replace, ReplaceWithFade, Pop };
    for (Leave how : {Leave::Replace, Leave::ReplaceWithFade, Leave::Pop}) {
        SCOPED_TRACE(int(how));
        TestDriver driver;
        auto source = std::make_shared<CountingSource>();
        Director::instance().setTextureSource(source);
        auto first = Scene::create();
        first->addChild(Sprite::create("shared.png"));
        first->addChild(Sprite::create("only-first.png"));
        driver.run(first);
        auto second = Scene::create();
        second->addChild(Sprite::create("shared.png"));
        if (how == Leave::Pop) {
            Director::instance().pushScene(second);
            driver.step();
            first.reset();
            second.reset();
            auto top = Scene::create();
            top->addChild(Sprite::create("only-top.png"));
            Director::instance().pushScene(top);
            top.reset();
            driver.step();
            EXPECT_EQ(source->held.count("only-top.png"), 1u);
            Director::instance().popScene();
            driver.step();
            EXPECT_EQ(source->held.count("only-top.png"), 0u);
            EXPECT_EQ(source->held.count("only-first.png"), 1u) << "still on the stack";
            continue;
        }
        Director::instance().replaceScene(second, how == Leave::ReplaceWithFade ? 1.f : 0.f);
        first.reset();
        second.reset();
        if (how == Leave::ReplaceWithFade) {
            driver.advance(0.5);
            EXPECT_EQ(source->held.count("only-first.png"), 1u) << "drawn during the fade";
            driver.advance(0.6);
        } else {
            driver.step();
        }
        EXPECT_EQ(source->held.count("only-first.png"), 0u);
        EXPECT_EQ(source->held.count("shared.png"), 1u);
    }
}

// A frame is quiet only when nothing could have changed the picture: the scene ran no action,
// update or timer, no input came, no fade ran and nothing was queued.
TEST(DirectorStack, QuietFramesAreTheOnesWhereNothingHappened) {
    TestDriver driver;
    Director& d = Director::instance();
    auto scene = Scene::create();
    auto node = Node::create();
    scene->addChild(node);
    driver.run(scene);
    driver.step();
    driver.step();
    EXPECT_TRUE(d.lastFrameQuiet()) << "an idle scene";

    struct Stir {
        const char* what;
        std::function<void()> stir;
    } stirs[] = {
        {"an action",
         [&] {
             node->runAction(moveBy(0.5f, {10, 0}));
         }},
        {"a timer that fires", [&] { node->scheduleOnce([](float) {}, 0, "once"); }},
        {"a touch",
         [&] {
             d.dispatchTouch(TouchPhase::Began, 0, {5, 5});
         }},
        {"a key", [&] { d.dispatchKey(KeyCode::Back, false); }},
        {"queued work", [&] { d.renderQueue().setColorMask(true, true, true, true); }},
        {"a new scene with a fade", [&] { d.replaceScene(Scene::create(), 0.5f); }},
    };
    for (const Stir& s : stirs) {
        s.stir();
        driver.step();
        EXPECT_FALSE(d.lastFrameQuiet()) << s.what;
        driver.advance(1.0);
        EXPECT_TRUE(d.lastFrameQuiet()) << s.what << ": quiet again once it is over";
    }
}

// --stats in a fast run: frames nobody needs are queued and measured, never drawn, while work
// queued outside the visit (a render target's drawing) still runs.
TEST(DirectorStack, MeasuredFramesAreCountedButNotDrawn) {
    TestDriver drv;
    auto s = Scene::create();
    s->addChild(LayerColor::create({255, 0, 0, 255}));
    drv.run(s);
    Director& d = drv.director();
    d.setMeasureFill(true);
    drv.step();
    EXPECT_TRUE(d.frameDrawn());
    EXPECT_NEAR(d.lastFill(), 1.0, 1e-6);
    EXPECT_EQ(d.lastDrawCalls(), 1u);

    const size_t drawn = drv.backend().framesDrawn();
    const size_t quadsBefore = drv.backend().lastFrameQuads().size();
    d.setDrawFilter([](const Director&) { return false; });
    Quad dot;
    dot.bl = {0, 0, {0, 0, 255, 255}, 0, 1};
    dot.br = {10, 0, {0, 0, 255, 255}, 1, 1};
    dot.tl = {0, 10, {0, 0, 255, 255}, 0, 0};
    dot.tr = {10, 10, {0, 0, 255, 255}, 1, 0};
    d.renderQueue().addQuad(nullptr, ShaderKind::Solid, BlendFunc::additive(), dot);
    drv.step();
    EXPECT_FALSE(d.frameDrawn());
    EXPECT_TRUE(d.frameMeasured());
    EXPECT_EQ(drv.backend().framesDrawn(), drawn);
    ASSERT_EQ(drv.backend().lastFrameQuads().size(), quadsBefore + 1);  // only the queued dot
    EXPECT_EQ(drv.backend().lastFrameQuads().back().bl.color.b, 255);
    EXPECT_TRUE(d.renderQueue().emptyQueue());
    EXPECT_NEAR(d.lastFill(), 1.0, 1e-6);  // the scene's own quads
    EXPECT_EQ(d.lastDrawCalls(), 2u);      // the dot's call and the scene's

    d.setMeasureFill(false);
    drv.step();
    EXPECT_FALSE(d.frameMeasured());
    d.setDrawFilter(nullptr);
}

namespace {
// Pictures of given sizes, with a switch for "still decoding in the background".
struct PendingSource : TextureSource {
    std::map<std::string, TexturePtr> held;
    bool pending = false;
    TexturePtr load(const std::string& name) override {
        TexturePtr& t = held[name];
        if (!t) {
            t = std::make_shared<Texture>();
            t->name = name;
            t->pixelWidth = name.rfind("npot", 0) == 0 ? 10 : 8;
            t->pixelHeight = 8;
        }
        return t;
    }
    bool picturesPending() const override { return pending; }
    // Uploads left before nothing is pending any more (afterFrame calls; negative: never).
    int uploadsLeft = -1;
    int uploads = 0;
    void afterFrame() override {
        ++uploads;
        if (uploadsLeft > 0 && --uploadsLeft == 0) pending = false;
    }
};

bool noArea(const Quad& q) {
    auto at = [&q](const Vertex& v) { return v.x == q.bl.x && v.y == q.bl.y; };
    return at(q.br) && at(q.tl) && at(q.tr);
}
size_t quadsOfNoArea(const RecordingRenderBackend& backend) {
    const auto& quads = backend.lastFrameQuads();
    return size_t(std::count_if(quads.begin(), quads.end(), noArea));
}
}  // namespace

// The scene to come has each of its ways of drawing (shader, blend, opacity, kind of texture),
// and each again under a colour map (the fades' black is folded into the quads under it),
// drawn once ahead with a quad of no area, one new way a frame, after the frame's own quads;
// not while its pictures are still pending, and never a way readied before.
TEST(DirectorStack, ComingScenesWaysOfDrawingAreReadiedOneAFrame) {
    TestDriver drv;
    auto source = std::make_shared<PendingSource>();
    Director::instance().setTextureSource(source);
    auto now = Scene::create();
    now->addChild(LayerColor::create({255, 0, 0, 255}));
    drv.run(now);
    drv.step(3);
    EXPECT_EQ(quadsOfNoArea(drv.backend()), 0u) << "nothing to come";

    struct Picture {
        const char* name;
        BlendFunc blend;
    };
    // Three ways among the pictures (the second is the first's way again), each plain and
    // mapped, and the fade's two.
    const Picture pictures[] = {{"pot-a.png", BlendFunc::premultiplied()},
                                {"pot-b.png", BlendFunc::premultiplied()},
                                {"npot-c.png", BlendFunc::premultiplied()},
                                {"pot-d.png", BlendFunc::additive()}};
    auto next = Scene::create();
    for (const Picture& p : pictures) {
        auto sprite = Sprite::create(p.name);
        sprite->setPosition({100, 100});
        sprite->setBlendFunc(p.blend);
        next->addChild(sprite);
    }
    Director::instance().setUpcomingScene(next);
    source->pending = true;
    drv.step(5);
    EXPECT_EQ(quadsOfNoArea(drv.backend()), 0u) << "readied while pictures were pending";
    EXPECT_EQ(Director::instance().readiedDrawStates(), 0u);

    source->pending = false;
    size_t mapped = 0;
    for (int frame = 0; frame < 8; ++frame) {
        SCOPED_TRACE(frame);
        drv.step();
        const auto& quads = drv.backend().lastFrameQuads();
        ASSERT_EQ(quads.size(), 2u) << "the scene's own quad, then one of no area";
        EXPECT_EQ(quads[0].bl.color, (Color4B{255, 0, 0, 255}));
        EXPECT_TRUE(noArea(quads[1]));
        if (const Texture* t = drv.backend().lastFrameTextures()[1]) {
            EXPECT_NE(t->name, "pot-b.png") << "the way of pot-a.png again";
        }
        mapped += !drv.backend().lastFrameMaps()[1].identity();
    }
    EXPECT_EQ(mapped, 3u);
    drv.step(3);
    EXPECT_EQ(quadsOfNoArea(drv.backend()), 0u);
    EXPECT_EQ(Director::instance().readiedDrawStates(), 8u);

    // A later scene's ways readied already cost nothing; a new one is readied in the first
    // half of the fade in front of it.
    auto later = Scene::create();
    later->addChild(Sprite::create("pot-e.png"));
    auto straight = Sprite::create("pot-f.png");
    straight->setBlendFunc(BlendFunc::straight());
    later->addChild(straight);
    Director::instance().setUpcomingScene(std::weak_ptr<Scene>());
    Director::instance().replaceScene(later, 1.0f);
    size_t readied = 0;
    for (int frame = 0; frame < 29; ++frame) {
        drv.step();
        readied += quadsOfNoArea(drv.backend());
    }
    EXPECT_EQ(readied, 2u);
    EXPECT_EQ(Director::instance().readiedDrawStates(), 10u);
}

// The run that fills the driver's cache measures every frame and draws one only when it shows a
// way of drawing (shader, blend, opacity, kind of texture, colour map) no drawn frame showed,
// with a quad of no area for each such way after the frame's own, or a picture no drawn frame
// showed; the coming scene is readied in the frames it does not draw too. Measuring alone draws
// nothing.
TEST(DirectorStack, CacheFillingDrawsOnlyFramesWithANewWayAndReadiesInTheOthers) {
    for (bool fills : {true, false}) {
        SCOPED_TRACE(fills ? "filling the cache" : "measuring only");
        TestDriver drv;
        auto source = std::make_shared<PendingSource>();
        Director& director = Director::instance();
        director.setTextureSource(source);
        director.setDrawFilter([](const Director&) { return false; });
        director.setMeasureFill(true);
        director.setDrawNewWays(fills);
        auto now = Scene::create();
        now->addChild(LayerColor::create({255, 0, 0, 255}));
        drv.run(now);
        drv.step();
        EXPECT_EQ(drv.backend().framesDrawn(), fills ? 1u : 0u) << "the first frame's one way";
        if (fills) {
            ASSERT_EQ(drv.backend().lastFrameQuads().size(), 2u);
            EXPECT_FALSE(noArea(drv.backend().lastFrameQuads()[0]));
            EXPECT_TRUE(noArea(drv.backend().lastFrameQuads()[1]));
        }
        drv.step(4);
        EXPECT_EQ(drv.backend().framesDrawn(), fills ? 1u : 0u);

        struct Change {
            const char* what;
            const char* picture;  // a sprite added with it, or none
            BlendFunc blend;
            bool drawn;   // a new picture or way
            bool newWay;  // and a quad of no area for it
        };
        const Change changes[] = {
            {"a picture", "pot-a.png", BlendFunc::premultiplied(), true, true},
            {"another picture drawn the same way", "pot-b.png", BlendFunc::premultiplied(), true,
             false},
            {"a picture of sides not powers of two", "npot-c.png", BlendFunc::premultiplied(), true,
             true},
            {"another blend", "pot-d.png", BlendFunc::additive(), true, true},
            {"a picture drawn before, again", "pot-a.png", BlendFunc::premultiplied(), false,
             false},
            {"nothing new", nullptr, BlendFunc::premultiplied(), false, false},
        };
        for (const Change& c : changes) {
            SCOPED_TRACE(c.what);
            if (c.picture) {
                auto sprite = Sprite::create(c.picture);
                sprite->setPosition({100, 100});
                sprite->setBlendFunc(c.blend);
                now->addChild(sprite);
            }
            const size_t before = drv.backend().framesDrawn();
            drv.step();
            EXPECT_EQ(drv.backend().framesDrawn() - before, fills && c.drawn ? 1u : 0u);
            if (fills && c.drawn) {
                EXPECT_EQ(quadsOfNoArea(drv.backend()), c.newWay ? 1u : 0u)
                    << "one for the new way alone";
                if (c.newWay) {
                    EXPECT_TRUE(noArea(drv.backend().lastFrameQuads().back()));
                    EXPECT_EQ(drv.backend().lastFrameTextures().back()->name, c.picture);
                }
            }
            drv.step(3);
            EXPECT_EQ(drv.backend().framesDrawn() - before, fills && c.drawn ? 1u : 0u);
        }

        // A scene to come: its ways are readied in frames that are not drawn.
        auto next = Scene::create();
        next->addChild(Sprite::create("pot-e.png"));
        director.setUpcomingScene(next);
        const size_t drawn = drv.backend().framesDrawn();
        drv.step(6);
        EXPECT_EQ(drv.backend().framesDrawn(), drawn);
        EXPECT_EQ(director.readiedDrawStates() > 0, fills);
    }
}

// A scene's drawing ahead (filling a target of its own) runs in the frames before it shows:
// one a frame, after the frame's own quads and before any of its ways is readied, not while
// pictures are pending; whatever is left runs as it enters, before its first frame; none twice.
TEST(DirectorStack, DrawingAheadRunsOneAFrameInTheWaitAndTheRestAsTheSceneEnters) {
    struct Case {
        const char* what;
        int framesFree;  // frames with no picture pending before the switch
        int inTheWait;   // drawings that run in those frames
    };
    const Case cases[] = {{"a long wait", 6, 3}, {"a short wait", 2, 2}, {"all pending", 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestDriver drv;
        auto source = std::make_shared<PendingSource>();
        Director::instance().setTextureSource(source);
        auto now = Scene::create();
        now->addChild(LayerColor::create({255, 0, 0, 255}));
        drv.run(now);
        drv.step();

        auto next = Scene::create();
        next->addChild(Sprite::create("pot-a.png"));
        int frame = 0;
        struct Ran {
            int frame = -1;
            int times = 0;
            bool sceneRunning = false;
        };
        std::vector<Ran> ran(3);
        for (int i = 0; i < 3; ++i) {
            next->addDrawAhead([&, i](RenderQueue& queue) {
                ran[i].frame = frame;
                ++ran[i].times;
                ran[i].sceneRunning = next->isRunning();
                Quad q;
                const Color4B mark{0, 0, uint8_t(i + 1), 255};
                q.bl = {0, 0, mark, 0, 1};
                q.br = {10, 0, mark, 1, 1};
                q.tl = {0, 10, mark, 0, 0};
                q.tr = {10, 10, mark, 1, 0};
                queue.addQuad(nullptr, ShaderKind::Solid, BlendFunc::premultiplied(), q);
            });
        }
        Director::instance().setUpcomingScene(next);
        source->pending = true;
        drv.step(3);
        for (const Ran& r : ran) EXPECT_EQ(r.times, 0) << "drawn while pictures were pending";

        source->pending = false;
        for (frame = 1; frame <= c.framesFree; ++frame) {
            drv.step();
            const auto& quads = drv.backend().lastFrameQuads();
            ASSERT_GE(quads.size(), 1u);
            EXPECT_EQ(quads[0].bl.color, (Color4B{255, 0, 0, 255})) << "the frame's own first";
            if (frame <= 3) {
                ASSERT_EQ(quads.size(), 2u) << "one drawing and no readied way, frame " << frame;
                EXPECT_EQ(quads[1].bl.color, (Color4B{0, 0, uint8_t(frame), 255}));
            }
        }
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(ran[i].frame, i < c.inTheWait ? i + 1 : -1) << "drawing " << i;

        frame = 100;
        Director::instance().replaceScene(next, 0);
        EXPECT_FALSE(next->drawAheadPending());
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(ran[i].times, 1) << "drawing " << i;
            if (i >= c.inTheWait) {
                EXPECT_EQ(ran[i].frame, 100) << "drawing " << i << " as the scene enters";
                EXPECT_FALSE(ran[i].sceneRunning) << "before the scene entered";
            }
        }
        drv.step(3);
        for (const Ran& r : ran) EXPECT_EQ(r.times, 1);
    }
}

// Before the first frame, which nothing comes before to ready it in: once the pictures pending
// have been uploaded, every way of the running scene is readied at once (each plain and mapped,
// and the fade's two), no frame drawn. The driver's vertex code differs between those draws and
// later ones, so a scene to come readies the ways it shares with them once more, in later
// frames, and no scene after it again. Pictures pending past the patience leave everything to
// the first frame.
TEST(DirectorStack, FirstScenesWaysAreReadiedBeforeItsFirstFrameOnceItsPicturesAreIn) {
    struct Case {
        const char* what;
        int uploadsLeft;  // before nothing is pending; negative: pending all along
        bool readied;
    };
    const Case cases[] = {{"nothing pending", 0, true},
                          {"pending for three uploads", 3, true},
                          {"pending all along", -1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestDriver drv;
        auto source = std::make_shared<PendingSource>();
        source->pending = c.uploadsLeft != 0;
        source->uploadsLeft = c.uploadsLeft;
        Director::instance().setTextureSource(source);
        auto first = Scene::create();
        first->addChild(LayerColor::create({255, 0, 0, 255}));
        for (const char* name : {"pot-a.png", "pot-b.png", "npot-c.png"})
            first->addChild(Sprite::create(name));
        drv.run(first);

        EXPECT_EQ(Director::instance().readyFirstFrame(0.05), c.readied);
        EXPECT_EQ(drv.backend().framesDrawn(), 0u);
        if (c.uploadsLeft >= 0)
            EXPECT_EQ(source->uploads, c.uploadsLeft) << "uploads only while pending";
        else
            EXPECT_GE(source->uploads, 1) << "kept uploading while it waited";
        // The colour, two ways of pictures, each twice, and the fade's see-through black (its
        // opaque black is the colour's way).
        const size_t ways = c.readied ? 7u : 0u;
        EXPECT_EQ(Director::instance().readiedDrawStates(), ways);
        EXPECT_EQ(quadsOfNoArea(drv.backend()), ways);
        EXPECT_EQ(drv.backend().lastFrameQuads().size(), ways) << "nothing but ways readied";
        if (!c.readied) continue;
        const auto& maps = drv.backend().lastFrameMaps();
        EXPECT_EQ(std::count_if(maps.begin(), maps.end(),
                                [](const ColorMap& m) { return !m.identity(); }),
                  3);

        // A scene to come drawn with the pictures' way readies it (plain and mapped) and the
        // fade's two once more, one a frame; the next one none of them.
        auto readiedOver = [&](const char* picture) {
            auto next = Scene::create();
            next->addChild(Sprite::create(picture));
            Director::instance().setUpcomingScene(next);
            size_t readied = 0;
            for (int i = 0; i < 8; ++i) {
                drv.step();
                readied += quadsOfNoArea(drv.backend());
            }
            return readied;
        };
        EXPECT_EQ(readiedOver("pot-d.png"), 4u);
        EXPECT_EQ(readiedOver("pot-e.png"), 0u);
        EXPECT_EQ(Director::instance().readiedDrawStates(), ways);
    }
    EXPECT_FALSE(Director::instance().readyFirstFrame(0)) << "no scene";
}
