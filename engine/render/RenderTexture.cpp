/*
 * Draws nodes into an offscreen texture, shows that texture as a node, and reads it back as pixels
 * or PNG files. Drawing is deferred: begin and clear push a TargetCommand built by targetCommand
 * onto a render queue, end pops the target, and the texture changes when the queue is executed.
 * Reading and saving go through queueRead, which executes the queue itself. Overloads without a
 * queue forward to the Director's. The name counter and the writable-folder resolver are kept in
 * the current Engine, not in a target.
 */
#include "engine/render/RenderTexture.h"

#include <cmath>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/render/GLRenderBackend.h"
#include "engine/render/TextureCache.h"
#include "engine/services/Engine.h"

namespace qe {

namespace {

struct TargetFiles {
    RenderTexture::PathResolver resolver;
};
// Returned by reference, so that setWritablePathResolver assigns through it and readForSaving
// later calls what was assigned.
RenderTexture::PathResolver& writableResolver() {
    return Engine::current().get<TargetFiles>(ServiceStage::Files, "target files").resolver;
}

// Names of render targets, "render-target-1", ..., counted from the engine's start.
struct TargetNames {
    int last = 0;
};

// Reads run at once: on the GL renderer when there is one (it holds the target), else on the
// Director's counting backend, which hands back transparent pixels.
RenderBackend& readingBackend() {
    if (GLRenderBackend* gl = GLRenderBackend::active()) return *gl;
    return Director::instance().renderBackend();
}

}  // namespace

void renderQueueNow() {
    Director& d = Director::instance();
    d.renderBackend().execute(d.renderQueue());
}

RenderTexture::RenderTexture() {
    setAnchorPoint({0.5f, 0.5f});
}

std::shared_ptr<RenderTexture> RenderTexture::create(int width, int height) {
    GLRenderBackend* backend = GLRenderBackend::active();
    // Zero means no GPU limit is known: the maxSize test is then skipped and the fixed bound
    // decides, so 16384 x 1 passes and 16385 x 1 is refused.
    const int maxSize = backend ? backend->maxTextureSize() : 0;
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384 ||
        (maxSize > 0 && (width > maxSize || height > maxSize))) {
        logf(LogLevel::Warn, "render target of %d x %d pixels cannot be made", width, height);
        return nullptr;
    }
    // The number is taken after the size check but before the renderer is asked, so a refused size
    // uses none, while a failed createRenderTarget leaves a gap in the numbering.
    const std::string name =
        "render-target-" +
        std::to_string(
            ++Engine::current().get<TargetNames>(ServiceStage::Counters, "target names").last);
    TexturePtr texture;
    if (backend) {
        texture = backend->createRenderTarget(name, width, height);
        if (!texture) return nullptr;
    } else {
        // No renderer (tests with a counting backend): a target with a size-only texture that
        // draws nothing, reads back transparent and saves a transparent picture.
        texture = std::make_shared<Texture>();
        texture->name = name;
        texture->pixelWidth = width;
        texture->pixelHeight = height;
        texture->flippedY = true;
    }
    // Made transparent: it shows nothing until something is drawn into it.
    texture->coverage = PictureCoverage();
    // Known and empty says that nothing has been drawn yet; unknown would say that the coverage
    // was not measured.
    texture->coverage.known = true;
    std::shared_ptr<RenderTexture> rt(new RenderTexture);
    rt->width_ = width;
    rt->height_ = height;
    rt->texture_ = texture;
    // Shares texture_, so what is drawn into the target later shows through this sprite with no
    // copying.
    rt->face_ = Sprite::create(rt->texture_);
    rt->setContentSize(rt->texture_->size());
    return rt;
}

RenderTexture::~RenderTexture() = default;

std::shared_ptr<Sprite> RenderTexture::sprite() const {
    return Sprite::create(texture_);
}

// The sprite that draws is not a child of this node, so opacity and colour are handed to it at
// each draw; without that, fading or tinting the target would not show. A RenderTexture built by
// the constructor instead of create has no face_ and draws nothing.
void RenderTexture::draw(RenderQueue& queue, const Affine& nodeToWorld) {
    if (!face_) return;
    face_->setOpacity(opacity());
    face_->setColor(color());
    face_->draw(queue, nodeToWorld);
}

void RenderTexture::begin() {
    begin(Director::instance().renderQueue());
}
void RenderTexture::beginWithClear(float r, float g, float b, float a) {
    beginWithClear(Director::instance().renderQueue(), r, g, b, a);
}
void RenderTexture::clear(float r, float g, float b, float a) {
    clear(Director::instance().renderQueue(), r, g, b, a);
}
// The pop is queued before the queue runs, so the framebuffer below is bound again by the time
// this returns.
void RenderTexture::end() {
    end(Director::instance().renderQueue());
    renderQueueNow();
}
Color4B RenderTexture::readPixel(int x, int y) {
    return readPixel(Director::instance().renderQueue(), x, y);
}
Image RenderTexture::readPixels() {
    return readPixels(Director::instance().renderQueue());
}
bool RenderTexture::saveToFile(const std::string& name) {
    return saveToFile(Director::instance().renderQueue(), name);
}

void RenderTexture::setVirtualViewport(Vec2 rtBegin, Rect fullRect, Rect fullViewport) {
    virtualViewport_ = true;
    rtBegin_ = rtBegin;
    fullRect_ = fullRect;
    fullViewport_ = fullViewport;
}

TargetCommand RenderTexture::targetCommand(bool clear, Color4F color) const {
    TargetCommand cmd;
    RenderTargetState& state = cmd.state;
    state.framebuffer = framebuffer();
    // An empty fullRect_ falls back to the plain viewport, which also avoids dividing by zero.
    // Example: a fullRect_ of 512 x 384 at (0, 0), a fullViewport_ of 1024 x 768 and an rtBegin_
    // of (100, 50) give a scale of 2 and a viewport at (-200, -100) sized 1024 x 768. The negative
    // origin shifts the large picture so that the point (100, 50) falls on the target's
    // bottom-left pixel.
    if (virtualViewport_ && fullRect_.size.width > 0.f && fullRect_.size.height > 0.f) {
        float rx = fullViewport_.size.width / fullRect_.size.width;
        float ry = fullViewport_.size.height / fullRect_.size.height;
        state.viewport[0] = int(std::lround((fullRect_.origin.x - rtBegin_.x) * rx));
        state.viewport[1] = int(std::lround((fullRect_.origin.y - rtBegin_.y) * ry));
        state.viewport[2] = int(std::lround(fullViewport_.size.width));
        state.viewport[3] = int(std::lround(fullViewport_.size.height));
    } else {
        state.viewport[2] = width_;
        state.viewport[3] = height_;
    }
    state.projection = Projection::ortho({0.f, 0.f, float(width_), float(height_)});
    cmd.keepProjection = keepMatrix_;
    cmd.clear = clear;
    cmd.clearColor = color;
    return cmd;
}

void RenderTexture::begin(RenderQueue& queue) {
    queue.pushTarget(targetCommand(false, {}), texture_);
}

void RenderTexture::beginWithClear(RenderQueue& queue, float r, float g, float b, float a) {
    queue.pushTarget(targetCommand(true, {r, g, b, a}), texture_);
}

void RenderTexture::clear(RenderQueue& queue, float r, float g, float b, float a) {
    // The push binds and clears, and the pop goes back to what was bound before, so a clear
    // between begin and end leaves their pairing intact.
    queue.pushTarget(targetCommand(true, {r, g, b, a}), texture_);
    queue.popTarget();
}

void RenderTexture::end(RenderQueue& queue) {
    queue.popTarget();
}

// Queues the read behind everything already in the queue, then executes the lot, so the pixels
// include drawing that was still waiting. The caller gets the result after execution and must
// check its done flag before using the bytes.
std::shared_ptr<PixelRead> RenderTexture::queueRead(RenderQueue& queue, PixelRect rect) {
    // Bound as a plain target (its own viewport), so that the pixels are the target's own.
    TargetCommand own;
    own.state.framebuffer = framebuffer();
    own.state.viewport[2] = width_;
    own.state.viewport[3] = height_;
    own.state.projection = Projection::ortho({0.f, 0.f, float(width_), float(height_)});
    queue.pushTarget(own, texture_);
    auto read = queue.readPixels(rect);
    queue.popTarget();
    readingBackend().execute(queue);
    return read;
}

Color4B RenderTexture::readPixel(RenderQueue& queue, int x, int y) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        // There is nothing to read, but the queue still runs, so its drawing happens whatever the
        // coordinates. In a target 64 wide, x = 63 is the last column read and x = 64 ends here.
        readingBackend().execute(queue);
        return {0, 0, 0, 0};
    }
    auto read = queueRead(queue, {x, y, 1, 1});
    if (!read->done || read->rgba.size() < 4) return {0, 0, 0, 0};
    return {read->rgba[0], read->rgba[1], read->rgba[2], read->rgba[3]};
}

Image RenderTexture::readPixels(RenderQueue& queue) {
    auto read = queueRead(queue, {0, 0, width_, height_});
    Image image(width_, height_);
    // The bytes are taken over only if the read finished and their count matches; otherwise the
    // caller still gets an image of the target's size.
    if (read->done && read->rgba.size() == image.rgba.size()) image.rgba = std::move(read->rgba);
    return image;
}

bool RenderTexture::isPlainFileName(const std::string& name) {
    // Two dots are refused anywhere in the name, so "a..b.png" fails while "shot.1.png" passes.
    if (name.empty() || name == "." || name.find("..") != std::string::npos) return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == '\0') return false;
    return true;
}

void RenderTexture::setWritablePathResolver(PathResolver resolver) {
    writableResolver() = std::move(resolver);
}

// Name and folder are checked before the read, so those refusals return without executing the
// queue. Use path and image only when this returns true.
bool RenderTexture::readForSaving(RenderQueue& queue, const std::string& name, std::string& path,
                                  Image& image) {
    if (!isPlainFileName(name)) {
        logf(LogLevel::Warn, "refusing to save a render target as \"%s\"", printable(name).c_str());
        return false;
    }
    // Calling an empty std::function throws, so it is tested first; having no resolver and getting
    // an empty path end in the same refusal.
    path = writableResolver() ? writableResolver()(name) : std::string();
    if (path.empty()) {
        logf(LogLevel::Warn, "no writable folder to save %s into", printable(name).c_str());
        return false;
    }
    image = readPixels(queue);
    if (image.empty()) return false;
    // PNG stores straight alpha, while the target holds premultiplied pixels: half-transparent red
    // kept as (128, 0, 0, 128) becomes (255, 0, 0, 128).
    unpremultiplyAlpha(image);
    return true;
}

bool RenderTexture::saveToFile(RenderQueue& queue, const std::string& name) {
    std::string path;
    Image image;
    if (!readForSaving(queue, name, path, image)) return false;
    std::string why;
    if (!savePngFile(path, image, 1, &why)) {
        logf(LogLevel::Warn, "cannot write %s (%s)", printable(path).c_str(), why.c_str());
        return false;
    }
    return true;
}

bool RenderTexture::saveToFile(RenderQueue& queue, const std::string& name,
                               std::function<void()> ifNotSaved) {
    std::string path;
    Image image;
    if (!readForSaving(queue, name, path, image)) {
        if (ifNotSaved) ifNotSaved();
        return false;
    }
    // The callback may run after this method has returned, so it holds its own copy of path and
    // takes over ifNotSaved. Returning true means that the picture was handed on, not that the
    // file is written.
    savePngFileAside(path, std::move(image), 1,
                     [path, ifNotSaved = std::move(ifNotSaved)](const std::string& why) {
                         logf(LogLevel::Warn, "cannot write %s (%s)", printable(path).c_str(),
                              why.c_str());
                         if (ifNotSaved) ifNotSaved();
                     });
    return true;
}

}  // namespace qe
