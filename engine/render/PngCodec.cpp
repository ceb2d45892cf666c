// PNG decoding and encoding with libpng, the common pictures decoded by our own reader on
// libdeflate (the desktop build; the web build has its own codec).
#include "engine/render/PngCodec.h"

#include <libdeflate.h>
#include <png.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

namespace qe {

namespace {

uint32_t bigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

bool isChunk(const uint8_t* type, const char* name) {
    return std::memcmp(type, name, 4) == 0;
}

// Chunks that do not change what an 8-bit RGB or RGBA picture decodes to.
bool ignorable(const uint8_t* type) {
    for (const char* name : {"bKGD", "pHYs", "tIME", "tEXt", "zTXt", "iTXt"})
        if (isChunk(type, name)) return true;
    return false;
}

// Four bytes added each to each, without carries between them.
inline uint32_t addBytes(uint32_t a, uint32_t b) {
    return ((a & 0x7f7f7f7fu) + (b & 0x7f7f7f7fu)) ^ ((a ^ b) & 0x80808080u);
}

// Undoes one row's filter in place; `prior` is the row above, unfiltered, or null for the first.
void unfilterRow(uint8_t filter, uint8_t* row, const uint8_t* prior, size_t length, size_t bpp) {
    switch (filter) {
        case 1:  // sub
            if (bpp == 4) {
                uint32_t left = 0;
                for (size_t i = 0; i < length; i += 4) {
                    uint32_t v;
                    std::memcpy(&v, row + i, 4);
                    left = addBytes(v, left);
                    std::memcpy(row + i, &left, 4);
                }
            } else {
                for (size_t i = bpp; i < length; ++i) row[i] = uint8_t(row[i] + row[i - bpp]);
            }
            break;
        case 2:  // up
            if (prior)
                for (size_t i = 0; i < length; ++i) row[i] = uint8_t(row[i] + prior[i]);
            break;
        case 3:  // average
            if (!prior) {
                for (size_t i = bpp; i < length; ++i)
                    row[i] = uint8_t(row[i] + (row[i - bpp] >> 1));
                break;
            }
            for (size_t i = 0; i < bpp; ++i) row[i] = uint8_t(row[i] + (prior[i] >> 1));
            for (size_t i = bpp; i < length; ++i)
                row[i] = uint8_t(row[i] + ((unsigned(row[i - bpp]) + prior[i]) >> 1));
            break;
        case 4:  // Paeth: with no row above it is the left neighbour
            if (!prior) {
                for (size_t i = bpp; i < length; ++i) row[i] = uint8_t(row[i] + row[i - bpp]);
                break;
            }
            for (size_t i = 0; i < bpp; ++i) row[i] = uint8_t(row[i] + prior[i]);
            for (size_t i = bpp; i < length; ++i) {
                const int a = row[i - bpp], b = prior[i], c = prior[i - bpp];
                int pa = b - c, pb = a - c, pc = pa + pb;  // p - a, p - b, p - c with p = a + b - c
                pa = pa < 0 ? -pa : pa;
                pb = pb < 0 ? -pb : pb;
                pc = pc < 0 ? -pc : pc;
                row[i] = uint8_t(row[i] + ((pa <= pb && pa <= pc) ? a : pb <= pc ? b : c));
            }
            break;
        default:
            break;
    }
}

// Inflaters made once and lent out, one per decode under way (the decoding workers read
// pictures side by side). Not one a thread: a thread_local with a destructor registers it
// with the dynamic loader's lock on its thread's first decode, and that waited for the driver
// that a headless run loads on another thread meanwhile (tens of milliseconds).
class InflaterLoan {
  public:
    InflaterLoan() {
        {
            std::lock_guard<std::mutex> lock(pool().mutex);
            if (!pool().idle.empty()) {
                inflater_ = pool().idle.back();
                pool().idle.pop_back();
            }
        }
        if (!inflater_) inflater_ = libdeflate_alloc_decompressor();
    }
    ~InflaterLoan() {
        if (!inflater_) return;
        std::lock_guard<std::mutex> lock(pool().mutex);
        pool().idle.push_back(inflater_);
    }
    InflaterLoan(const InflaterLoan&) = delete;
    InflaterLoan& operator=(const InflaterLoan&) = delete;
    libdeflate_decompressor* get() const { return inflater_; }

  private:
    struct Pool {
        std::mutex mutex;
        std::vector<libdeflate_decompressor*> idle;
    };
    // Never destroyed: a decode may still run while the program exits.
    static Pool& pool() {
        static Pool* pool = new Pool;
        return *pool;
    }
    libdeflate_decompressor* inflater_ = nullptr;
};

}  // namespace

bool decodePngQuick(const uint8_t* data, size_t size, Image& out, int maxSide) {
    out = Image();
    static const uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    if (!data || size < 8 || std::memcmp(data, kSignature, 8) != 0) return false;
    uint32_t width = 0, height = 0;
    int colourType = -1;
    // The image data, in place when it is one chunk (it nearly always is), else gathered.
    const uint8_t* compressed = nullptr;
    size_t compressedSize = 0;
    std::vector<uint8_t> gathered;
    int idatChunks = 0;
    bool idatEnded = false, ended = false;
    for (size_t pos = 8; pos + 12 <= size;) {
        const uint32_t length = bigEndian32(data + pos);
        if (length > 0x7fffffffu || length > size - pos - 12) return false;
        const uint8_t* type = data + pos + 4;
        const uint8_t* body = type + 4;
        if (libdeflate_crc32(0, type, size_t(length) + 4) != bigEndian32(body + length))
            return false;
        const bool first = pos == 8;
        pos += size_t(length) + 12;
        if (first != isChunk(type, "IHDR")) return false;
        if (isChunk(type, "IHDR")) {
            // 8 bits, RGB or RGBA, deflate, adaptive filters, not interlaced.
            if (length != 13 || body[8] != 8 || (body[9] != 2 && body[9] != 6) || body[10] ||
                body[11] || body[12])
                return false;
            width = bigEndian32(body);
            height = bigEndian32(body + 4);
            colourType = body[9];
        } else if (isChunk(type, "IDAT")) {
            if (idatEnded) return false;
            if (idatChunks++ == 0) {
                compressed = body;
                compressedSize = length;
            } else {
                if (idatChunks == 2) gathered.assign(compressed, compressed + compressedSize);
                gathered.insert(gathered.end(), body, body + length);
            }
        } else if (isChunk(type, "IEND")) {
            ended = length == 0;
            break;
        } else if (ignorable(type)) {
            idatEnded = idatChunks > 0;
        } else {
            return false;
        }
    }
    if (!ended || idatChunks == 0 || width == 0 || height == 0 || maxSide <= 0 ||
        width > uint32_t(maxSide) || height > uint32_t(maxSide))
        return false;
    if (idatChunks > 1) {
        compressed = gathered.data();
        compressedSize = gathered.size();
    }
    const size_t w = width, h = height, bpp = colourType == 6 ? 4 : 3;
    const size_t stride = w * bpp, rawSize = h * (stride + 1), outSize = w * h * 4;
    // Deflate makes at most 1032 bytes of one: a header claiming more than the data can hold
    // is not worth the memory (libpng says what is wrong with it).
    if (rawSize / 1032 > compressedSize + 1) return false;
    // One buffer for the inflated rows and the pixels: RGBA rows are unfiltered and moved down
    // over the filter bytes in place; RGB rows are inflated into the end of the buffer and each
    // is widened to RGBA below the rows still to read.
    std::vector<uint8_t> pixels(std::max(rawSize, outSize));
    uint8_t* raw = pixels.data() + (bpp == 4 ? 0 : outSize - rawSize);
    {
        InflaterLoan inflater;
        if (!inflater.get() ||
            libdeflate_zlib_decompress(inflater.get(), compressed, compressedSize, raw, rawSize,
                                       nullptr) != LIBDEFLATE_SUCCESS)
            return false;
    }
    std::vector<uint8_t> rows(bpp == 3 ? 2 * stride : 0);
    const uint8_t* prior = nullptr;
    for (size_t y = 0; y < h; ++y) {
        const uint8_t* source = raw + y * (stride + 1);
        const uint8_t filter = source[0];
        if (filter > 4) return false;
        uint8_t* row = bpp == 4 ? pixels.data() + y * stride : rows.data() + (y & 1) * stride;
        std::memmove(row, source + 1, stride);
        unfilterRow(filter, row, prior, stride, bpp);
        if (bpp == 3) {
            uint8_t* to = pixels.data() + y * w * 4;
            for (size_t x = 0; x < w; ++x) {
                to[x * 4] = row[x * 3];
                to[x * 4 + 1] = row[x * 3 + 1];
                to[x * 4 + 2] = row[x * 3 + 2];
                to[x * 4 + 3] = 255;
            }
        }
        prior = row;
    }
    pixels.resize(outSize);
    out.width = int(w);
    out.height = int(h);
    out.rgba = std::move(pixels);
    return true;
}

namespace {

// Whether a chunk up to IEND claims more bytes than the data holds. libpng would fail on such a
// file too, but only after reserving what the chunk claims (up to 2 GB for a few bytes).
bool chunkRunsPastTheEnd(const uint8_t* data, size_t size) {
    for (size_t pos = 8; pos + 8 <= size;) {
        const uint32_t length = bigEndian32(data + pos);
        if (length > size - pos - 8 || size - pos - 8 - length < 4) return true;
        if (isChunk(data + pos + 4, "IEND")) return false;
        pos += size_t(length) + 12;
    }
    return false;
}

}  // namespace

bool decodePng(const uint8_t* data, size_t size, Image& out, std::string* error, int maxSide) {
    if (decodePngQuick(data, size, out, maxSide)) return true;
    if (data && size >= 8 && chunkRunsPastTheEnd(data, size)) {
        out = Image();
        if (error) *error = "the picture's data is cut short";
        return false;
    }
    return decodePngLibpng(data, size, out, error, maxSide);
}

bool decodePngLibpng(const uint8_t* data, size_t size, Image& out, std::string* error,
                     int maxSide) {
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
