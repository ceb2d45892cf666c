// PNG decoding and encoding with libpng (the desktop build; the web build has its own codec).
#include <png.h>

#include <cstring>

#include "engine/render/Image.h"

namespace qe {

bool decodePng(const uint8_t* data, size_t size, Image& out, std::string* error, int maxSide) {
    out = Image();
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0) {
        if (error) *error = "not a PNG file";
        return false;
    }
    if (!png_image_begin_read_from_memory(&image, data, size)) {
        if (error) *error = image.message;
        png_image_free(&image);
        return false;
    }
    if (image.width == 0 || image.height == 0 || image.width > png_uint_32(maxSide) ||
        image.height > png_uint_32(maxSide)) {
        if (error) *error = "picture size out of range";
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    Image result(int(image.width), int(image.height));
    if (!png_image_finish_read(&image, nullptr, result.rgba.data(), 0, nullptr)) {
        if (error) *error = image.message;
        png_image_free(&image);
        return false;
    }
    png_image_free(&image);
    out = std::move(result);
    return true;
}

namespace {

void pngWriteToVector(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void pngFlushNothing(png_structp) {}

}  // namespace

bool encodePng(const Image& image, std::vector<uint8_t>& out, int compressionLevel) {
    out.clear();
    if (image.empty() || image.rgba.size() != size_t(image.width) * size_t(image.height) * 4)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    std::vector<png_bytep> rows(size_t(image.height));
    for (int y = 0; y < image.height; ++y)
        rows[size_t(y)] = const_cast<png_bytep>(&image.rgba[size_t(y) * size_t(image.width) * 4]);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        out.clear();
        return false;
    }
    out.reserve(image.rgba.size() / 2);
    png_set_write_fn(png, &out, pngWriteToVector, pngFlushNothing);
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, compressionLevel);
    // The "sub" filter alone keeps encoding fast and still shrinks flat cartoon colours well.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace qe
