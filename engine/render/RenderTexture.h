// An offscreen RGBA8 render target with a texture that sprites can show.
//
// begin/end are commands in a render queue: nodes visited between begin(queue) and end(queue)
// draw into the target when the queue is executed. Without keep-matrix the target shows the
// design-space rectangle (0, 0, width, height) (one design unit per pixel); with keep-matrix it
// keeps the projection in effect where begin runs (the screen's: the whole design space), so
// what is drawn lands where it would on the screen, seen through the target's viewport. A
// virtual viewport moves that viewport: the target then acts as the window of a larger
// framebuffer `fullViewport` (pixels) showing `fullRect` (design units), with the target's
// bottom-left pixel at `rtBegin`.
//
// The texture's coverage is what the render queue saw drawn into it since its last clear, so
// that showing a target draws only that part of it, as a picture's sprite does.
//
// The texture holds premultiplied pixels stored bottom row first (flippedY = true). The
// renderer makes it and its framebuffer, and deletes both with the texture (which every queued
// command that uses the target holds until it has run).
//
// As a node it shows its texture (content size = its size in pixels, anchor at the centre),
// like a sprite; sprite() gives a separate sprite of the same texture. The overloads without a
// queue use the Director's render queue and renderer:
//
//   canvas->begin();  brush->visit();  canvas->end();  renderQueueNow();
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Node.h"
#include "engine/core/RenderQueue.h"
#include "engine/core/Sprite.h"
#include "engine/core/Texture.h"
#include "engine/render/Image.h"

namespace qe {

class RenderTexture : public Node {
  public:
    // Null (with a warning) when the size is not positive, too large for the GPU, or the
    // framebuffer cannot be made. Without a renderer (no GLRenderBackend initialised: tests on a
    // counting backend) it gives a target that draws nothing, reads back transparent pixels and
    // saves a transparent picture of its size, so game code runs the same way.
    static std::shared_ptr<RenderTexture> create(int width, int height);
    ~RenderTexture() override;

    const TexturePtr& texture() const { return texture_; }
    int pixelWidth() const { return width_; }
    int pixelHeight() const { return height_; }
    // 0 without a GPU, or after the renderer shut down.
    uint32_t framebuffer() const { return texture_ ? texture_->glFramebuffer : 0; }

    void setKeepMatrix(bool keep) { keepMatrix_ = keep; }
    bool keepMatrix() const { return keepMatrix_; }
    void setVirtualViewport(Vec2 rtBegin, Rect fullRect, Rect fullViewport);
    void clearVirtualViewport() { virtualViewport_ = false; }

    // Commands: bind the target (optionally clearing all of it, whatever the colour mask),
    // clear while bound, and return to the framebuffer below.
    void begin(RenderQueue& queue);
    void beginWithClear(RenderQueue& queue, float r, float g, float b, float a);
    void clear(RenderQueue& queue, float r, float g, float b, float a);
    void end(RenderQueue& queue);
    // The same into the Director's render queue. end() then executes that queue at once, so
    // what was drawn into the target (and any read queued before end) is done when it returns;
    // the Director starts every frame with an empty queue, so nothing may wait there.
    void begin();
    void beginWithClear(float r, float g, float b, float a);
    void clear(float r, float g, float b, float a);
    void end();

    // Executes `queue` now (on GLRenderBackend::active(), else the Director's backend) after
    // queuing a read of one pixel of this target at that place; (x, y) from the target's
    // bottom-left. {0,0,0,0} with no GPU or outside the target.
    Color4B readPixel(RenderQueue& queue, int x, int y);
    // The same for the whole target: premultiplied RGBA, rows top to bottom.
    Image readPixels(RenderQueue& queue);
    Color4B readPixel(int x, int y);  // the Director's queue
    Image readPixels();

    // Executes `queue`, then writes the target as a PNG with straight alpha. `name` is a plain
    // file name inside the writable folder (given by the resolver below); names with "/", "\",
    // "..", or a NUL are refused with a warning.
    bool saveToFile(RenderQueue& queue, const std::string& name);
    bool saveToFile(const std::string& name);  // the Director's queue
    // The same, saved aside when pictures are (savePngFileAside, engine/render/Image.h): it
    // then returns true once the pixels are read back, and `ifNotSaved` runs, after the
    // warning, when the file is waited for and its write failed; it runs too whenever this
    // returns false.
    bool saveToFile(RenderQueue& queue, const std::string& name, std::function<void()> ifNotSaved);
    // Maps a file name to its full path in the writable folder ("" = no folder). Without one,
    // saveToFile refuses every name.
    using PathResolver = std::function<std::string(const std::string&)>;
    static void setWritablePathResolver(PathResolver resolver);
    static bool isPlainFileName(const std::string& name);

    // A new sprite showing this target's texture upright.
    std::shared_ptr<Sprite> sprite() const;

    using Node::visit;
    void draw(RenderQueue& queue, const Affine& nodeToWorld) override;

    RenderTexture();

  private:
    TargetCommand targetCommand(bool clear, Color4F color) const;
    std::shared_ptr<PixelRead> queueRead(RenderQueue& queue, PixelRect rect);
    // What saving checks and reads back: the path and the picture, straight alpha.
    bool readForSaving(RenderQueue& queue, const std::string& name, std::string& path,
                       Image& image);

    int width_ = 0;
    int height_ = 0;
    TexturePtr texture_;  // owns the framebuffer too
    bool keepMatrix_ = false;
    bool virtualViewport_ = false;
    Vec2 rtBegin_;
    Rect fullRect_;
    Rect fullViewport_;
    std::shared_ptr<Sprite> face_;  // draws the texture when this node is visited
};

using RenderTexturePtr = std::shared_ptr<RenderTexture>;

// Executes the Director's render queue now on the Director's renderer, so that what was queued
// (a render target's begin, visits, a read command, end) happens before this returns.
void renderQueueNow();

}  // namespace qe
