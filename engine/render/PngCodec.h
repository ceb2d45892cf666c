// The desktop's two PNG decoders, for the tests that hold one to the other. decodePng
// (engine/render/Image.h) tries the quick one first and hands anything it does not take, and
// every fault, to libpng, so a broken file gets libpng's answer and reason.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/render/Image.h"

namespace qe {

// 8-bit RGB and RGBA pictures, not interlaced, with no chunk that would change their colours
// (gamma, colour space, transparency key, palette): the chunks checked, IDAT inflated whole with
// libdeflate, the rows unfiltered in place. False, with `out` empty, for anything else.
bool decodePngQuick(const uint8_t* data, size_t size, Image& out, int maxSide);
// libpng's simplified reader, any PNG into straight RGBA8.
bool decodePngLibpng(const uint8_t* data, size_t size, Image& out, std::string* error, int maxSide);

}  // namespace qe
