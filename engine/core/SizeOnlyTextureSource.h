// The texture source used when no renderer is installed (tests, benchmarks): textures carry
// only their size, read from the PNG header of the file. A file that cannot be found or is not
// a PNG gives a 64 x 64 placeholder and one warning.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "engine/core/Texture.h"

namespace qe {

class SizeOnlyTextureSource : public TextureSource {
  public:
    // Maps a picture's file name to a path to open, or "" when it cannot be found.
    using Resolver = std::function<std::string(const std::string& fileName)>;

    static constexpr int kPlaceholderSize = 64;

    SizeOnlyTextureSource();
    // The default resolver opens the name as given.
    void setResolver(Resolver resolver);
    TexturePtr load(const std::string& fileName) override;
    // Forgets every texture loaded so far.
    void clear();

    // Width and height from a PNG's IHDR chunk; false when the file is missing, not a regular
    // file or not a PNG.
    static bool readPngSize(const std::string& path, int& width, int& height);

  private:
    std::mutex mutex_;
    Resolver resolver_;
    std::map<std::string, TexturePtr> cache_;
};

}  // namespace qe
