// Where a textured quad lands on a target when it shows its picture one texel per pixel.
//
// On a software rasteriser the cost of a frame is the pixels it fills, and sampling with
// bilinear filtering costs about twice what sampling the nearest texel does; copying pixels
// costs a tenth of either. A quad that is axis-aligned, one texel per pixel and has every edge on
// a pixel boundary samples each texel at its centre, where bilinear filtering gives the texel
// itself: such a quad may be sampled nearest, and, drawn with blending off in plain white, its
// pixels may be copied from the picture (see GLRenderBackend).
#pragma once

#include "engine/core/PictureCoverage.h"
#include "engine/core/RenderQueue.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace qe {

struct TexelPlacement {
    // Axis-aligned (the quad's bottom edge runs along x, u following x and v following y), every
    // edge within a thousandth of a whole pixel, some area: `pixels` is set.
    bool aligned = false;
    // Aligned, one texel per pixel, every texture coordinate within a thousandth of a whole
    // texel, inside the texture: the texel fields are set too.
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

// The texels of a width x height picture the quad samples, bilinear filtering's reach included
// (rows from the top, as v runs); empty when it samples none.
PixelBox sampledTexels(const Quad& q, int width, int height);

// Which texels of a picture are wholly opaque: each row's runs of them.
class OpaqueTexels {
  public:
    OpaqueTexels() = default;
    // From RGBA8 rows top to bottom.
    OpaqueTexels(const uint8_t* rgba, int width, int height);
    // Every texel of `box` (not empty, within the picture) is opaque.
    bool allOpaque(const PixelBox& box) const;

  private:
    int width_ = 0, height_ = 0;
    std::vector<size_t> rowStart_;           // each row's first run in runs_, then the end
    std::vector<std::pair<int, int>> runs_;  // [x0, x1), in order along the row
};

}  // namespace qe
