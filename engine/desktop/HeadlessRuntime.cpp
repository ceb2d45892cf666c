#include "engine/desktop/HeadlessRuntime.h"

#include <GLES2/gl2.h>

#include "engine/desktop/SharedFiles.h"

#include "engine/core/Director.h"
#include "engine/render/GLContext.h"
#include "engine/render/GLRenderBackend.h"
#include "engine/render/TextureCache.h"
#include "engine/services/Engine.h"
#include "engine/storage/FileSystem.h"

namespace qe {

HeadlessRuntime::HeadlessRuntime() = default;

HeadlessRuntime::~HeadlessRuntime() {
    destroy();
}

void HeadlessRuntime::destroy() {
    if (!backend_) return;
    // Scenes hold textures and render targets: release them while the context exists.
    if (engine_) engine_->shutdownThrough(ServiceStage::Renderer);
    engine_ = nullptr;
    backend_.reset();
    textures_.reset();
    if (context_) context_->destroy();
}

bool HeadlessRuntime::create(int width, int height) {
    useSharedFileSystem();
    context_ = std::make_unique<HeadlessContext>();
    if (!context_->create()) {
        error_ = "cannot create a headless GL context: " + context_->error();
        return false;
    }
    auto backend = std::make_shared<GLRenderBackend>();
    if (!backend->init(width, height, &error_)) {
        if (error_.empty()) error_ = "cannot set up the renderer";
        return false;
    }
    if (!backend->createOffscreenScreen(width, height)) {
        error_ = "cannot create the offscreen screen";
        backend->shutdown();
        return false;
    }
    backend_ = backend;
    textures_ = std::make_shared<TextureCache>(
        [](const std::string& name) { return FileSystem::shared().resolveAsset(name); });
    engine_ = &Engine::current();
    engine_->adopt(textures_, ServiceStage::Textures, "texture cache",
                   std::function<void(TextureCache&)>(&TextureCache::clear));
    engine_->adopt(backend_, ServiceStage::Renderer, "renderer",
                   std::function<void(GLRenderBackend&)>(&GLRenderBackend::shutdown));
    Director& director = Director::instance();
    director.setFrameSize(float(width), float(height));
    director.setRenderBackend(backend_);
    director.setTextureSource(textures_);
    director.setClockMode(ClockMode::FixedStep);
    return true;
}

void HeadlessRuntime::present() {
    if (backend_) glFlush();
}

bool HeadlessRuntime::captureFrame(const std::string& path) {
    return backend_ && backend_->captureFrame(path);
}

}  // namespace qe
