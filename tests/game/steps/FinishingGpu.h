// A headless GPU for the finishing scenes' tests: one EGL context per test binary with a GL
// renderer drawing into a 768 x 1024 offscreen screen (one pixel per design unit), textures
// decoded from the built asset folder, and a fresh writable folder per test.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <cstdlib>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "app/Globals.h"
#include "engine/audio/Audio.h"
#include "engine/audio/RecordingBackend.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/render/GLContext.h"
#include "engine/render/GLRenderBackend.h"
#include "engine/render/Image.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/TextureCache.h"
#include "engine/storage/FileSystem.h"
#include "engine/testing/TestDriver.h"
#include "platform/HostBridge.h"
#include "platform/RecordingHost.h"
#include "tests/engine/storage/TempDir.h"
#include "tests/game/GameTestSupport.h"
#include "toolkit/SceneFactory.h"

namespace finishing_test {

constexpr int kScreenW = 768;
constexpr int kScreenH = 1024;

struct Gpu {
    qe::HeadlessContext context;
    std::shared_ptr<qe::GLRenderBackend> backend = std::make_shared<qe::GLRenderBackend>();
    std::shared_ptr<qe::TextureCache> textures;
    bool ok = false;
    std::string error;
};

inline Gpu& gpu() {
    // Lives until exit: GL objects must not outlive the context, and Mesa's driver stays
    // loaded so LeakSanitizer can name its few kilobytes instead of "<unknown module>".
    static Gpu* state = [] {
        std::setvbuf(stdout, nullptr, _IOLBF, 0);
        const char* libs[] = {"libEGL_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"};
        for (const char* lib : libs) dlopen(lib, RTLD_NOW | RTLD_NODELETE);
        auto* g = new Gpu;
        if (!g->context.create()) {
            g->error = g->context.error();
        } else if (!g->backend->init(kScreenW, kScreenH, &g->error)) {
        } else if (!g->backend->createOffscreenScreen(kScreenW, kScreenH)) {
            g->error = "offscreen screen";
        } else {
            g->textures = std::make_shared<qe::TextureCache>([](const std::string& name) {
                return qe::FileSystem::shared().resolveAsset(name);
            });
            g->ok = true;
        }
        return g;
    }();
    return *state;
}

// A folder under /tmp for what a test writes, removed with its files afterwards.
using TempFolder = qe_test::TempDir;

// Each test starts on a fresh engine and game (gametest::freshGame) and gets a TestDriver with
// the GL renderer and the texture cache installed in the Director, and the writable folder
// pointed at its own temporary folder. The renderer and its context live for the whole run.
class GpuFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(gpu().ok) << "headless GL context: " << gpu().error;
        gpu().context.makeCurrent();
        gametest::freshGame();
        qe::FileSystem::shared().setAssetSearchPaths({QUILLAMON_TEST_ASSET_DIR});
        driver_ = std::make_unique<qe::TestDriver>();
        director().setRenderBackend(gpu().backend);
        director().setTextureSource(gpu().textures);
        gpu().backend->setClearColor({0.f, 0.f, 0.f, 1.f});
        qe::FileSystem::shared().setWritableFolder(data_.path());
        qe::RenderTexture::setWritablePathResolver(
            [](const std::string& name) { return qe::FileSystem::shared().writablePath(name); });
    }
    void TearDown() override {
        gametest::freshGame();
        driver_.reset();
        gpu().textures->removeUnusedTextures();
    }

    qe::TestDriver& driver() { return *driver_; }
    qe::Director& director() { return qe::Director::instance(); }
    qe::GLRenderBackend& backend() { return *gpu().backend; }
    const TempFolder& data() const { return data_; }

    // Draws one frame of the running scene and returns the screen (rows top to bottom).
    qe::Image frame() {
        director().drawFrame();
        return backend().readScreen();
    }
    // Pixel of the screen at design (x, y) (origin bottom-left), premultiplied.
    static qe::Color4B at(const qe::Image& screen, float x, float y) {
        return screen.pixel(int(x), screen.height - 1 - int(y));
    }
    // Saves a frame for a person to look at when QUILLAMON_FRAMES_DIR is set.
    void keepFrame(const std::string& name) {
        const char* dir = std::getenv("QUILLAMON_FRAMES_DIR");
        if (!dir || !*dir) return;
        director().drawFrame();
        backend().captureFrame(std::string(dir) + "/" + name);
    }

    // Copies a file the game wrote next to the kept frames.
    void keepFile(const std::string& name) {
        const char* dir = std::getenv("QUILLAMON_FRAMES_DIR");
        if (!dir || !*dir) return;
        std::error_code error;  // nothing to keep is not a failure of the test
        std::filesystem::copy_file(data_.file(name), std::string(dir) + "/" + name,
                                   std::filesystem::copy_options::overwrite_existing, error);
    }

  private:
    TempFolder data_;
    std::unique_ptr<qe::TestDriver> driver_;
};

// A game scene on the GPU: globals at their initial values with 1:1 design factors (as after the
// loading screen on a 768 x 1024 screen), seeded randomness, recording audio and host, and the
// log captured so tests can count warnings.
class SceneFixture : public GpuFixture {
  protected:
    void SetUp() override {
        log_ = std::make_unique<qe::LogCapture>();
        GpuFixture::SetUp();
        setUpScene();
    }
    void TearDown() override {
        GpuFixture::TearDown();
        log_.reset();
    }
    // Starts again from nothing, as SetUp does (for tests that go through a table of cases).
    void startFresh() {
        GpuFixture::TearDown();
        GpuFixture::SetUp();
        setUpScene();
    }
    void setUpScene() {
        SCALE_RATIO_X = SCALE_RATIO_Y = SCALE_RATIO = 1.f;
        qe::Random::seed(1234);
        auto rec = std::make_unique<qe::RecordingBackend>();
        audio = rec.get();
        qe::Audio::instance().setBackend(std::move(rec));
        auto h = std::make_unique<platform::RecordingHost>();
        host = h.get();
        platform::setHost(std::move(h));
    }

    template <class T>
    T* layer() {
        return sceneLayer<T>(director().runningScene());
    }
    // The class name of the running scene's game layer ("" if none).
    std::string running() {
        qe::Scene* s = director().runningScene();
        if (!s || s->children().empty()) return "";
        return s->children().front()->name();
    }
    size_t started(const std::string& file) const {
        size_t n = 0;
        for (const std::string& f : audio->startedFiles()) n += f == file ? 1 : 0;
        return n;
    }
    size_t startedWithPrefix(const std::string& prefix) const {
        size_t n = 0;
        for (const std::string& f : audio->startedFiles()) n += f.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
    qe::LogCapture& log() { return *log_; }

    qe::RecordingBackend* audio = nullptr;
    platform::RecordingHost* host = nullptr;

  private:
    std::unique_ptr<qe::LogCapture> log_;
};

using gametest::centreOf;

// Reads a PNG the game wrote; empty when it is missing or broken.
inline qe::Image readPng(const std::string& path) {
    qe::Image image;
    if (!qe::loadPngFile(path, image)) return qe::Image();
    return image;
}

}  // namespace finishing_test
