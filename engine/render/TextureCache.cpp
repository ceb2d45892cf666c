/*
 * Turns picture files and in-memory images into textures, most of them cached by name, and puts
 * off decoding where it can. For a file whose PNG header gives a usable size, a texture of that
 * size is made at once with a PixelSource attached; the pixels follow at first use, or sooner
 * through the background decoders. The paths that supply pixels meet in attachPixels, which sets
 * the touch mask and coverage and uploads. In load, a missing or unreadable picture becomes a
 * checkered placeholder, so callers still get a texture.
 */
#include "engine/render/TextureCache.h"

#include <algorithm>
#include <chrono>

#include "engine/base/Log.h"
#include "engine/core/AlphaMask.h"
#include "engine/core/Director.h"
#include "engine/core/PictureCoverage.h"
#include "engine/core/SizeOnlyTextureSource.h"
#include "engine/core/Sprite.h"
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
            // Squares of 8 pixels alternate by the parity of their column plus row: (0, 0) gives 0
            // and is magenta, (8, 0) gives 1 and is black, (8, 8) gives 2 and is magenta again.
            bool magenta = ((x / 8) + (y / 8)) % 2 == 0;
            image.setPixel(x, y, magenta ? Color4B{255, 0, 255, 255} : Color4B{0, 0, 0, 255});
        }
    return image;
}

namespace {
// A texture with no pixels yet: one the active renderer can upload to later, or (with no
// renderer) one that only carries its size.
TexturePtr emptyTexture(const std::string& name, int width, int height) {
    if (GLRenderBackend* backend = GLRenderBackend::active())
        return backend->createEmptyTexture(name, width, height);
    auto t = std::make_shared<Texture>();
    t->name = name;
    t->pixelWidth = width;
    t->pixelHeight = height;
    return t;
}

// Decodes a picture's file when the texture first needs its pixels: the background job's
// result when there is one, else the file decoded now.
class FilePixels : public PixelSource {
  public:
    FilePixels(std::string path, PictureDecoder::JobPtr job)
        : path_(std::move(path)), job_(std::move(job)) {}
    // Queues the decode on `decoder` unless it is queued already; true when it queued it.
    bool decodeOn(PictureDecoder& decoder) {
        // A job already present is kept, so a picture shared by several sprites is not decoded
        // twice; the false result also keeps it out of decodeSoon's count.
        if (job_) return false;
        job_ = decoder.submit(path_);
        return true;
    }
    void provide(Texture& texture) override {
        DecodedPicture picture = job_ ? PictureDecoder::take(job_) : decodePictureFile(path_);
        // The texture was made with the size in the file's header, so a file replaced since then
        // with another size no longer fits. It is treated as a failed decode, and attachPixels
        // fills the texture with a placeholder of its existing size.
        if (picture.ok && (picture.pixels.width != texture.pixelWidth ||
                           picture.pixels.height != texture.pixelHeight)) {
            picture.ok = false;
            picture.error = "its size changed since it was loaded";
        }
        if (!picture.ok)
            warnOnce("texture:" + texture.name,
                     "picture %s cannot be read (%s); drawing a placeholder",
                     printable(path_).c_str(), printable(picture.error).c_str());
        TextureCache::attachPixels(texture, std::move(picture));
    }

  private:
    std::string path_;
    PictureDecoder::JobPtr job_;
};
// Pixels decoded already (straight alpha), made into the texture's when it is first used.
class HeldPixels : public PixelSource {
  public:
    explicit HeldPixels(Image image) : image_(std::move(image)) {}
    // Gives its image away, so it can supply the pixels only once. They are premultiplied here, as
    // createTexture does for images used at once.
    void provide(Texture& texture) override {
        DecodedPicture picture;
        picture.mask = AlphaMask::fromRgba(image_.rgba.data(), image_.width, image_.height);
        premultiplyAlpha(image_);
        picture.pixels = std::move(image_);
        picture.ok = true;
        TextureCache::attachPixels(texture, std::move(picture));
    }

  private:
    Image image_;
};
}  // namespace

// Takes premultiplied pixels when picture.ok is set. Otherwise it replaces pixels, mask and
// coverage together, so that touch tests and drawing agree with the checkered picture shown. A
// failed upload is only logged: the texture keeps its mask and coverage.
void TextureCache::attachPixels(Texture& texture, DecodedPicture picture) {
    if (!picture.ok) {
        picture.pixels = placeholderImage(texture.pixelWidth, texture.pixelHeight);
        picture.mask = AlphaMask::fromRgba(picture.pixels.rgba.data(), picture.pixels.width,
                                           picture.pixels.height);
        picture.coverage = PictureCoverage{};
        texture.placeholder = true;
    }
    // The mask is kept in memory so the pixel-exact touch test never reads the GPU back.
    texture.alphaMask = std::move(picture.mask);
    texture.coverage = picture.coverage.known
                           ? std::move(picture.coverage)
                           : measureCoverage(picture.pixels.rgba.data(), picture.pixels.width,
                                             picture.pixels.height);
    // Without a renderer (tests with no GPU) there is no context to upload to: the texture
    // carries only its size and mask.
    if (GLRenderBackend* backend = GLRenderBackend::active()) {
        if (!backend->upload(texture, picture.pixels))
            logf(LogLevel::Warn, "picture %s (%d x %d) cannot be uploaded", texture.name.c_str(),
                 picture.pixels.width, picture.pixels.height);
    }
}

TexturePtr TextureCache::createTexture(const std::string& name, Image image) {
    DecodedPicture picture;
    picture.mask = AlphaMask::fromRgba(image.rgba.data(), image.width, image.height);
    premultiplyAlpha(image);
    picture.pixels = std::move(image);
    picture.ok = true;
    // The size is read from picture.pixels, since image has been moved from by now.
    TexturePtr t = emptyTexture(name, picture.pixels.width, picture.pixels.height);
    attachPixels(*t, std::move(picture));
    return t;
}

TexturePtr TextureCache::createTextureWhenUsed(const std::string& name, Image image) {
    // An empty image has no pixels worth holding back, so it takes the immediate path.
    if (image.empty()) return createTexture(name, std::move(image));
    TexturePtr t = emptyTexture(name, image.width, image.height);
    t->pixelSource = std::make_shared<HeldPixels>(std::move(image));
    return t;
}

TexturePtr TextureCache::makePlaceholder(const std::string& name) {
    int w = kPlaceholderSize, h = kPlaceholderSize;
    // The lookup writes to separate variables, so a refused or unusable answer leaves the default
    // size alone. An answer of 100 x 60 gives a placeholder of that size, which keeps layouts as
    // they would be with the real picture; 9000 x 60 is over the limit and gives the default
    // square.
    int knownW = 0, knownH = 0;
    if (placeholderSizes() && placeholderSizes()(name, knownW, knownH) && knownW > 0 &&
        knownH > 0 && knownW <= 8192 && knownH <= 8192) {
        w = knownW;
        h = knownH;
    }
    TexturePtr t = createTexture(name, placeholderImage(w, h));
    // createTexture sees an ordinary, successful image here, so the flag has to be set afterwards.
    t->placeholder = true;
    return t;
}

// The cache key is the name as asked for, not the resolved path, so two names that resolve to one
// file get a texture each, and a new resolver does not affect names already cached.
TexturePtr TextureCache::load(const std::string& fileName) {
    auto it = textures_.find(fileName);
    if (it != textures_.end()) return it->second;

    std::string path = resolver_ ? resolver_(fileName) : fileName;
    TexturePtr texture;
    int width = 0, height = 0;
    if (path.empty()) {
        warnOnce("texture:" + fileName, "picture %s is missing; drawing a placeholder",
                 printable(fileName).c_str());
    } else if (!SizeOnlyTextureSource::readPngSize(path, width, height) || width > 8192 ||
               height > 8192) {
        // Not even a header: decode it now for the reason.
        DecodedPicture picture = decodePictureFile(path);
        // This also covers files whose header gives a side above 8192, so a picture the header
        // check turned away is still used if it decodes.
        if (picture.ok) {
            texture = emptyTexture(fileName, picture.pixels.width, picture.pixels.height);
            attachPixels(*texture, std::move(picture));
        } else {
            warnOnce("texture:" + fileName, "picture %s cannot be read (%s); drawing a placeholder",
                     printable(path).c_str(), printable(picture.error).c_str());
        }
    } else {
        texture = decodeLater(fileName, path, width, height);
    }
    if (!texture) texture = makePlaceholder(fileName);
    // Placeholders are cached too, so a missing name costs one lookup, not a disk access a frame.
    textures_[fileName] = texture;
    return texture;
}

// The job is shared between ahead_, where afterFrame watches it, and the FilePixels source, which
// takes its result. With decode-ahead off the job stays null, and the file is decoded at first use
// unless decodeSoon queues it before that.
TexturePtr TextureCache::decodeLater(const std::string& name, const std::string& path, int width,
                                     int height) {
    TexturePtr texture = emptyTexture(name, width, height);
    PictureDecoder::JobPtr job;
    if (decodeAhead_) {
        if (!decoder_) decoder_ = std::make_unique<PictureDecoder>();
        job = decoder_->submit(path);
        ahead_.emplace_back(texture, job);
    }
    texture->pixelSource = std::make_shared<FilePixels>(path, std::move(job));
    return texture;
}

// The texture is not entered in textures_, so it lives only as long as its holders keep it and a
// second call makes another. Unlike load, this returns null instead of a placeholder when the path
// is empty or the header gives no usable size.
TexturePtr TextureCache::loadUncached(const std::string& name, const std::string& path) {
    int width = 0, height = 0;
    if (path.empty() || !SizeOnlyTextureSource::readPngSize(path, width, height) || width > 8192 ||
        height > 8192)
        return nullptr;
    return decodeLater(name, path, width, height);
}

namespace {
template <class F>
void forEachVisibleSprite(const Node& node, const F& f) {
    // A hidden node ends the walk for its whole subtree, so visible children under it are skipped
    // as well.
    if (!node.isVisible()) return;
    if (auto* sprite = dynamic_cast<const Sprite*>(&node)) f(*sprite);
    for (const auto& child : node.children()) forEachVisibleSprite(*child, f);
}
}  // namespace

// Queues the pictures of visible sprites whose pixels still wait in a file, and returns how many
// were newly queued. These jobs are not entered in ahead_, so afterFrame does not upload them;
// each texture collects its result when it first needs its pixels.
size_t TextureCache::decodeSoon(const Node& root) {
    if (!PictureDecoder::threadsAvailable()) return 0;
    size_t queued = 0;
    forEachVisibleSprite(root, [this, &queued](const Sprite& sprite) {
        const TexturePtr& texture = sprite.texture();
        auto* file = texture ? dynamic_cast<FilePixels*>(texture->pixelSource.get()) : nullptr;
        if (!file) return;
        // Four: a scene's backgrounds, the pictures that take longest, decode side by side.
        if (!soon_) soon_ = std::make_unique<PictureDecoder>(4);
        queued += file->decodeOn(*soon_);
    });
    return queued;
}

void decodePicturesSoon(const Node& root) {
    if (auto* cache = dynamic_cast<TextureCache*>(&Director::instance().textureSource()))
        cache->decodeSoon(root);
}

// Affects later loads only: pictures already in ahead_ are still finished by afterFrame.
void TextureCache::setDecodeAhead(bool on) {
    decodeAhead_ = on;
}

void TextureCache::afterFrame() {
    if (ahead_.empty()) return;
    // Where no worker runs, this frame decodes one picture itself.
    if (decoder_ && decoder_->threads() == 0) decoder_->runOne();
    // A slice per frame: uploads of a few milliseconds, at least one picture.
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto budget = std::chrono::microseconds(3000);
    size_t done = 0;
    for (auto& entry : ahead_) {
        TexturePtr texture = entry.first.lock();
        // The list does not keep textures alive, so a picture dropped by everyone, or already
        // decoded because it was drawn, just gives up its job here.
        if (!texture || texture->decoded()) {
            entry.second.reset();
            continue;
        }
        // A job still running is passed over, not waited for, so finished pictures behind it can
        // go ahead.
        if (!PictureDecoder::ready(entry.second)) continue;
        // The budget is checked only after one picture is done, so a slow upload cannot stall the
        // list for good. With pictures of 2 ms each, the second starts at 2 ms, and at 4 ms the
        // loop stops before the third. Entries left over keep their jobs for the next frame.
        if (done > 0 && Clock::now() - start > budget) break;
        texture->decodedAhead = true;
        texture->ensurePixels();
        entry.second.reset();
        ++done;
    }
    // A null job marks an entry as finished or dropped; erasing after the loop keeps its iteration
    // valid.
    ahead_.erase(std::remove_if(ahead_.begin(), ahead_.end(),
                                [](const auto& entry) { return !entry.second; }),
                 ahead_.end());
}

TexturePtr TextureCache::addImage(const std::string& name, Image image) {
    TexturePtr texture;
    if (image.empty()) {
        warnOnce("texture:" + name, "picture %s is empty; drawing a placeholder", name.c_str());
        texture = makePlaceholder(name);
    } else {
        texture = createTexture(name, std::move(image));
    }
    // Replaces whatever was cached under this name; holders of the earlier texture keep the old
    // one.
    textures_[name] = texture;
    return texture;
}

TexturePtr TextureCache::find(const std::string& name) const {
    auto it = textures_.find(name);
    return it == textures_.end() ? nullptr : it->second;
}

void TextureCache::removeUnusedTextures() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        // A count of one means that the map is the only owner. The entries in ahead_ are weak and
        // do not count, so a texture waiting there can be removed, and afterFrame then drops its
        // job.
        if (it->second.use_count() == 1)
            it = textures_.erase(it);
        else
            ++it;
    }
}

// Textures held elsewhere stay valid, and one still waiting for its pixels keeps its own source,
// so it can be decoded at first use even though ahead_ has forgotten it.
void TextureCache::clear() {
    textures_.clear();
    ahead_.clear();
}

// Decodes at once and stores nothing in the cache, so each call reads the file again and a failure
// is logged each time, not once per name.
TexturePtr TextureCache::loadFileUncached(const std::string& path) {
    DecodedPicture picture = decodePictureFile(path);
    if (!picture.ok) {
        logf(LogLevel::Warn, "picture %s cannot be read (%s); drawing a placeholder", path.c_str(),
             picture.error.c_str());
        TexturePtr t = createTexture(path, placeholderImage());
        t->placeholder = true;
        return t;
    }
    TexturePtr t = emptyTexture(path, picture.pixels.width, picture.pixels.height);
    attachPixels(*t, std::move(picture));
    return t;
}

void removeUnusedTextures() {
    // Does nothing when the Director's texture source is of another kind.
    if (auto* cache = dynamic_cast<TextureCache*>(&Director::instance().textureSource()))
        cache->removeUnusedTextures();
}

}  // namespace qe
