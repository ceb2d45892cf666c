// Clipping to a rectangle with the GL scissor test, as a pair of custom commands in the render
// queue. Rectangles are given in design space; when the push command runs, the rectangle is
// turned into pixels of whatever framebuffer is bound then (the screen or a render target), and
// intersected with the enclosing clip so nested clips work. Without a GL renderer (tests on the
// recording backend) the commands only keep the stack.
#pragma once

#include <cstddef>

#include "engine/core/Geometry.h"
#include "engine/core/RenderQueue.h"

namespace qe {

struct RenderTargetState;

struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;  // from the framebuffer's bottom-left
    bool operator==(const PixelRect& o) const {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
};

// The pixels of `target` that `designRect` covers (rounded outwards to whole pixels, never
// negative in size).
PixelRect scissorPixels(const Rect& designRect, const RenderTargetState& target);

void addPushScissorCommand(RenderQueue& queue, const Rect& designRect);
void addPopScissorCommand(RenderQueue& queue);

// Clips pushed and not yet popped (tests; 0 between frames when pushes and pops pair up).
size_t scissorDepth();
// The clip in force now, in pixels (meaningful while scissorDepth() > 0 on a GL renderer).
PixelRect currentScissor();

}  // namespace qe
