/*
 * Clips drawing through commands that act only when the render queue runs. A push computes its
 * pixels then, narrows them by the enclosing clip and stores the result on a shared stack; a pop
 * returns to the entry below. Each push needs a later pop, or its clip stays in force for what
 * follows.
 */
#include "engine/ui/Scissor.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/GLRenderBackend.h"

namespace qe {

namespace {

struct Entry {
    PixelRect rect;
    bool gl = false;  // applied on a GL renderer
};

// Commands run on the render thread, which is the main thread; one stack serves all queues.
std::vector<Entry>& stack() {
    static std::vector<Entry> s;
    return s;
}

PixelRect intersect(const PixelRect& a, const PixelRect& b) {
    int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    int x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    // Clips that do not meet get size 0, since glScissor rejects negative sizes: 0..10 with 20..30
    // gives x0 = 20, x1 = 10, width 0.
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

void apply(const Entry& e) {
    if (!e.gl) return;
    glEnable(GL_SCISSOR_TEST);
    glScissor(e.rect.x, e.rect.y, e.rect.width, e.rect.height);
}

}  // namespace

PixelRect scissorPixels(const Rect& r, const RenderTargetState& t) {
    const Projection& p = t.projection;
    auto px = [&](float x) {
        float ndc = x * p.sx + p.tx;
        // Maps -1..1 onto the viewport: 0 in one 768 wide starting at 0 is pixel 384.
        return float(t.viewport[0]) + (ndc + 1.f) * 0.5f * float(t.viewport[2]);
    };
    auto py = [&](float y) {
        float ndc = y * p.sy + p.ty;
        return float(t.viewport[1]) + (ndc + 1.f) * 0.5f * float(t.viewport[3]);
    };
    float ax = px(r.minX()), bx = px(r.maxX()), ay = py(r.minY()), by = py(r.maxY());
    // A hair of tolerance keeps exact pixel edges from growing by one through float noise.
    constexpr float eps = 1e-3f;
    // min and max allow for a projection that flips an axis. Edges 10.2 and 20.4 become 10 and 21,
    // while 100.0004 stays 100.
    int x0 = int(std::floor(std::min(ax, bx) + eps)), x1 = int(std::ceil(std::max(ax, bx) - eps));
    int y0 = int(std::floor(std::min(ay, by) + eps)), y1 = int(std::ceil(std::max(ay, by) - eps));
    // Without this, a zero-width rectangle at 10.5 would round outwards to one pixel.
    if (r.empty()) return {x0, y0, 0, 0};
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

void addPushScissorCommand(RenderQueue& queue, const Rect& designRect) {
    queue.addCustom([designRect] {
        GLRenderBackend* gl = GLRenderBackend::active();
        Entry e;
        if (gl && gl->initialised()) {
            e.gl = true;
            e.rect = scissorPixels(designRect, gl->currentTarget());
            // An entry made without GL holds an empty rectangle, and intersecting with it would
            // clip everything away.
            if (!stack().empty() && stack().back().gl)
                e.rect = intersect(e.rect, stack().back().rect);
        }
        stack().push_back(e);
        apply(e);
    });
}

void addPopScissorCommand(RenderQueue& queue) {
    queue.addCustom([] {
        if (stack().empty()) return;
        bool wasGl = stack().back().gl;
        stack().pop_back();
        if (!stack().empty()) {
            // The stored rectangle was already narrowed when pushed, so it is applied as it is.
            apply(stack().back());
        } else if (wasGl) {
            glDisable(GL_SCISSOR_TEST);
        }
    });
}

size_t scissorDepth() {
    return stack().size();
}

PixelRect currentScissor() {
    return stack().empty() ? PixelRect{} : stack().back().rect;
}

}  // namespace qe
