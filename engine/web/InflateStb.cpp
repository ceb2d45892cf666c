// gzip and zlib inflate for the web build, where zlib is not available: the headers and the
// check values are read here, the deflate data is decoded by stb_image's inflater. Like zlib, a
// stream whose CRC-32 (gzip), length (gzip) or Adler-32 (zlib) does not match is refused.
#include <cstring>
#include <string>
#include <vector>

#include "engine/render/ParticleConfig.h"
#include "stb_image.h"

namespace qe {

namespace {

uint32_t crc32(const uint8_t* p, size_t n) {
    static uint32_t table[256];
    static bool ready = false;
    if (!ready) {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        ready = true;
    }
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) c = table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

uint32_t adler32(const uint8_t* p, size_t n) {
    uint32_t a = 1, b = 0;
    for (size_t i = 0; i < n; ++i) {
        a = (a + p[i]) % 65521u;
        b = (b + a) % 65521u;
    }
    return (b << 16) | a;
}

uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint32_t be32(const uint8_t* p) {
    return uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24;
}

// Raw deflate data into at most `limit` bytes; false when broken or larger.
bool rawInflate(const uint8_t* in, size_t n, size_t expected, size_t limit, std::string& out) {
    if (n > size_t(0x7fffffff)) return false;
    size_t capacity = expected ? expected + 1 : 65536;
    for (;;) {
        if (capacity > limit + 1) capacity = limit + 1;
        std::vector<char> buffer(capacity);
        int got = stbi_zlib_decode_noheader_buffer(buffer.data(), int(capacity),
                                                   reinterpret_cast<const char*>(in), int(n));
        if (got >= 0 && size_t(got) < capacity) {
            out.assign(buffer.data(), size_t(got));
            return size_t(got) <= limit;
        }
        // Either the data is broken or the buffer was too small: try once more with room up to
        // the limit before giving up.
        if (capacity > limit) return false;
        capacity *= 4;
    }
}

}  // namespace

bool inflateGzipOrZlib(const std::string& compressed, std::string& out, size_t limit) {
    out.clear();
    const auto* p = reinterpret_cast<const uint8_t*>(compressed.data());
    const size_t n = compressed.size();
    if (n >= 18 && p[0] == 0x1f && p[1] == 0x8b) {
        if (p[2] != 8) return false;
        const uint8_t flags = p[3];
        if (flags & 0xE0) return false;  // reserved bits
        size_t at = 10;
        if (flags & 0x04) {  // FEXTRA
            if (at + 2 > n) return false;
            at += 2 + (size_t(p[at]) | size_t(p[at + 1]) << 8);
        }
        for (uint8_t bit : {uint8_t(0x08), uint8_t(0x10)}) {  // FNAME, FCOMMENT
            if (!(flags & bit)) continue;
            while (at < n && p[at] != 0) ++at;
            ++at;
        }
        if (flags & 0x02) at += 2;  // FHCRC
        if (at + 8 > n) return false;
        const uint32_t crc = le32(p + n - 8);
        const uint32_t size = le32(p + n - 4);
        if (size > limit) return false;
        // The trailer goes in with the data: stb's inflater wants bytes to spare after the last
        // code, and stops at the final block anyway.
        if (!rawInflate(p + at, n - at, size, limit, out) || out.size() != size ||
            crc32(reinterpret_cast<const uint8_t*>(out.data()), out.size()) != crc) {
            out.clear();
            return false;
        }
        return true;
    }
    if (n >= 6 && (p[0] & 0x0F) == 8 && (p[0] >> 4) <= 7 && (p[1] & 0x20) == 0 &&
        ((unsigned(p[0]) << 8) | p[1]) % 31 == 0) {
        const uint32_t adler = be32(p + n - 4);
        if (!rawInflate(p + 2, n - 2, 0, limit, out) ||
            adler32(reinterpret_cast<const uint8_t*>(out.data()), out.size()) != adler) {
            out.clear();
            return false;
        }
        return true;
    }
    return false;
}

}  // namespace qe
