// Pictures by file name, decoded from PNG and uploaded once through the active GL renderer
// (GLRenderBackend::createTexture; its context must be current).
//
// Alpha is premultiplied here, once, when a picture is decoded; every Texture this cache hands
// out has premultiplied = true and draws with the default blend (ONE, ONE_MINUS_SRC_ALPHA).
// Textures use linear filtering and clamp to the edge, no mipmaps.
//
// Pictures are decoded on first use: load() reads only the PNG header, so the size is known at
// once, and the pixels are decoded and uploaded the first time the picture is drawn or its
// alpha mask read (Texture::ensurePixels). With decoding ahead on, every picture load() creates
// is also queued for a background decoder at once (a scene asks for its pictures while it is
// built, and the fade in front of it leaves time to decode them); afterFrame() uploads the
// finished ones a few per frame. A picture needed before its background decode is done is
// decoded (or waited for) then and there, so a picture is never missing.
//
// A missing or broken picture logs one warning per name and gives a magenta and black checker
// marked placeholder = true; loading never fails and never crashes. The placeholder takes the
// picture's own size when the header or the size lookup knows it (the asset folder's list of
// picture sizes), so the boxes the game places, taps and drops by stay the same; else it is
// 64 x 64. A file whose header reads but whose pixels do not is found out when it is decoded.
//
// One thread: everything here runs on the GL thread; only the decoding itself runs elsewhere.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Texture.h"
#include "engine/render/Image.h"
#include "engine/render/PictureDecoder.h"

namespace qe {

class Node;

class TextureCache : public TextureSource {
  public:
    // Maps a file name to a readable path, "" when there is none (the files module's
    // resolveAsset). Without a resolver the name itself is used as the path.
    using Resolver = std::function<std::string(const std::string&)>;

    static constexpr int kPlaceholderSize = 64;
    // The size a picture should have, false when unknown. One lookup for every cache.
    using SizeLookup = std::function<bool(const std::string& name, int& width, int& height)>;
    static void setPlaceholderSizes(SizeLookup lookup);

    TextureCache() = default;
    explicit TextureCache(Resolver resolver) : resolver_(std::move(resolver)) {}
    ~TextureCache() override;
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    void setResolver(Resolver resolver) { resolver_ = std::move(resolver); }

    // The cached texture, else loads it (its size now, its pixels when first needed); never
    // null.
    TexturePtr load(const std::string& fileName) override;
    // Decodes the pictures load() creates from now on in the background (desktop: worker
    // threads; the browser: one a frame on the main thread). On by default; off, a picture is
    // decoded only when needed (runs that draw nothing).
    void setDecodeAhead(bool on);
    bool decodeAhead() const { return decodeAhead_; }
    // Starts decoding, on worker threads, the pictures still without pixels that the visible
    // sprites under `root` show: drawing them next (into a render target, in a run that decodes
    // nothing ahead) then waits for the slowest of them instead of decoding each in turn.
    // Pictures already queued are left as they are; a sprite that is not drawn after all only
    // costs its decode on a worker. Returns how many pictures it queued.
    size_t decodeSoon(const Node& root);
    // Uploads pictures decoded in the background, within a small time budget per frame.
    void afterFrame() override;
    // Pictures still waiting for their background decode or upload.
    size_t decodingAhead() const { return ahead_.size(); }
    bool picturesPending() const override { return !ahead_.empty(); }
    // Uploads decoded straight-alpha pixels under `name` (embedded particle pictures); replaces
    // an earlier texture of that name in the cache.
    TexturePtr addImage(const std::string& name, Image image);
    // Null when `name` is not cached.
    TexturePtr find(const std::string& name) const;
    bool contains(const std::string& name) const { return textures_.count(name) != 0; }
    size_t size() const { return textures_.size(); }

    // Drops the textures nobody but the cache holds (a render queue that still has to draw one
    // holds it too, so it lives until drawn); their GPU objects go with them.
    void removeUnusedTextures();
    void releaseUnused() override { removeUnusedTextures(); }
    // Drops every texture; the GPU objects of textures still held elsewhere live on until their
    // last holder lets go.
    void clear();

    // A texture from pixels that the cache does not keep (render targets, tests). `image` holds
    // straight alpha and is premultiplied on the way.
    static TexturePtr createTexture(const std::string& name, Image image);
    // The same texture with its mask, coverage and upload left for its first use (drawn, or its
    // mask read): for a decoded picture that may never be shown (a run that draws nothing
    // holds the photo it has just taken).
    static TexturePtr createTextureWhenUsed(const std::string& name, Image image);
    static Image placeholderImage(int width = kPlaceholderSize, int height = kPlaceholderSize);
    // Loads a picture by full path, bypassing the cache (pictures the game itself writes and
    // reads back, such as screenshots, change under the same name). A missing or broken file
    // gives a placeholder and a warning. Without a renderer the texture carries only its size.
    static TexturePtr loadFileUncached(const std::string& path);
    // The same, decoded like load()'s pictures (in the background when decoding ahead, else
    // when first drawn), under the name `name`; null, with nothing logged, when the file is not
    // there or its header does not read. Pixels that fail to decode give a placeholder.
    TexturePtr loadUncached(const std::string& name, const std::string& path);

    // The one place where a picture's decoded pixels arrive: its mask is kept and the pixels
    // go to the GPU. `picture` failed to decode: a placeholder of the texture's size instead.
    static void attachPixels(Texture& texture, DecodedPicture picture);

  private:
    TexturePtr makePlaceholder(const std::string& name);
    // A texture of that size whose pixels come from `path` when first needed, queued for the
    // background decode when decoding ahead.
    TexturePtr decodeLater(const std::string& name, const std::string& path, int width, int height);

    Resolver resolver_;
    std::map<std::string, TexturePtr> textures_;
    bool decodeAhead_ = true;
    std::unique_ptr<PictureDecoder> decoder_;
    std::unique_ptr<PictureDecoder> soon_;  // decodeSoon's workers
    // Pictures decoding in the background, oldest first.
    std::vector<std::pair<std::weak_ptr<Texture>, PictureDecoder::JobPtr>> ahead_;
};

// Drops unused textures from the Director's texture source when it is a TextureCache.
void removeUnusedTextures();

// The Director's texture cache's decodeSoon; nothing without one.
void decodePicturesSoon(const Node& root);

}  // namespace qe
