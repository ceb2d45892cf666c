#include "engine/render/TextureCache.h"

#include "engine/base/Log.h"
#include "engine/core/AlphaMask.h"
#include "engine/core/Director.h"
#include "engine/render/GLRenderBackend.h"
#include "engine/services/Engine.h"

namespace qe {

TextureCache::~TextureCache() = default;

namespace {
struct PlaceholderSizes {
    TextureCache::SizeLookup lookup;
};
TextureCache::SizeLookup& placeholderSizes() {
    return Engine::current().get<PlaceholderSizes>(ServiceStage::Files, "placeholder sizes").lookup;
}
}  // namespace

void TextureCache::setPlaceholderSizes(SizeLookup lookup) {
    placeholderSizes() = std::move(lookup);
}

Image TextureCache::placeholderImage(int width, int height) {
    Image image(width, height);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            bool magenta = ((x / 8) + (y / 8)) % 2 == 0;
            image.setPixel(x, y, magenta ? Color4B{255, 0, 255, 255} : Color4B{0, 0, 0, 255});
        }
    return image;
}

TexturePtr TextureCache::createTexture(const std::string& name, Image image) {
    premultiplyAlpha(image);
    // The mask is taken from the straight-alpha picture once, here, so the pixel-exact touch
    // test never has to read the GPU back.
    std::shared_ptr<const AlphaMask> mask =
        AlphaMask::fromRgba(image.rgba.data(), image.width, image.height);
    const PictureCoverage coverage = measureCoverage(image.rgba.data(), image.width, image.height);
    // Without a renderer (tests with no GPU) there is no context to upload to: the texture
    // carries only its size.
    if (GLRenderBackend* backend = GLRenderBackend::active()) {
        if (TexturePtr t = backend->createTexture(name, image)) {
            t->alphaMask = mask;
            t->coverage = coverage;
            return t;
        }
        logf(LogLevel::Warn, "picture %s (%d x %d) cannot be uploaded", name.c_str(), image.width,
             image.height);
    }
    auto t = std::make_shared<Texture>();
    t->name = name;
    t->pixelWidth = image.width;
    t->pixelHeight = image.height;
    t->alphaMask = mask;
    t->coverage = coverage;
    return t;
}

TexturePtr TextureCache::makePlaceholder(const std::string& name) {
    int w = kPlaceholderSize, h = kPlaceholderSize;
    int knownW = 0, knownH = 0;
    if (placeholderSizes() && placeholderSizes()(name, knownW, knownH) && knownW > 0 &&
        knownH > 0 && knownW <= 8192 && knownH <= 8192) {
        w = knownW;
        h = knownH;
    }
    TexturePtr t = createTexture(name, placeholderImage(w, h));
    t->placeholder = true;
    return t;
}

TexturePtr TextureCache::load(const std::string& fileName) {
    auto it = textures_.find(fileName);
    if (it != textures_.end()) return it->second;

    std::string path = resolver_ ? resolver_(fileName) : fileName;
    Image image;
    std::string error;
    TexturePtr texture;
    if (path.empty()) {
        warnOnce("texture:" + fileName, "picture %s is missing; drawing a placeholder",
                 printable(fileName).c_str());
    } else if (!loadPngFile(path, image, &error)) {
        warnOnce("texture:" + fileName, "picture %s cannot be read (%s); drawing a placeholder",
                 printable(path).c_str(), printable(error).c_str());
    } else {
        texture = createTexture(fileName, std::move(image));
    }
    if (!texture) texture = makePlaceholder(fileName);
    // Placeholders are cached too, so a missing name costs one lookup, not a disk access a frame.
    textures_[fileName] = texture;
    return texture;
}

TexturePtr TextureCache::addImage(const std::string& name, Image image) {
    TexturePtr texture;
    if (image.empty()) {
        warnOnce("texture:" + name, "picture %s is empty; drawing a placeholder", name.c_str());
        texture = makePlaceholder(name);
    } else {
        texture = createTexture(name, std::move(image));
    }
    textures_[name] = texture;
    return texture;
}

TexturePtr TextureCache::find(const std::string& name) const {
    auto it = textures_.find(name);
    return it == textures_.end() ? nullptr : it->second;
}

void TextureCache::removeUnusedTextures() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.use_count() == 1)
            it = textures_.erase(it);
        else
            ++it;
    }
}

void TextureCache::clear() {
    textures_.clear();
}

TexturePtr TextureCache::loadFileUncached(const std::string& path) {
    Image image;
    std::string error;
    if (!loadPngFile(path, image, &error)) {
        logf(LogLevel::Warn, "picture %s cannot be read (%s); drawing a placeholder", path.c_str(),
             error.c_str());
        TexturePtr t = createTexture(path, placeholderImage());
        t->placeholder = true;
        return t;
    }
    return createTexture(path, std::move(image));
}

void removeUnusedTextures() {
    if (auto* cache = dynamic_cast<TextureCache*>(&Director::instance().textureSource()))
        cache->removeUnusedTextures();
}

}  // namespace qe
