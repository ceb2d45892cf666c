/*
 * Packs the alpha bytes of a picture into one bit per pixel in a single pass, and drops the bits
 * again when no pixel has alpha 0.
 */
#include "engine/core/AlphaMask.h"

namespace qe {

std::shared_ptr<const AlphaMask> AlphaMask::fromRgba(const uint8_t* rgba, int width, int height) {
    if (!rgba || width <= 0 || height <= 0) return nullptr;
    auto mask = std::make_shared<AlphaMask>();
    mask->width_ = width;
    mask->height_ = height;
    const size_t n = size_t(width) * size_t(height);
    // Rounded up to whole words: 65 pixels take two.
    std::vector<uint64_t> bits((n + 63) / 64, 0);
    bool all = true, opaque = true;
    for (size_t i = 0; i < n; ++i) {
        uint8_t a = rgba[i * 4 + 3];
        if (a) {
            bits[i >> 6] |= uint64_t(1) << (i & 63);
        } else {
            all = false;
        }
        opaque = opaque && a == 255;
    }
    mask->opaque_ = opaque;
    // Alpha 1 throughout drops the bits too, yet is not opaque.
    if (!all) mask->bits_ = std::move(bits);
    return mask;
}

}  // namespace qe
