// Pixel-exact hit test: does a sprite (with its visible children) cover a point with a pixel
// that is not fully transparent?
//
// The sprite is drawn off-screen into a shared 1 x 1 render target, shifted so that the point
// lands on that one pixel, and the pixel is read back from the GPU by a command that runs in the
// render queue right after the sprite's own drawing. Bounding boxes are too coarse for round
// candies; this answers for the picture itself.
//
// Main thread only, synchronous: call it from a touch handler. The read-back flushes the
// renderer and waits for the GPU; the mask path below does not.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/Geometry.h"
#include "engine/core/Node.h"
#include "engine/core/Sprite.h"
#include "engine/render/RenderTexture.h"

namespace PerfectTouchTest {

// Queues the read of one pixel of whatever framebuffer is bound when the renderer reaches it.
class TouchDetectHelperNode : public qe::Node {
  public:
    TouchDetectHelperNode() = default;
    ~TouchDetectHelperNode() override;

    // Null when initialisation fails.
    static std::shared_ptr<TouchDetectHelperNode> create(qe::Vec2 pixelPoint);
    bool initWithPoint(qe::Vec2 pixelPoint);

    void reset();
    // Takes the pixel that the read queued by draw() brought back, once the queue has run.
    void readPixel();
    uint8_t getPixelValue(int channel) const;  // 0 red, 1 green, 2 blue, 3 alpha

    virtual bool getPixelRead() const { return pixelRead_; }
    virtual void setPixelRead(bool read) { pixelRead_ = read; }
    virtual qe::Vec2 getPixelPoint() const { return pixelPoint_; }
    virtual void setPixelPoint(qe::Vec2 point) { pixelPoint_ = point; }

    using Node::visit;
    // Draws nothing: queues a read of the pixel at the pixel point (truncated to whole pixels)
    // of the framebuffer bound at this node's place in the queue.
    void draw(qe::RenderQueue& queue, const qe::Affine& nodeToWorld) override;

  private:
    uint8_t pixel_[4] = {0, 0, 0, 0};
    std::shared_ptr<qe::PixelRead> read_;
    bool pixelRead_ = false;
    qe::Vec2 pixelPoint_;
};

// The design's two namespace-level statics, held by the current engine (engine/services) so
// that they go before the renderer and a fresh engine starts without them. Made on the first
// call and kept until releaseShared() or the engine's shutdown (the game calls releaseShared()
// before the renderer shuts down; a renderer that shuts down first takes the target's GL
// objects with it).
struct Shared {
    std::shared_ptr<qe::RenderTexture> _sharedRenderTexture;
    std::shared_ptr<TouchDetectHelperNode> _helperNode;
};
Shared& shared();
void releaseShared();

// `point` is in the sprite's own node coordinates (convert the touch first). True when a drawn
// pixel of the sprite or of one of its visible children lies there. Answered from the pictures'
// alpha masks, kept since they were decoded, with no GPU work; a tree holding anything but
// plain sprites and nodes, or a picture without a mask (a render target), falls back to the
// read-back below.
bool TouchTest(qe::Sprite* sprite, qe::Vec2 point);
// The same answer drawn and read back from the GPU, as described at the top. The sprite's
// anchor, position and rotation are the same afterwards. False without a GPU renderer.
bool TouchTestByReadBack(qe::Sprite* sprite, qe::Vec2 point);

}  // namespace PerfectTouchTest
