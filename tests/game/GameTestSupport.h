// What the game's scene tests share: a fixed-step driver, the recording audio backend, a
// recording host, pictures sized from the built asset folder (64 x 64 stand-ins when it is
// empty), seeded randomness and the globals at their initial values with 1:1 design factors.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "app/Globals.h"
#include "app/SceneFlow.h"
#include "engine/audio/Audio.h"
#include "engine/audio/RecordingBackend.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/SizeOnlyTextureSource.h"
#include "engine/core/Sprite.h"
#include "engine/render/ProgressSprite.h"
#include "engine/storage/FileSystem.h"
#include "engine/testing/FreshEngine.h"
#include "engine/testing/TestDriver.h"
#include "platform/HostBridge.h"
#include "platform/RecordingHost.h"
#include "tests/engine/storage/TempDir.h"
#include "toolkit/GeneratorClass.h"
#include "toolkit/SceneFactory.h"

namespace gametest {

inline std::string assetPath(const std::string& name) {
    std::string path = std::string(QUILLAMON_TEST_ASSET_DIR) + "/" + name;
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? path : std::string();
}

// The one fresh start of a game test: a fresh engine (engine/testing/FreshEngine.h) and the
// game's own globals back at their initial values (they stay the game's, app/Globals.cpp).
inline void freshGame() {
    qe::testing::freshEngine();
    resetGlobalsForTest();
}
struct FreshGame {
    FreshGame() { freshGame(); }
    ~FreshGame() { freshGame(); }
    FreshGame(const FreshGame&) = delete;
    FreshGame& operator=(const FreshGame&) = delete;
};

class GameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        quiet_ = std::make_unique<qe::LogCapture>();
        setUpServices();
    }

    void TearDown() override { freshGame(); }

    // Starts the test again from nothing, as SetUp does (for tests that go through a table of
    // cases): a fresh game, then the fixture's services.
    void startFresh() {
        freshGame();
        drv.setUpDirector();
        setUpServices();
    }

    void setUpServices() {
        SCALE_RATIO_X = SCALE_RATIO_Y = SCALE_RATIO = 1.f;
        qe::Random::seed(1234);
        auto textures = std::dynamic_pointer_cast<qe::SizeOnlyTextureSource>(
            drv.director().defaultTextureSource());
        if (textures) textures->setResolver(&assetPath);
        qe::FileSystem::shared().setAssetSearchPaths({QUILLAMON_TEST_ASSET_DIR});
        // What the game writes (the store, pictures) goes into a folder of this start's own,
        // so the store starts empty and nothing reaches the user's data folder.
        data_ = std::make_unique<qe_test::TempDir>();
        qe::FileSystem::shared().setWritableFolder(data_->path());
        useAssetFolderForParticles();

        auto rec = std::make_unique<qe::RecordingBackend>();
        audio = rec.get();
        qe::Audio::instance().setBackend(std::move(rec));
        qe::Audio::instance().setMusicVolume(1.f);
        qe::Audio::instance().setEffectsVolume(1.f);

        auto h = std::make_unique<platform::RecordingHost>();
        host = h.get();
        platform::setHost(std::move(h));
    }

    // The running scene's game layer, by class.
    template <class T>
    T* layer() {
        return sceneLayer<T>(drv.director().runningScene());
    }
    // The class name of the running scene's game layer ("" if none).
    std::string running() {
        qe::Scene* s = drv.director().runningScene();
        if (!s || s->children().empty()) return "";
        return s->children().front()->name();
    }
    // Runs past a fade so the next scene takes input.
    void settle() { drv.advance(1.05); }

    size_t started(const std::string& file) const {
        auto files = audio->startedFiles();
        return size_t(std::count(files.begin(), files.end(), file));
    }
    size_t startedWithPrefix(const std::string& prefix) const {
        size_t n = 0;
        for (const std::string& f : audio->startedFiles()) n += f.rfind(prefix, 0) == 0;
        return n;
    }

    FreshGame fresh_;  // before the driver, which sets up the director it finds
    qe::TestDriver drv;
    qe::RecordingBackend* audio = nullptr;
    platform::RecordingHost* host = nullptr;

  private:
    std::unique_ptr<qe::LogCapture> quiet_;
    std::unique_ptr<qe_test::TempDir> data_;
};

// Centre of a node in the running scene's space.
inline qe::Vec2 centreOf(const qe::Node* n) {
    qe::Size s = n->contentSize();
    return n->convertToWorldSpace({s.width * 0.5f, s.height * 0.5f});
}

// Whether two points agree to within `eps` on both axes.
inline bool near(qe::Vec2 a, qe::Vec2 b, float eps = 0.5f) {
    return std::fabs(a.x - b.x) < eps && std::fabs(a.y - b.y) < eps;
}

// The picture a sprite (or a bar's sprite) shows; "" for none.
inline std::string pictureOf(const qe::Node* n) {
    auto* s = dynamic_cast<const qe::Sprite*>(n);
    if (s && s->texture()) return s->texture()->name;
    auto* bar = dynamic_cast<const qe::ProgressSprite*>(n);
    if (bar && bar->sprite() && bar->sprite()->texture()) return bar->sprite()->texture()->name;
    return "";
}

// The choices made on the way to a finishing step, one per level's path: mould shape 2,
// juice flavour 5 with fruit 3, blended fruit 4 on stick 6.
inline void chooseCandy() {
    View1Shape = 2;
    View2Flavour = 5;
    View2Fruit = 3;
    View3Fruit = 4;
    View3Stick = 6;
}

// Watches the hint hand of `scene` (its child with the hint tag) until it shows, then through
// one stroke: where it starts and where it comes to rest. False when no moving hand shows.
inline bool watchHint(qe::TestDriver& drv, qe::Node* scene, qe::Vec2& from, qe::Vec2& to) {
    auto hint = [scene] { return scene->getChildByTag(GeneratorClass::kHintTag); };
    qe::Node* hand = nullptr;
    for (int f = 0; f < 600; ++f) {
        hand = hint();
        if (hand && hand->isVisible()) break;
        drv.step();
    }
    if (!hand || !hand->isVisible()) return false;
    from = hand->position();
    qe::Vec2 last = from;
    int still = 0;
    for (int f = 0; f < 120 && still < 5; ++f) {
        drv.step();
        still = near(hand->position(), last, 0.01f) ? still + 1 : 0;
        last = hand->position();
    }
    to = last;
    return still >= 5 && !near(from, to, 5.f);
}

}  // namespace gametest
