// A playing instance of a skeleton: animation tracks and the pose they give at the current time.
//
// Each pose starts from the setup pose; then every track with an animation applies it at its
// own time, lower tracks first (a higher track overrides what a lower one set). A looping track
// wraps its time at the animation's duration; a track that does not loop holds the last frame.
//
// World transform of a bone = parent world x translate(x, y) x rotate(rotation, counter-
// clockwise) x scale(scaleX, scaleY); a root bone's parent is the skeleton's own space.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/skeleton/SkeletonData.h"

namespace qe {

struct BonePose {
    float x = 0.f, y = 0.f, rotation = 0.f, scaleX = 1.f, scaleY = 1.f;
    Affine world;  // bone space to skeleton space
};

struct SlotPose {
    Color4F color;
    int attachment = -1;  // index into SlotData::attachments, -1 shows nothing
};

class SkeletonPose {
  public:
    explicit SkeletonPose(std::shared_ptr<const SkeletonData> data);

    const SkeletonData& data() const { return *data_; }

    // Starts `animation` on `track` from time 0. False (and the track unchanged) when the
    // skeleton has no animation of that name or the track number is unreasonable.
    bool setAnimation(int track, std::string_view animation, bool loop);
    // The track stops; the bones it moved go back to the setup pose on the next apply().
    void clearTrack(int track);
    void clearTracks();
    // The animation playing on `track`, or null.
    const AnimationData* animation(int track) const;
    // Seconds into the track's animation (kept inside the animation while it loops).
    float trackTime(int track) const;

    // Moves every track's time on by `dt` seconds (negative values count as 0).
    void update(float dt);
    // Recomputes bones and slots for the current track times.
    void apply();

    const std::vector<BonePose>& bones() const { return bones_; }
    const std::vector<SlotPose>& slots() const { return slots_; }
    const BonePose* findBone(std::string_view name) const;
    const SlotPose* findSlot(std::string_view name) const;
    // Name of the attachment `slot` shows, "" when none.
    std::string attachmentName(std::string_view slot) const;

    // The time inside an animation of `duration` that a track at `time` shows.
    static float wrapTime(float time, float duration, bool loop);

    static constexpr int kMaxTracks = 16;

  private:
    struct Track {
        const AnimationData* animation = nullptr;
        double time = 0.0;  // double: sixty float steps of 1/60 s must reach a key at 1 s
        bool loop = false;
    };

    void setupPose();
    void applyAnimation(const AnimationData& anim, float time);
    void computeWorld();

    std::shared_ptr<const SkeletonData> data_;
    std::vector<Track> tracks_;
    std::vector<BonePose> bones_;
    std::vector<SlotPose> slots_;
};

}  // namespace qe
