// gzip and zlib inflate with zlib (the desktop build; the web build has its own).
#include <zlib.h>

#include <cstring>
#include <string>

#include "engine/render/ParticleConfig.h"

namespace qe {

bool inflateGzipOrZlib(const std::string& compressed, std::string& out, size_t limit) {
    out.clear();
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    // 15 + 32: the largest window, with the gzip or zlib header detected automatically.
    if (inflateInit2(&zs, 15 + 32) != Z_OK) return false;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    zs.avail_in = uInt(compressed.size());
    char chunk[16384];
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        zs.next_out = reinterpret_cast<Bytef*>(chunk);
        zs.avail_out = sizeof chunk;
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        size_t produced = sizeof chunk - zs.avail_out;
        if (out.size() + produced > limit) {
            rc = Z_MEM_ERROR;
            break;
        }
        out.append(chunk, produced);
        if (rc == Z_OK && produced == 0 && zs.avail_in == 0) {
            rc = Z_DATA_ERROR;  // truncated stream
            break;
        }
    }
    inflateEnd(&zs);
    if (rc != Z_STREAM_END) {
        out.clear();
        return false;
    }
    return true;
}

}  // namespace qe
