// Arbitrary bytes as a picture file: decoding must not crash or leak, and a picture it accepts
// must be whole (its pixel buffer matches its size) and encode and decode back to the same pixels.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/render/Image.h"

namespace {

// Mutated chunks almost never keep a right CRC, and the decoder stops at the first wrong one;
// a copy with every chunk's CRC made right lets the mutations reach the chunk parsers.
std::vector<uint8_t> withRightCrcs(const uint8_t* data, size_t size) {
    std::vector<uint8_t> out(data, data + size);
    size_t pos = 8;
    while (pos + 12 <= out.size()) {
        uint32_t length = uint32_t(out[pos]) << 24 | uint32_t(out[pos + 1]) << 16 |
                          uint32_t(out[pos + 2]) << 8 | out[pos + 3];
        if (length > out.size() - pos - 12) break;
        uLong crc = crc32(0L, out.data() + pos + 4, uInt(length + 4));
        size_t at = pos + 8 + length;
        out[at] = uint8_t(crc >> 24);
        out[at + 1] = uint8_t(crc >> 16);
        out[at + 2] = uint8_t(crc >> 8);
        out[at + 3] = uint8_t(crc);
        pos = at + 4;
    }
    return out;
}

int check(const uint8_t* data, size_t size) {
    qe::Image image;
    std::string error;
    // A smaller side limit than the game's keeps each run fast; the checks are the same.
    if (!qe::decodePng(data, size, image, &error, 1024)) {
        if (error.empty() || !image.empty()) std::abort();
        return 0;
    }
    if (image.empty() || image.width > 1024 || image.height > 1024) std::abort();
    if (image.rgba.size() != size_t(image.width) * size_t(image.height) * 4) std::abort();
    std::vector<uint8_t> encoded;
    if (!qe::encodePng(image, encoded)) std::abort();
    qe::Image again;
    if (!qe::decodePng(encoded.data(), encoded.size(), again, &error, 1024)) std::abort();
    if (again.width != image.width || again.height != image.height || again.rgba != image.rgba)
        std::abort();
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    check(data, size);
    std::vector<uint8_t> repaired = withRightCrcs(data, size);
    return check(repaired.data(), repaired.size());
}
