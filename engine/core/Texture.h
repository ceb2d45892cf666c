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

struct Texture;

// Where a picture's pixels come from when they are decoded on first use (see TextureCache).
class PixelSource {
  public:
    virtual ~PixelSource() = default;
    // Decodes the picture and fills `texture` (GPU name, alpha mask; a placeholder when the
    // file turns out broken). Called once, on the GL thread.
    virtual void provide(Texture& texture) = 0;
};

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
    bool flippedY = false;      // render-target textures are stored upside down
    bool decodedAhead = false;  // its pixels came from a background decode, not one on the spot
    // Taken from the decoded pixels of pictures (not render targets); null when there is none.
    // Use mask(): a picture not decoded yet has none until it is.
    std::shared_ptr<const AlphaMask> alphaMask;
    // Measured from the same pixels: what the picture shows and where it is wholly opaque
    // (sprites trim to the first, the render queue hides what lies under the second).
    // Use pictureCoverage(): like the mask, it is measured when the picture is decoded.
    PictureCoverage coverage;
    // Set while a picture's pixels wait to be decoded: until then only its size is known (from
    // the file's header), glName is 0, alphaMask null and coverage unknown.
    std::shared_ptr<PixelSource> pixelSource;

    Size size() const { return {float(pixelWidth), float(pixelHeight)}; }
    bool decoded() const { return !pixelSource; }
    // Decodes and uploads the pixels now if that has not happened yet: the first draw (a quad
    // queued from it) or the first read of the mask does it. A Texture is always made mutable
    // (shared_ptr<Texture>); const holders may still ask for what it shows.
    void ensurePixels() const {
        if (!pixelSource) return;
        auto& self = const_cast<Texture&>(*this);
        std::shared_ptr<PixelSource> source = std::move(self.pixelSource);
        source->provide(self);
    }
    const AlphaMask* mask() const {
        ensurePixels();
        return alphaMask.get();
    }
    const PictureCoverage& pictureCoverage() const {
        ensurePixels();
        return coverage;
    }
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
    // Once at the end of every frame, on the GL thread: work spread over frames (uploading
    // pictures decoded in the background) happens here.
    virtual void afterFrame() {}
    // Some picture asked for is still being decoded or uploaded in the background.
    virtual bool picturesPending() const { return false; }
};

}  // namespace qe
