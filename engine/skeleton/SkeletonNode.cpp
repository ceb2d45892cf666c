/*
 * Loads a skeleton with its atlas pages, plays animations on it and queues one textured quad per
 * visible slot. Loading works out once, for each attachment, its four corners in bone space and
 * its texture coordinates. After that, update only advances the tracks and marks the pose stale;
 * the pose is computed when draw needs it, and draw moves the stored corners by the bone and node
 * transforms. If loading fails the node still exists but has no pose_, and its playing and drawing
 * methods return at once.
 */
#include "engine/skeleton/SkeletonNode.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/Sprite.h"
#include "engine/storage/FileSystem.h"

namespace qe {

namespace {

// Keeps the slash so that a page name can be appended directly: "ui/hero.atlas" gives "ui/", and a
// name without a folder gives "".
std::string folderOf(const std::string& name) {
    size_t slash = name.find_last_of('/');
    return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

// Clamps first, since a value above 1 would wrap around in the byte. 0.5 becomes 127.5 and rounds
// to 128.
uint8_t toByte(float v) {
    return uint8_t(std::lround(std::clamp(v, 0.f, 1.f) * 255.f));
}

}  // namespace

SkeletonNode::SkeletonNode() = default;

// Returns a node even when loading failed. The result of load can be ignored here because it sets
// `error` whenever it returns false.
std::shared_ptr<SkeletonNode> SkeletonNode::create(const std::string& jsonFile,
                                                   const std::string& atlasFile, float scale) {
    auto node = std::make_shared<SkeletonNode>();
    node->label_ = jsonFile + " + " + atlasFile;
    std::vector<uint8_t> json, atlas;
    std::string error;
    if (!FileSystem::shared().readAsset(jsonFile, json)) {
        error = "cannot read " + jsonFile;
    } else if (!FileSystem::shared().readAsset(atlasFile, atlas)) {
        error = "cannot read " + atlasFile;
    } else {
        std::string_view j(reinterpret_cast<const char*>(json.data()), json.size());
        std::string_view a(reinterpret_cast<const char*>(atlas.data()), atlas.size());
        node->load(j, a, atlasFile, scale, error);
    }
    if (!error.empty())
        warnOnce("skeleton:" + node->label_, "skeleton %s: %s; it is not shown",
                 node->label_.c_str(), error.c_str());
    node->scheduleUpdate();
    return node;
}

// `atlasName` serves as the label in warnings and also supplies the folder of the page pictures.
std::shared_ptr<SkeletonNode> SkeletonNode::createFromText(std::string_view json,
                                                           std::string_view atlas,
                                                           const std::string& atlasName,
                                                           float scale) {
    auto node = std::make_shared<SkeletonNode>();
    node->label_ = atlasName;
    std::string error;
    if (!node->load(json, atlas, atlasName, scale, error))
        warnOnce("skeleton:" + node->label_, "skeleton %s: %s; it is not shown",
                 node->label_.c_str(), error.c_str());
    node->scheduleUpdate();
    return node;
}

// Expects a fresh node, as pages_ is appended to. data_ and pose_ are set only after both texts
// and the page names are accepted, so a set pose_ means a complete load.
bool SkeletonNode::load(std::string_view json, std::string_view atlas, const std::string& atlasName,
                        float scale, std::string& error) {
    std::string why;
    if (!atlas_.parse(atlas, &why)) {
        error = "atlas: " + why;
        return false;
    }
    auto data = SkeletonData::parse(json, scale, &why);
    if (!data) {
        error = why;
        atlas_ = Atlas();
        return false;
    }
    // Page names come from the file: they may only name pictures beside the atlas.
    std::string folder = folderOf(atlasName);
    // All names are checked before the first picture is requested, so a refused atlas loads none.
    for (const AtlasPage& page : atlas_.pages()) {
        if (!FileSystem::isSafeRelativeName(page.name)) {
            error = "atlas: page name '" + page.name + "' leaves the asset folder";
            atlas_ = Atlas();
            return false;
        }
    }
    // pages_ keeps the order of atlas_.pages(), so AtlasRegion::page indexes both.
    for (const AtlasPage& page : atlas_.pages())
        pages_.push_back(Director::instance().textureSource().load(folder + page.name));
    data_ = std::move(data);
    pose_ = std::make_unique<SkeletonPose>(data_);
    size_t missing = 0;
    std::string firstMissing;
    bindAttachments(missing, firstMissing);
    if (missing > 0) {
        // The rest of the skeleton still plays; the missing pieces are simply not drawn.
        warnOnce("skeleton-regions:" + label_,
                 "skeleton %s: %zu attachment(s) have no atlas region (first: %s)", label_.c_str(),
                 missing, firstMissing.c_str());
    }
    return true;
}

// Builds bound_ parallel to the slots and their attachments, so draw can index it directly.
// Entries without a region or with an unusable size are left undrawable; only missing regions are
// counted.
void SkeletonNode::bindAttachments(size_t& missing, std::string& firstMissing) {
    const auto& slots = data_->slots();
    bound_.assign(slots.size(), {});
    for (size_t s = 0; s < slots.size(); ++s) {
        bound_[s].resize(slots[s].attachments.size());
        for (size_t a = 0; a < slots[s].attachments.size(); ++a) {
            const RegionAttachmentData& att = slots[s].attachments[a];
            const AtlasRegion* r = atlas_.findRegion(att.region);
            if (!r) {
                if (missing++ == 0) firstMissing = att.region;
                continue;
            }
            Bound& b = bound_[s][a];
            const AtlasPage& page = atlas_.pages()[r->page];
            const TexturePtr& tex = pages_[r->page];
            // Region pixels are in units of the page's stated size, so that goes before the
            // picture's own: a picture delivered at half size still gets the right coordinates.
            float pw = float(page.width > 0 ? page.width : tex->pixelWidth);
            float ph = float(page.height > 0 ? page.height : tex->pixelHeight);
            if (pw <= 0.f || ph <= 0.f || r->originalWidth <= 0 || r->originalHeight <= 0) continue;
            b.texture = tex.get();
            b.drawable = true;

            // The attachment rectangle stands for the untrimmed picture; the packed part sits in
            // it at the trimmed-away left and bottom margins.
            float sx = att.width / float(r->originalWidth);
            float sy = att.height / float(r->originalHeight);
            float left = -att.width * 0.5f + float(r->offsetX) * sx;
            float bottom = -att.height * 0.5f + float(r->offsetY) * sy;
            float right = left + float(r->width) * sx;
            float top = bottom + float(r->height) * sy;
            float rad = att.rotation * float(M_PI) / 180.f;
            float cs = std::cos(rad), sn = std::sin(rad);
            // Scales, then turns counter-clockwise, then moves. The corner order, bottom left,
            // bottom right, top left, top right, must match the u and v arrays and the vertex
            // order in draw.
            Affine local{cs * att.scaleX, sn * att.scaleX, -sn * att.scaleY,
                         cs * att.scaleY, att.x,           att.y};
            b.corner[0] = local.apply({left, bottom});
            b.corner[1] = local.apply({right, bottom});
            b.corner[2] = local.apply({left, top});
            b.corner[3] = local.apply({right, top});

            // v0 is the region's top edge, since atlas y runs down. At x 2 and width 220 in a page
            // 512 wide, u runs from 2 / 512 to 222 / 512.
            float u0 = float(r->x) / pw, v0 = float(r->y) / ph;
            float u1 = float(r->x + r->packedWidth()) / pw;
            float v1 = float(r->y + r->packedHeight()) / ph;
            if (tex->flippedY) {
                v0 = 1.f - v0;
                v1 = 1.f - v1;
            }
            if (r->degrees == 90) {
                // Packed turned a quarter counter-clockwise: the picture's top runs down the
                // left side of the packed rectangle.
                const float u[4] = {u1, u1, u0, u0}, v[4] = {v1, v0, v1, v0};
                std::copy(u, u + 4, b.u);
                std::copy(v, v + 4, b.v);
            } else {
                const float u[4] = {u0, u1, u0, u1}, v[4] = {v1, v1, v0, v0};
                std::copy(u, u + 4, b.u);
                std::copy(v, v + 4, b.v);
            }
        }
    }
}

// Applies the pose at once, so it is current before the next update, and clears the mark so that
// draw does not repeat the work.
bool SkeletonNode::setAnimation(int track, const std::string& animation, bool loop) {
    if (!pose_) return false;
    if (!pose_->setAnimation(track, animation, loop)) {
        warnOnce("skeleton-animation:" + label_ + ":" + animation,
                 "skeleton %s: no animation '%s' (or bad track %d)", label_.c_str(),
                 animation.c_str(), track);
        return false;
    }
    pose_->apply();
    poseStale_ = false;
    return true;
}

void SkeletonNode::clearTrack(int track) {
    if (!pose_) return;
    pose_->clearTrack(track);
    pose_->apply();
    poseStale_ = false;
}

void SkeletonNode::clearTracks() {
    if (!pose_) return;
    pose_->clearTracks();
    pose_->apply();
    poseStale_ = false;
}

// Several updates between two draws cost only one apply.
void SkeletonNode::update(float dt) {
    if (!pose_) return;
    pose_->update(dt * timeScale_);
    poseStale_ = true;
}

// Calls through pose_ unchecked once the pose is stale, so test pose_ first, as draw does.
void SkeletonNode::applyPose() const {
    if (!poseStale_) return;
    poseStale_ = false;
    pose_->apply();
}

void SkeletonNode::draw(RenderQueue& queue, const Affine& nodeToWorld) {
    if (!pose_) return;
    applyPose();
    const auto& slots = data_->slots();
    const Color3B tint = color();
    const float nodeAlpha = float(opacity()) / 255.f;
    // Slots are queued in list order, which is the file's order.
    for (size_t s = 0; s < slots.size(); ++s) {
        const SlotPose& slot = pose_->slots()[s];
        if (slot.attachment < 0) continue;
        const Bound& b = bound_[s][size_t(slot.attachment)];
        if (!b.drawable) continue;
        float alpha = slot.color.a * nodeAlpha;
        // Written as a negation so that a NaN alpha is skipped too.
        if (!(alpha > 0.f)) continue;
        // Slot colours are 0..1 and the tint 0..255: a slot red of 0.5 with a tint of 128 gives
        // 0.251, stored as 64.
        Color3B rgb{toByte(slot.color.r * float(tint.r) / 255.f),
                    toByte(slot.color.g * float(tint.g) / 255.f),
                    toByte(slot.color.b * float(tint.b) / 255.f)};
        // The vertex colour and the blend function below depend on the same premultiplied flag and
        // have to change together.
        Color4B col = vertexColor(rgb, toByte(alpha), b.texture->premultiplied);
        Affine m = nodeToWorld * pose_->bones()[size_t(slots[s].bone)].world;
        Vertex* vs[4];
        Quad q;
        vs[0] = &q.bl, vs[1] = &q.br, vs[2] = &q.tl, vs[3] = &q.tr;
        for (int i = 0; i < 4; ++i) {
            Vec2 p = m.apply(b.corner[i]);
            *vs[i] = {p.x, p.y, col, b.u[i], b.v[i]};
        }
        BlendFunc blend =
            b.texture->premultiplied ? BlendFunc::premultiplied() : BlendFunc::straight();
        queue.addQuad(b.texture, ShaderKind::Textured, blend, q);
    }
}

}  // namespace qe
