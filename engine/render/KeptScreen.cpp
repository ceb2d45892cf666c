/*
 * Keeps a window's picture between frames so that only damaged parts are redrawn. attach() chooses
 * where the picture lives; then, for each frame, beforeRender() works out the damage and hands it
 * to the renderer, the queue is drawn, and present() brings the result to the window using the
 * same `damage_`. Without a kept picture, beforeRender() does nothing and present() only asks for
 * a swap.
 */
#include "engine/render/KeptScreen.h"

#include <cstdlib>

#include "engine/core/RenderQueue.h"
#include "engine/render/GLRenderBackend.h"

namespace qe {

bool KeptScreen::attach(GLRenderBackend& gl, int width, int height, CopyToWindow copyToWindow) {
    gl_ = &gl;
    width_ = width;
    height_ = height;
    copy_ = std::move(copyToWindow);
    if (copy_) {
        gl.setWindowSize(width, height);
        kept_ = true;
    } else {
        kept_ = gl.createOffscreenScreen(width, height);
        // Drawing falls back to the window itself, which still needs its size set.
        if (!kept_) gl.setWindowSize(width, height);
    }
    tracker_.invalidate();
    const char* base = std::getenv("QUILLAMON_REDRAW_BASE");
    // Only a value starting with '0' turns the base off; unset or empty leaves it on.
    tracker_.setComposeBase(kept_ && !(base && *base == '0'));
    base_.reset();
    damage_ = {};
    gl.takeChangedTextures();  // from now on the renderer notes them
    return kept_;
}

void KeptScreen::resize(int width, int height) {
    if (!gl_) return;
    gl_->setWindowSize(width, height);
    // `copy_` is passed by value, so attach() assigns the member from a separate copy.
    attach(*gl_, width, height, copy_);
}

void KeptScreen::invalidate() {
    tracker_.invalidate();
    damage_ = {};
}

void KeptScreen::beforeRender(const RenderQueue& frame) {
    if (!active()) return;
    damage_ = tracker_.update(frame, gl_->screenTarget(), gl_->takeChangedTextures());
    if (damage_.composeBase) {
        if (!base_ || base_->pixelWidth != width_ || base_->pixelHeight != height_)
            base_ = gl_->createRenderTarget("composed base", width_, height_);
        if (base_) {
            gl_->composeBase(*base_, tracker_.baseDraws());
        } else {
            // Without a target the base is forgotten and its share of the damage cleared, so the
            // renderer is not asked to copy from a null base.
            tracker_.dropBase();
            damage_.baseRects.clear();
            damage_.baseItems = 0;
        }
    }
    gl_->setFrameDamage(damage_, base_.get());
}

bool KeptScreen::present(bool readBack, Image* presented) {
    if (!active()) return true;
    if (copy_) {
        if (readBack && presented) *presented = gl_->readScreen();
        for (const PixelRect& r : damage_.rects) copy_(r);
        return false;
    }
    // Copied as it is, alpha included: a plain texture (no render target's clamp), blending off.
    picture_.glName = gl_->screenTexture();
    picture_.pixelWidth = width_;
    picture_.pixelHeight = height_;
    picture_.premultiplied = false;
    picture_.flippedY = false;
    RenderQueue queue;
    TargetCommand window;
    window.state.framebuffer = 0;
    window.state.viewport[2] = width_;
    window.state.viewport[3] = height_;
    // The projection spans the unit square, so the 0 to 1 quad fills the viewport at any size.
    window.state.projection = Projection::ortho({0.f, 0.f, 1.f, 1.f});
    queue.pushTarget(window, nullptr);
    const Color4B white{255, 255, 255, 255};
    Quad q;
    q.bl = {0.f, 0.f, white, 0.f, 0.f};
    q.br = {1.f, 0.f, white, 1.f, 0.f};
    q.tl = {0.f, 1.f, white, 0.f, 1.f};
    q.tr = {1.f, 1.f, white, 1.f, 1.f};
    queue.addQuad(&picture_, ShaderKind::Textured, {blend::One, blend::Zero}, q);
    std::shared_ptr<PixelRead> read;
    // Queued before popTarget so that it reads the window's framebuffer; the pixels exist only
    // after execute().
    if (readBack) read = queue.readPixels({0, 0, width_, height_});
    queue.popTarget();
    gl_->execute(queue);
    if (read && presented) {
        presented->width = read->rect.width;
        presented->height = read->rect.height;
        presented->rgba = std::move(read->rgba);
    }
    return true;
}

}  // namespace qe
