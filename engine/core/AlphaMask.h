// Which pixels of a picture are not fully transparent, one bit each, taken when the picture is
// decoded. The pixel-exact touch test reads it instead of drawing and reading back from the
// GPU. A picture with no transparent pixel keeps no bits at all (every pixel is covered), and
// the same pass tells whether it is wholly opaque.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace qe {

class AlphaMask {
  public:
    AlphaMask() = default;
    // From straight or premultiplied RGBA8, rows top to bottom. Null for an empty picture.
    static std::shared_ptr<const AlphaMask> fromRgba(const uint8_t* rgba, int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    // (x, y) from the top-left; outside the picture is not covered.
    bool covered(int x, int y) const {
        if (x < 0 || y < 0 || x >= width_ || y >= height_) return false;
        if (bits_.empty()) return true;
        size_t i = size_t(y) * size_t(width_) + size_t(x);
        return (bits_[i >> 6] >> (i & 63)) & 1u;
    }
    // Every pixel has alpha 255.
    bool opaque() const { return opaque_; }
    size_t bytes() const { return bits_.size() * sizeof(uint64_t); }

  private:
    int width_ = 0;
    int height_ = 0;
    bool opaque_ = false;
    std::vector<uint64_t> bits_;  // empty when every pixel is covered
};

}  // namespace qe
