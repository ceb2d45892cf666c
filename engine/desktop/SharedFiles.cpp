#include "engine/desktop/SharedFiles.h"

#include <string>
#include <vector>

#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/storage/FileSystem.h"

namespace qe {

void useSharedFileSystem() {
    ParticleSystem::setFileReader([](const std::string& name, std::vector<uint8_t>& out) {
        return FileSystem::shared().readAsset(name, out);
    });
    RenderTexture::setWritablePathResolver(
        [](const std::string& name) { return FileSystem::shared().writablePath(name); });
}

}  // namespace qe
