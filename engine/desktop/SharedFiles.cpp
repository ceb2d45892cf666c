/*
 * Installs callbacks that route particle reads, placeholder picture sizes and render-texture save
 * paths to the shared FileSystem.
 */
#include "engine/desktop/SharedFiles.h"

#include <string>
#include <vector>

#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/TextureCache.h"
#include "engine/storage/FileSystem.h"

namespace qe {

void useSharedFileSystem() {
    // The callbacks capture nothing and ask for FileSystem::shared() when they run, not when they
    // are installed.
    ParticleSystem::setFileReader([](const std::string& name, std::vector<uint8_t>& out) {
        return FileSystem::shared().readAsset(name, out);
    });
    TextureCache::setPlaceholderSizes([](const std::string& name, int& w, int& h) {
        return FileSystem::shared().pictureSize(name, w, h);
    });
    RenderTexture::setWritablePathResolver(
        [](const std::string& name) { return FileSystem::shared().writablePath(name); });
}

}  // namespace qe
