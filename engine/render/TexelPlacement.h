// Where a textured quad lands on a target when it shows its picture one texel per pixel.
//
// On a software rasteriser the cost of a frame is the pixels it fills, and sampling with
// bilinear filtering costs about twice what sampling the nearest texel does; copying pixels
// costs a tenth of either. A quad that is axis-aligned, one texel per pixel and has every edge on
// a pixel boundary samples each texel at its centre, where bilinear filtering gives the texel
// itself: such a quad may be sampled nearest, and, drawn with blending off in plain white, its
// pixels may be copied from the picture (see GLRenderBackend).
#pragma once

#include "engine/core/RenderQueue.h"

namespace qe {

struct TexelPlacement {
    // Axis-aligned (the quad's bottom edge runs along x), one texel per pixel, every edge and
    // texture coordinate within a thousandth of a whole pixel or texel, inside the texture.
    bool exact = false;
    PixelRect pixels;  // covered, in the target's framebuffer (from its bottom-left)
    // The texel column under pixel column pixels.x and the texel row under pixel row pixels.y.
    int texelX = 0, texelY = 0;
    bool mirroredX = false;  // texel columns run right to left on the target
    bool rowsDown = false;   // texel rows run downwards on the target (a picture drawn upright)

    // The texel column and row under pixel (x, y) of `pixels`.
    int texelColumn(int x) const {
        return mirroredX ? texelX - (x - pixels.x) : texelX + (x - pixels.x);
    }
    int texelRow(int y) const {
        return rowsDown ? texelY - (y - pixels.y) : texelY + (y - pixels.y);
    }
};

// Where `q` lands on `target` (its viewport and projection) for a texture of this size.
TexelPlacement texelPlacement(const Quad& q, int textureWidth, int textureHeight,
                              const RenderTargetState& target);

// Every corner plain white at full opacity: the texture's own colours, unchanged.
bool isPlainWhite(const Quad& q);

}  // namespace qe
