/*
 * Works out what a queued frame costs from the render queue alone, without drawing: how many
 * screens of pixels its quads cover, and how many draw calls remain once neighbouring commands are
 * merged. FillRecord keeps the highest figures over many frames, with the fill of fading frames
 * apart from the rest.
 */
#include "engine/core/FillMeter.h"

#include <algorithm>
#include <cmath>

namespace qe {

namespace {

struct P {
    double x, y;
};

// Keeps the part of the polygon on the inner side of one edge (Sutherland-Hodgman).
template <class Inside, class Cross>
int clipEdge(const P* in, int n, P* out, Inside inside, Cross cross) {
    // Keeps each inner corner and adds a crossing point where an edge changes sides. A convex
    // shape gains at most one corner per clip, so four clips turn 4 corners into at most 8, within
    // the 16 the buffers hold. `in` and `out` must be different arrays.
    int m = 0;
    for (int i = 0; i < n; ++i) {
        const P& a = in[i];
        const P& b = in[(i + 1) % n];
        bool ia = inside(a), ib = inside(b);
        if (ia) out[m++] = a;
        if (ia != ib) out[m++] = cross(a, b);
    }
    return m;
}

}  // namespace

double clippedQuadArea(const Quad& q, Size screen) {
    // Corners in drawing order round the quad: bl, br, tr, tl.
    P poly[16] = {{q.bl.x, q.bl.y}, {q.br.x, q.br.y}, {q.tr.x, q.tr.y}, {q.tl.x, q.tl.y}};
    P tmp[16];
    int n = 4;
    const double w = screen.width, h = screen.height;
    auto atX = [](const P& a, const P& b, double x) {
        // Called only for an edge whose ends lie on different sides of x, so the divisor is not
        // zero.
        double t = (x - a.x) / (b.x - a.x);
        return P{x, a.y + (b.y - a.y) * t};
    };
    auto atY = [](const P& a, const P& b, double y) {
        double t = (y - a.y) / (b.y - a.y);
        return P{a.x + (b.x - a.x) * t, y};
    };
    n = clipEdge(
        poly, n, tmp, [](const P& p) { return p.x >= 0; },
        [&](const P& a, const P& b) { return atX(a, b, 0); });
    n = clipEdge(
        tmp, n, poly, [w](const P& p) { return p.x <= w; },
        [&](const P& a, const P& b) { return atX(a, b, w); });
    n = clipEdge(
        poly, n, tmp, [](const P& p) { return p.y >= 0; },
        [&](const P& a, const P& b) { return atY(a, b, 0); });
    // The clips swap the two buffers in turn; the fourth ends in poly, which the sum below reads.
    n = clipEdge(
        tmp, n, poly, [h](const P& p) { return p.y <= h; },
        [&](const P& a, const P& b) { return atY(a, b, h); });
    double twice = 0;
    for (int i = 0; i < n; ++i) {
        const P& a = poly[i];
        const P& b = poly[(i + 1) % n];
        // Shoelace sum: a 10 by 5 rectangle gives 100, halved to 50. A mirrored quad gives a
        // negative sum, hence the fabs, and a quad wholly off screen has no corners left and gives
        // 0.
        twice += a.x * b.y - b.x * a.y;
    }
    return std::fabs(twice) / 2;
}

double screensFilled(const RenderQueue& queue, size_t firstCommand, Size screen) {
    const double area = double(screen.width) * double(screen.height);
    // Written as a negation so that a NaN area also returns 0.
    if (!(area > 0)) return 0;
    const auto& commands = queue.commands();
    const auto& quads = queue.quads();
    double filled = 0;
    for (size_t c = firstCommand; c < commands.size(); ++c) {
        if (commands[c].kind != RenderCommand::Kind::Quads) continue;
        const QuadCommand& cmd = commands[c].quads;
        for (size_t i = cmd.firstQuad; i < cmd.firstQuad + cmd.quadCount && i < quads.size(); ++i)
            filled += clippedQuadArea(quads[i], screen);
    }
    // Overlaps count each time: two quads that each cover the screen give 2.
    return filled / area;
}

void FillRecord::add(size_t drawCalls, double fill, bool fading) {
    ++frames;
    drawCallsMax = std::max(drawCallsMax, drawCalls);
    if (fading) {
        fillFadeMax = std::max(fillFadeMax, fill);
    } else {
        fillMax = std::max(fillMax, fill);
    }
}

size_t drawCallsOf(const RenderQueue& queue) {
    size_t calls = 0;
    const QuadCommand* run = nullptr;
    size_t runEnd = 0;
    size_t runQuads = 0;
    auto endRun = [&] {
        // Rounds up: one quad more than kMaxQuadsPerDraw takes two calls. A run that needs a
        // texture but has none counts as no call.
        if (run && runQuads > 0 && (run->shader == ShaderKind::Solid || run->texture))
            calls += (runQuads + kMaxQuadsPerDraw - 1) / kMaxQuadsPerDraw;
        run = nullptr;
        runQuads = 0;
    };
    for (const RenderCommand& c : queue.commands()) {
        if (c.kind != RenderCommand::Kind::Quads) {
            endRun();
            continue;
        }
        const QuadCommand& q = c.quads;
        // Skipped without ending the run, so the commands on either side can still merge.
        if (q.quadCount == 0 || q.firstQuad + q.quadCount > queue.quads().size()) continue;
        // Equal state is not enough, the quads must also follow on: a run ending at quad 4 takes
        // in a command that starts at 4, but not one that starts at 6.
        if (run && run->texture == q.texture && run->shader == q.shader && run->blend == q.blend &&
            run->map == q.map && runEnd == q.firstQuad) {
            runQuads += q.quadCount;
            runEnd += q.quadCount;
            continue;
        }
        endRun();
        run = &q;
        runQuads = q.quadCount;
        runEnd = q.firstQuad + q.quadCount;
    }
    // The last run has no command after it to close it.
    endRun();
    return calls;
}

}  // namespace qe
