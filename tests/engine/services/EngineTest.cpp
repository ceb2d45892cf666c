#include "engine/services/Engine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/audio/RecordingBackend.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Scheduler.h"
#include "engine/core/Sprite.h"
#include "engine/desktop/HeadlessRuntime.h"
#include "engine/render/GLRenderBackend.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/TextureCache.h"
#include "engine/storage/FileSystem.h"
#include "engine/storage/KeyValueStore.h"
#include "engine/testing/FreshEngine.h"
#include "engine/testing/TestDriver.h"
#include "platform/HostBridge.h"
#include "platform/RecordingHost.h"
#include "tests/engine/storage/TempDir.h"

namespace qe {
namespace {

// XDG_DATA_HOME pointed at a temporary folder for the test, so that the store a fresh engine
// reads from its default writable folder is an empty one of the test's own.
class ServicesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const char* old = std::getenv("XDG_DATA_HOME")) saved_ = old;
        ::setenv("XDG_DATA_HOME", home_.path().c_str(), 1);
        qe::testing::freshEngine();
    }
    void TearDown() override {
        qe::testing::freshEngine();
        if (saved_)
            ::setenv("XDG_DATA_HOME", saved_->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }
    qe_test::TempDir home_;
    qe_test::TempDir other_;
    std::optional<std::string> saved_;
};

// Every service used and changed, then one fresh start: each is as a launch finds it.
TEST_F(ServicesTest, AFreshStartPutsEveryServiceBackInItsInitialState) {
    // The first draws of the default seed, before anything is touched.
    std::mt19937 reference(Random::kDefaultSeed);
    const uint32_t first = reference(), second = reference();

    bool oldTimerFired = false;
    {
        TestDriver drv;
        drv.director().setClockMode(ClockMode::RealTime);
        drv.director().setDrawEvery(7);
        auto scene = Scene::create();
        drv.run(scene);
        scene->scheduleOnce([&](float) { oldTimerFired = true; }, 5.f, "late");
        scene->scheduleOnce([](float) {}, 9.f, "later");
        drv.advance(0.5);
        EXPECT_EQ(scene->scheduler().armedCount(), 2u);
        EXPECT_GT(Scheduler::nextSequence(), 2u);

        FileSystem::shared().setAssetSearchPaths({other_.path()});
        FileSystem::shared().setWritableFolder(other_.path());
        KeyValueStore::shared().setBool("FlavourDone3", true);
        Random::seed(99);
        Random::engine()();
        auto rec = std::make_unique<RecordingBackend>();
        Audio::instance().setBackend(std::move(rec));
        Audio::instance().setMusicVolume(0.1f);
        Audio::instance().playMusic("BG.mp3", true);
        platform::setHost(std::make_unique<platform::RecordingHost>());
        ASSERT_NE(dynamic_cast<platform::RecordingHost*>(&platform::host()), nullptr);
        ASSERT_NE(Engine::current().serviceCount(), 0u);
        qe::testing::freshEngine();
        EXPECT_EQ(Engine::current().serviceCount(), 0u) << "the engine holds nothing after it";
    }

    // Director: no scene, default settings, nothing counted.
    Director& d = Director::instance();
    EXPECT_EQ(d.runningScene(), nullptr);
    EXPECT_EQ(d.stackSize(), 0u);
    EXPECT_EQ(d.clockMode(), ClockMode::FixedStep);
    EXPECT_EQ(d.drawEvery(), 1u);
    EXPECT_EQ(d.totalTime(), 0.0);
    EXPECT_EQ(d.totalFrames(), 0u);
    EXPECT_EQ(d.visibleSize(), Size(768, 1024));
    EXPECT_NE(dynamic_cast<NullRenderBackend*>(&d.renderBackend()), nullptr);

    // Timers: the order counts from 1 again, and the old scene's timers are gone with it.
    EXPECT_EQ(Scheduler::nextSequence(), 1u);
    {
        TestDriver drv;
        auto scene = Scene::create();
        drv.run(scene);
        EXPECT_EQ(scene->scheduler().armedCount(), 0u);
        drv.advance(10);
        EXPECT_FALSE(oldTimerFired);
    }

    // Files and store: no asset folder, the default writable folder, an empty store read there.
    EXPECT_TRUE(FileSystem::shared().assetSearchPaths().empty());
    EXPECT_EQ(FileSystem::shared().writablePath("x"), home_.path() + "/quillamon/x");
    EXPECT_FALSE(KeyValueStore::shared().contains("FlavourDone3"));
    EXPECT_EQ(KeyValueStore::shared().path(), home_.path() + "/quillamon/settings.store");

    // Random: the default seed again.
    EXPECT_EQ(Random::engine()(), first);
    EXPECT_EQ(Random::engine()(), second);

    // Audio: silent, at full volume, no music.
    EXPECT_STRNE(Audio::instance().backendName(), "recording");
    EXPECT_EQ(Audio::instance().musicVolume(), 1.f);
    EXPECT_EQ(Audio::instance().effectsVolume(), 1.f);
    EXPECT_FALSE(Audio::instance().isMusicPlaying());

    // Host: the built-in one that does nothing.
    EXPECT_NE(dynamic_cast<platform::NullHost*>(&platform::host()), nullptr);
}

// One service of each stage, made in a jumbled order: they go in the stated order, and within a
// stage the newest first.
TEST_F(ServicesTest, ShutdownGoesStageByStageInTheStatedOrder) {
    struct Counter {
        int n = 0;
    };
    struct GameThing {};
    struct SecondGameThing {};
    struct Cache {};
    struct Renderer {};
    std::vector<std::string> order;
    {
        Engine engine;
        EXPECT_EQ(&Engine::current(), &engine);
        engine.setReleaseObserver([&](const char* name, ServiceStage) { order.push_back(name); });
        engine.get<Counter>(ServiceStage::Counters, "counter");
        FileSystem::shared();
        engine.adopt(std::make_shared<Renderer>(), ServiceStage::Renderer, "renderer");
        KeyValueStore::shared();
        Audio::instance();
        engine.get<GameThing>(ServiceStage::Game, "game thing");
        engine.adopt(std::make_shared<Cache>(), ServiceStage::Textures, "cache");
        Director::instance();
        engine.get<SecondGameThing>(ServiceStage::Game, "second game thing");
        platform::setHost(std::make_unique<platform::RecordingHost>());
        Random::engine();
        Scheduler::nextSequence();
    }
    const std::vector<std::string> expected = {
        "host",  "second game thing", "game thing", "director",
        "cache", "renderer",          "audio",      "store",
        "files", "timer order",       "random",     "counter"};
    EXPECT_EQ(order, expected);
}

// A runner's engine takes over from the process's own while it lives and hands back after; a
// service asked for while its own destructor runs is the one going, not a new one.
TEST_F(ServicesTest, ARunnersEngineIsCurrentWhileItLives) {
    Engine& own = Engine::current();
    Random::seed(5);
    const uint32_t ownNext = std::mt19937(5)();
    {
        Engine run;
        EXPECT_EQ(&Engine::current(), &run);
        EXPECT_EQ(Random::engine()(), std::mt19937(Random::kDefaultSeed)());
        struct AsksForItself {
            Engine* engine;
            bool* out;
            ~AsksForItself() { *out = engine->find<AsksForItself>() == this; }
        };
        bool sawItself = false;
        run.get<AsksForItself>(ServiceStage::Game, "asks", [&] {
            auto p = std::make_unique<AsksForItself>();
            p->engine = &run;
            p->out = &sawItself;
            return p;
        });
        run.release<AsksForItself>();
        EXPECT_TRUE(sawItself);
        EXPECT_EQ(run.find<AsksForItself>(), nullptr);
    }
    EXPECT_EQ(&Engine::current(), &own);
    EXPECT_EQ(Random::engine()(), ownNext);
}

// On the real renderer: what the game keeps (a render target), a scene's sprite and target and
// the cache are all gone before the renderer goes, so no texture outlives it.
TEST_F(ServicesTest, NoTextureOutlivesTheRendererAtShutdown) {
    LogCapture quiet;
    std::vector<std::string> order;
    size_t liveWhenRendererWent = 99;
    {
        Engine engine;
        HeadlessRuntime runtime;
        if (!runtime.create(64, 64)) GTEST_SKIP() << runtime.error();
        GLRenderBackend& gl = runtime.renderer();
        engine.setReleaseObserver([&](const char* name, ServiceStage) {
            order.push_back(name);
            if (std::string(name) == "renderer") liveWhenRendererWent = gl.liveTextures();
        });
        struct Kept {
            std::shared_ptr<RenderTexture> target;
        };
        engine.get<Kept>(ServiceStage::Game, "kept target").target = RenderTexture::create(8, 8);
        auto scene = Scene::create();
        auto sprite = Sprite::create(runtime.textures().addImage("solid", Image(4, 4)));
        scene->addChild(sprite);
        auto sceneTarget = RenderTexture::create(16, 16);
        scene->addChild(sceneTarget);
        Director::instance().runWithScene(scene);
        Director::instance().mainLoop(1.0 / 60);
        sprite.reset();
        sceneTarget.reset();
        scene.reset();
        EXPECT_GE(gl.liveTextures(), 3u);
        runtime.destroy();
    }
    EXPECT_EQ(liveWhenRendererWent, 0u) << "a texture was still held when the renderer went";
    const std::vector<std::string> expected = {"kept target", "director", "texture cache",
                                               "renderer"};
    ASSERT_GE(order.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 4), expected);
}

}  // namespace
}  // namespace qe
