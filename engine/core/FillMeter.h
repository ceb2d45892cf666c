// How many screens of pixels a render queue fills: the area of its quads, each clipped to the
// screen, over the screen's area. Measured on the CPU from the queue's own quads, so it counts
// what is asked of the GPU whatever the backend does with it (1.0: every pixel once).
#pragma once

#include <cstddef>

#include "engine/core/Geometry.h"
#include "engine/core/RenderQueue.h"

namespace qe {

// The area of `quad` inside the rectangle (0, 0)-(screen), in square design units.
double clippedQuadArea(const Quad& quad, Size screen);

// Screens filled by the quads of the commands from `firstCommand` on (other commands count
// nothing). 0 for an empty screen.
double screensFilled(const RenderQueue& queue, size_t firstCommand, Size screen);

// Quads one draw call can take: 16-bit indices address 65536 vertices.
constexpr size_t kMaxQuadsPerDraw = 16384;

// The draw calls a renderer makes for the whole queue: consecutive quad commands with the same
// texture, shader, blend and colour map whose quads follow one another are one call, up to
// kMaxQuadsPerDraw quads; empty commands and textured ones without a texture draw nothing.
size_t drawCallsOf(const RenderQueue& queue);

// The largest figures of the frames of one stretch (a scene), steady and during fades apart.
struct FillRecord {
    unsigned long frames = 0;
    size_t drawCallsMax = 0;
    double fillMax = 0;
    double fillFadeMax = 0;

    void add(size_t drawCalls, double fill, bool fading);
};

}  // namespace qe
