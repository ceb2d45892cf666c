// A picture the renderer can draw. The core knows only its size and an opaque GPU handle; the
// render module fills the handle when it uploads the pixels. Sprites get their content size
// from it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/AlphaMask.h"
#include "engine/core/Geometry.h"
#include "engine/core/PictureCoverage.h"

namespace qe {

// The render module's backend makes and deletes the GPU objects: a Texture it hands out deletes
// them when the last holder lets go, or loses them (glName 0) when the backend shuts down first.
struct Texture : std::enable_shared_from_this<Texture> {
    std::string name;    // file name it was loaded by, or a made-up name for targets
    int pixelWidth = 0;  // pixels
    int pixelHeight = 0;
    uint32_t glName = 0;         // GL texture object, 0 when not on a GPU (tests, size-only)
    uint32_t glFramebuffer = 0;  // a render target's framebuffer, 0 for pictures
    bool placeholder = false;    // true when the picture was missing or broken
    bool premultiplied = true;
    bool flippedY = false;  // render-target textures are stored upside down
    // Taken from the decoded pixels of pictures (not render targets); null when there is none.
    std::shared_ptr<const AlphaMask> alphaMask;
    // Measured from the same pixels: what the picture shows and where it is wholly opaque
    // (sprites trim to the first, the render queue hides what lies under the second).
    PictureCoverage coverage;

    Size size() const { return {float(pixelWidth), float(pixelHeight)}; }
};

using TexturePtr = std::shared_ptr<Texture>;

// Where sprites get their pictures from. The render module installs a GL texture cache; without
// one a size-only source serves (sizes read from PNG headers, or a default for missing files).
class TextureSource {
  public:
    virtual ~TextureSource() = default;
    // Never returns null: a missing or broken picture gives a placeholder texture.
    virtual TexturePtr load(const std::string& fileName) = 0;
    // Lets go of the pictures nobody but the source holds (a scene has left).
    virtual void releaseUnused() {}
};

}  // namespace qe
