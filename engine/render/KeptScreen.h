// A window's picture kept from frame to frame, so that a frame redraws only the pixels it
// changes.
//
// Before each drawn frame the DamageTracker compares the frame's queue with the last one, and
// the renderer redraws the whole queue clipped to the changed rectangles over the kept picture.
// Where the picture is kept:
//  - in the window's back buffer, when the window can copy part of its back buffer to the
//    screen without swapping (GLX_MESA_copy_sub_buffer, as Mesa's X11 drivers have): only the
//    changed rectangles are copied, and the back buffer is never swapped away;
//  - else in an offscreen framebuffer the size of the window, copied whole to the window's
//    framebuffer (one opaque textured quad) before the window swaps.
// Under the changed rectangles, what the quads below the topmost changing one draw is composed
// once into a picture the size of the window and copied from there while they stay as they were
// (DamageTracker::setComposeBase; QUILLAMON_REDRAW_BASE=0 turns it off).
// A frame that changes nothing is not presented at all. Headless runs do not use it: they draw
// every frame they draw whole.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/core/Texture.h"
#include "engine/render/DamageTracker.h"
#include "engine/render/Image.h"

namespace qe {

class GLRenderBackend;
class RenderQueue;

class KeptScreen {
  public:
    // Copies a rectangle of the window's back buffer (pixels from its bottom-left) to the screen.
    using CopyToWindow = std::function<void(const PixelRect&)>;

    // Keeps the picture for `gl` (context current): in the window's back buffer with
    // `copyToWindow`, else in an offscreen framebuffer. False when that cannot be made: the
    // renderer then draws straight into the window, every frame whole.
    bool attach(GLRenderBackend& gl, int width, int height, CopyToWindow copyToWindow = nullptr);
    // The window's framebuffer changed size: a new kept picture, drawn whole next.
    void resize(int width, int height);
    bool active() const { return gl_ && kept_; }
    // The next frame is drawn whole and presented (the window was exposed, shown again, ...).
    void invalidate();

    // Hands the renderer the damage of the frame whose queue this is (Director::setBeforeRender).
    void beforeRender(const RenderQueue& frame);
    // The last drawn frame changed no pixel: there is nothing to present.
    bool unchanged() const { return active() && damage_.none(); }
    const Damage& lastDamage() const { return damage_; }
    // Measure the changed and filled pixels of each frame (Damage::changedPixels).
    void setMeasure(bool on) { tracker_.setMeasure(on); }

    // Brings the last frame to the window. True when the window must swap after it (the kept
    // picture was copied whole into its back buffer). With `readBack` the back buffer that is
    // shown is read into `presented`.
    bool present(bool readBack = false, Image* presented = nullptr);
    bool inBackBuffer() const { return active() && bool(copy_); }

  private:
    GLRenderBackend* gl_ = nullptr;
    bool kept_ = false;
    int width_ = 0, height_ = 0;
    CopyToWindow copy_;
    DamageTracker tracker_;
    Damage damage_;
    Texture picture_;  // the offscreen screen's texture, drawn by the copy
    TexturePtr base_;  // the composed base (DamageTracker::setComposeBase)
};

}  // namespace qe
