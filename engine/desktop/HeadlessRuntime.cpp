/*
 * Sets up GL, a renderer and a texture cache without a window, and takes them down again. Creation
 * either runs the whole start on the calling thread or hands it to a second thread and installs
 * the services at once. In the second case the result is collected later by awaitStart, which the
 * renderer can also trigger through the callback it was given. Teardown runs in the opposite
 * direction and needs the context to outlive the renderer.
 */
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
    // The renderer pointer marks whether there is anything to take down, so a second call, such as
    // the destructor's after an explicit destroy(), returns here. A failed immediate start clears
    // it too.
    if (!backend_) return;
    // What is released below may need GL.
    awaitStart();
    // Scenes hold textures and render targets: release them while the context exists.
    if (engine_) engine_->shutdownThrough(ServiceStage::Renderer);
    engine_ = nullptr;
    backend_.reset();
    textures_.reset();
    if (context_) context_->destroy();
}

bool HeadlessRuntime::startContext(int width, int height) {
    if (!context_->create()) {
        error_ = "cannot create a headless GL context: " + context_->error();
        return false;
    }
    if (!backend_->init(width, height, &error_)) {
        if (error_.empty()) error_ = "cannot set up the renderer";
        return false;
    }
    if (!backend_->createOffscreenScreen(width, height)) {
        error_ = "cannot create the offscreen screen";
        // init() has succeeded by now, so the renderer is shut down while the context is still
        // there.
        backend_->shutdown();
        return false;
    }
    return true;
}

bool HeadlessRuntime::awaitStart() {
    // Clearing the flag before the join means a later call skips it, as a thread can be joined
    // only once. Later calls just return the remembered result.
    if (startedAside_) {
        startedAside_ = false;
        starter_.join();
        if (!startedOk_) {
            startFailed_ = true;
        } else if (!context_->makeCurrent()) {
            error_ = "cannot make the headless GL context current: " + context_->error();
            startFailed_ = true;
        }
    }
    return !startFailed_;
}

bool HeadlessRuntime::create(int width, int height, Start start) {
    useSharedFileSystem();
    context_ = std::make_unique<HeadlessContext>();
    backend_ = std::make_shared<GLRenderBackend>();
    if (start == Start::Aside) {
        backend_->startAside([this] { awaitStart(); }, width, height);
        startedAside_ = true;
        // Until awaitStart has joined it, only this thread touches the context, error_ and
        // startedOk_.
        starter_ = std::thread([this, width, height] {
            GLRenderBackend::StartingAside aside;
            startedOk_ = startContext(width, height);
            // A context can be current on one thread at a time, so this thread must give it up
            // before awaitStart can take it.
            context_->release();
        });
        // The services go in before the outcome is known, so true here only means that the start
        // is under way.
        installServices(width, height);
        return true;
    }
    if (!startContext(width, height)) {
        backend_.reset();
        return false;
    }
    installServices(width, height);
    return true;
}

void HeadlessRuntime::installServices(int width, int height) {
    textures_ = std::make_shared<TextureCache>(
        [](const std::string& name) { return FileSystem::shared().resolveAsset(name); });
    // Kept for destroy(), so the services are released from the engine that adopted them even if
    // another is current by then.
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
}

void HeadlessRuntime::present() {
    // Nothing was drawn while the start made aside has not been waited for.
    if (backend_ && !startedAside_) glFlush();
}

bool HeadlessRuntime::captureFrame(const std::string& path) {
    return backend_ && backend_->captureFrame(path);
}

}  // namespace qe
