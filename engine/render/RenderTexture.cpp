#include "engine/render/RenderTexture.h"

#include <GLES2/gl2.h>

#include <cmath>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/render/GLRenderBackend.h"
#include "engine/render/TextureCache.h"

namespace qe {

namespace {

RenderTexture::PathResolver& writableResolver() {
    static RenderTexture::PathResolver resolver;
    return resolver;
}

int gTargetCounter = 0;

// Binds `fbo` for a read and gives back what was bound before.
GLint bindForRead(uint32_t fbo) {
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    if (GLuint(previous) != fbo) glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    return previous;
}

}  // namespace

Color4B readBoundPixel(int x, int y) {
    return GLRenderBackend::readPixel(x, y);
}

void renderQueueNow() {
    Director& d = Director::instance();
    d.renderBackend().execute(d.renderQueue());
}

RenderTexture::RenderTexture() {
    setAnchorPoint({0.5f, 0.5f});
}

std::shared_ptr<RenderTexture> RenderTexture::create(int width, int height) {
    const bool gpu = GLRenderBackend::active() != nullptr;
    GLint maxSize = 0;
    if (gpu) glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384 ||
        (maxSize > 0 && (width > maxSize || height > maxSize))) {
        logf(LogLevel::Warn, "render target of %d x %d pixels cannot be made", width, height);
        return nullptr;
    }
    if (!gpu) {
        // No renderer (tests with a counting backend): a target with a size-only texture that
        // draws nothing, reads back transparent and saves a transparent picture.
        std::shared_ptr<RenderTexture> rt(new RenderTexture);
        rt->width_ = width;
        rt->height_ = height;
        rt->texture_ = std::make_shared<Texture>();
        rt->texture_->name = "render-target-" + std::to_string(++gTargetCounter);
        rt->texture_->pixelWidth = width;
        rt->texture_->pixelHeight = height;
        rt->texture_->flippedY = true;
        rt->face_ = Sprite::create(rt->texture_);
        rt->setContentSize(rt->texture_->size());
        return rt;
    }
    GLint previousFbo = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFbo);
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, tex);
    // No mipmaps: an FBO texture with a mipmap min filter would be incomplete to sample.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete) {
        // A new target starts transparent, not with whatever the driver left in the memory.
        GLboolean mask[4];
        glGetBooleanv(GL_COLOR_WRITEMASK, mask);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(0.f, 0.f, 0.f, 0.f);
        glClear(GL_COLOR_BUFFER_BIT);
        glColorMask(mask[0], mask[1], mask[2], mask[3]);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previousFbo));
    if (!complete) {
        logf(LogLevel::Warn, "render target of %d x %d pixels is not complete", width, height);
        glDeleteFramebuffers(1, &fbo);
        glDeleteTextures(1, &tex);
        return nullptr;
    }
    std::shared_ptr<RenderTexture> rt(new RenderTexture);
    rt->width_ = width;
    rt->height_ = height;
    rt->framebuffer_ = fbo;
    rt->texture_ =
        makeGpuTexture("render-target-" + std::to_string(++gTargetCounter), width, height, tex);
    rt->texture_->flippedY = true;
    rt->face_ = Sprite::create(rt->texture_);
    rt->setContentSize(rt->texture_->size());
    return rt;
}

RenderTexture::~RenderTexture() {
    if (framebuffer_) {
        GLuint fbo = framebuffer_;
        glDeleteFramebuffers(1, &fbo);
    }
}

std::shared_ptr<Sprite> RenderTexture::sprite() const {
    return Sprite::create(texture_);
}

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

void RenderTexture::queueBegin(RenderQueue& queue, bool clear, Color4F color) {
    RenderTargetState state;
    state.framebuffer = framebuffer_;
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
    bool keep = keepMatrix_;
    Projection own = Projection::ortho({0.f, 0.f, float(width_), float(height_)});
    queue.addCustom([state, keep, own, clear, color]() mutable {
        // Only the GL renderer binds targets; a counting backend passes over them.
        GLRenderBackend* backend = GLRenderBackend::executing();
        if (!backend) return;
        state.projection = keep ? backend->currentTarget().projection : own;
        backend->pushTarget(state);
        if (clear) {
            GLboolean mask[4];
            glGetBooleanv(GL_COLOR_WRITEMASK, mask);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glClearColor(color.r, color.g, color.b, color.a);
            glClear(GL_COLOR_BUFFER_BIT);
            glColorMask(mask[0], mask[1], mask[2], mask[3]);
        }
    });
}

void RenderTexture::begin(RenderQueue& queue) {
    queueBegin(queue, false, {});
}

void RenderTexture::beginWithClear(RenderQueue& queue, float r, float g, float b, float a) {
    queueBegin(queue, true, {r, g, b, a});
}

void RenderTexture::clear(RenderQueue& queue, float r, float g, float b, float a) {
    uint32_t fbo = framebuffer_;
    queue.addCustom([fbo, r, g, b, a] {
        GLint previous = bindForRead(fbo);
        GLboolean mask[4];
        glGetBooleanv(GL_COLOR_WRITEMASK, mask);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(r, g, b, a);
        glClear(GL_COLOR_BUFFER_BIT);
        glColorMask(mask[0], mask[1], mask[2], mask[3]);
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    });
}

void RenderTexture::end(RenderQueue& queue) {
    queue.addCustom([] {
        if (GLRenderBackend* backend = GLRenderBackend::executing()) backend->popTarget();
    });
}

Color4B RenderTexture::readPixel(RenderQueue& queue, int x, int y) {
    Color4B result{0, 0, 0, 0};
    GLRenderBackend* backend = GLRenderBackend::active();
    if (!backend || !framebuffer_) {
        // No GPU (tests with a counting backend): the queue still runs, nothing is drawn.
        Director::instance().renderBackend().execute(queue);
        return result;
    }
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        backend->execute(queue);
        return result;
    }
    uint32_t fbo = framebuffer_;
    queue.addCustom([fbo, x, y, &result] {
        GLint previous = bindForRead(fbo);
        result = GLRenderBackend::readPixel(x, y);
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    });
    backend->execute(queue);
    return result;
}

Image RenderTexture::readPixels(RenderQueue& queue) {
    Image result;
    GLRenderBackend* backend = GLRenderBackend::active();
    if (!backend || !framebuffer_) {
        // No GPU: the queue still runs; the picture is transparent.
        Director::instance().renderBackend().execute(queue);
        return Image(width_, height_);
    }
    uint32_t fbo = framebuffer_;
    int w = width_, h = height_;
    queue.addCustom([fbo, w, h, &result] {
        GLint previous = bindForRead(fbo);
        result = GLRenderBackend::readPixels(0, 0, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    });
    backend->execute(queue);
    return result;
}

bool RenderTexture::isPlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name.find("..") != std::string::npos) return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == '\0') return false;
    return true;
}

void RenderTexture::setWritablePathResolver(PathResolver resolver) {
    writableResolver() = std::move(resolver);
}

bool RenderTexture::saveToFile(RenderQueue& queue, const std::string& name) {
    if (!isPlainFileName(name)) {
        logf(LogLevel::Warn, "refusing to save a render target as \"%s\"", printable(name).c_str());
        return false;
    }
    std::string path = writableResolver() ? writableResolver()(name) : std::string();
    if (path.empty()) {
        logf(LogLevel::Warn, "no writable folder to save %s into", printable(name).c_str());
        return false;
    }
    Image image = readPixels(queue);
    if (image.empty()) return false;
    unpremultiplyAlpha(image);
    std::string why;
    if (!savePngFile(path, image, 1, &why)) {
        logf(LogLevel::Warn, "cannot write %s (%s)", printable(path).c_str(), why.c_str());
        return false;
    }
    return true;
}

}  // namespace qe
