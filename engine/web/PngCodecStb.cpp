// PNG decoding and encoding with stb (the web build, where libpng is not available).
#include <cstring>

#include "engine/render/Image.h"
#include "stb_image.h"
#include "stb_image_write.h"

namespace qe {

bool decodePng(const uint8_t* data, size_t size, Image& out, std::string* error, int maxSide) {
    // Cleared first and filled only at the very end, so a failed decode leaves an empty image.
    out = Image();
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (!data || size < 8 || std::memcmp(data, kSignature, 8) != 0) {
        if (error) *error = "not a PNG file";
        return false;
    }
    // stb takes the length as an int, so the cast below must not overflow.
    if (size > size_t(0x7fffffff)) {
        if (error) *error = "file too large";
        return false;
    }
    int w = 0, h = 0, channels = 0;
    // Reads only the header, so an oversized picture is refused before its pixels are decoded.
    if (!stbi_info_from_memory(data, int(size), &w, &h, &channels)) {
        if (error) *error = stbi_failure_reason() ? stbi_failure_reason() : "unreadable PNG";
        return false;
    }
    if (w <= 0 || h <= 0 || w > maxSide || h > maxSide) {
        if (error) *error = "picture size out of range";
        return false;
    }
    // The last argument asks for RGBA whatever the file holds; `channels` still receives the
    // file's own count.
    unsigned char* pixels = stbi_load_from_memory(data, int(size), &w, &h, &channels, 4);
    if (!pixels) {
        if (error) *error = stbi_failure_reason() ? stbi_failure_reason() : "unreadable PNG";
        return false;
    }
    Image result(w, h);
    // The length comes from the Image, so its buffer must match stb's w * h * 4 bytes: 24 for a 2
    // x 3 picture.
    std::memcpy(result.rgba.data(), pixels, result.rgba.size());
    stbi_image_free(pixels);
    out = std::move(result);
    return true;
}

namespace {
// stb's output callback; `context` is the vector that encodePng passes as `out`.
void appendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}
}  // namespace

bool encodePng(const Image& image, std::vector<uint8_t>& out, int compressionLevel) {
    out.clear();
    if (image.empty() || image.rgba.size() != size_t(image.width) * size_t(image.height) * 4)
        return false;
    // stb's own deflate: its lowest setting is already fast enough for a saved picture.
    stbi_write_png_compression_level = compressionLevel < 5 ? 5 : compressionLevel;
    // Only a first guess to save reallocations; the vector still grows if the file is larger.
    out.reserve(image.rgba.size() / 2);
    if (!stbi_write_png_to_func(appendBytes, &out, image.width, image.height, 4, image.rgba.data(),
                                image.width * 4)) {
        out.clear();
        return false;
    }
    return true;
}

}  // namespace qe
