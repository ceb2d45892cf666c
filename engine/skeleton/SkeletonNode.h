// A node that plays a JSON skeleton with a text atlas.
//
// The skeleton's space is the node's own space (origin at the node's position, content size 0),
// so the node's position, scale, rotation, opacity and colour act on the whole skeleton. Each
// frame it advances its tracks (scheduleUpdate) and draws every slot's region attachment as one
// quad from the atlas page, in slot order, tinted by the slot colour.
//
// A file that cannot be read or parsed gives an empty node that draws nothing and logs one
// warning; setAnimation on it quietly returns false.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Node.h"
#include "engine/core/Texture.h"
#include "engine/skeleton/Atlas.h"
#include "engine/skeleton/SkeletonPose.h"

namespace qe {

class SkeletonNode : public Node {
  public:
    // Reads both files through the asset search paths (FileSystem::shared()). `scale` multiplies
    // the skeleton's lengths. Page pictures are named relative to the atlas file's folder and
    // come from the Director's texture source.
    static std::shared_ptr<SkeletonNode> create(const std::string& jsonFile,
                                                const std::string& atlasFile, float scale = 1.f);
    // The same from file contents; `atlasName` places the page pictures (its folder is used).
    static std::shared_ptr<SkeletonNode> createFromText(std::string_view json,
                                                        std::string_view atlas,
                                                        const std::string& atlasName,
                                                        float scale = 1.f);

    // True when loading failed and the node shows nothing.
    bool isEmpty() const { return !pose_; }

    // Starts `animation` on `track` from its beginning. False for an unknown name (one warning
    // per name) or on an empty node.
    bool setAnimation(int track, const std::string& animation, bool loop);
    void clearTrack(int track = 0);
    void clearTracks();
    // Speed of every track (1 = real time; negative values count as 0).
    void setTimeScale(float s) { timeScale_ = s > 0.f ? s : 0.f; }
    float timeScale() const { return timeScale_; }

    // The playing pose (null on an empty node), for inspection.
    const SkeletonPose* pose() const {
        applyPose();
        return pose_.get();
    }
    const Atlas& atlas() const { return atlas_; }

    void update(float dt) override;
    using Node::visit;
    void draw(RenderQueue& queue, const Affine& nodeToWorld) override;

    SkeletonNode();

  private:
    // An attachment ready to draw: its corners in bone space and where they sit in the page.
    struct Bound {
        bool drawable = false;
        const Texture* texture = nullptr;
        Vec2 corner[4];  // bl, br, tl, tr
        float u[4] = {0, 0, 0, 0};
        float v[4] = {0, 0, 0, 0};
    };

    bool load(std::string_view json, std::string_view atlas, const std::string& atlasName,
              float scale, std::string& error);
    void bindAttachments(size_t& missingRegions, std::string& firstMissing);
    // The pose is worked out from the tracks' times when it is drawn or asked for, not on every
    // update: a run that draws few frames (or none) steps its skeletons for nothing otherwise.
    void applyPose() const;

    Atlas atlas_;
    std::shared_ptr<const SkeletonData> data_;
    std::unique_ptr<SkeletonPose> pose_;
    std::vector<TexturePtr> pages_;
    std::vector<std::vector<Bound>> bound_;  // [slot][attachment]
    std::string label_;                      // for log messages
    float timeScale_ = 1.f;
    mutable bool poseStale_ = false;  // the tracks moved since the pose was last applied
};

}  // namespace qe
