/*
 * Makes textures that carry a name and a size but no pixels, for PNG files whose header alone is
 * read. load() passes a name through the resolver, takes the size from readPngSize() and caches
 * the texture under the name as asked for. One mutex guards both resolver and cache.
 */
#include "engine/core/SizeOnlyTextureSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/base/Log.h"

namespace qe {

SizeOnlyTextureSource::SizeOnlyTextureSource()
    : resolver_([](const std::string& name) { return name; }) {}

void SizeOnlyTextureSource::setResolver(Resolver resolver) {
    std::lock_guard<std::mutex> lock(mutex_);
    resolver_ = resolver ? std::move(resolver) : Resolver([](const std::string& n) { return n; });
    // The keys are unresolved names, so old entries would hide what the new resolver finds.
    cache_.clear();
}

void SizeOnlyTextureSource::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    cache_.clear();
}

bool SizeOnlyTextureSource::readPngSize(const std::string& path, int& width, int& height) {
    if (path.empty()) return false;
    // Non-blocking and only a regular file: a FIFO or a device under a picture's name must not
    // stop the game.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    // 8 bytes of signature, 4 of chunk length, 4 of "IHDR", then width at 16 and height at 20.
    unsigned char h[24];
    size_t n = 0;
    while (n < sizeof h) {
        ssize_t got = ::read(fd, h + n, sizeof h - n);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        n += size_t(got);
    }
    ::close(fd);
    static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (n < sizeof h || std::memcmp(h, sig, 8) != 0 || std::memcmp(h + 12, "IHDR", 4) != 0)
        return false;
    auto be32 = [](const unsigned char* p) {
        return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    };
    uint32_t w = be32(h + 16), ht = be32(h + 20);
    // The upper bound keeps both casts to int in range; width and height are written only on
    // success.
    if (w == 0 || ht == 0 || w > 0x7fffffff || ht > 0x7fffffff) return false;
    width = int(w);
    height = int(ht);
    return true;
}

TexturePtr SizeOnlyTextureSource::load(const std::string& fileName) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = cache_.find(fileName);
    if (it != cache_.end()) return it->second;
    auto tex = std::make_shared<Texture>();
    tex->name = fileName;
    int w = 0, h = 0;
    // The resolver runs with mutex_ held, so it must not call back into this object.
    if (readPngSize(resolver_(fileName), w, h)) {
        tex->pixelWidth = w;
        tex->pixelHeight = h;
    } else {
        warnOnce("picture:" + fileName,
                 "picture \"%s\" is missing or not a PNG; using a placeholder", fileName.c_str());
        tex->pixelWidth = kPlaceholderSize;
        tex->pixelHeight = kPlaceholderSize;
        tex->placeholder = true;
    }
    // Placeholders are cached too: a file that appears later is noticed only after clear() or
    // setResolver().
    cache_[fileName] = tex;
    return tex;
}

}  // namespace qe
