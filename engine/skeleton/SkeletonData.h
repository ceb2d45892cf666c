// The setup pose and animations of a JSON skeleton, as read from the file (no atlas, no GPU).
//
// Read: bones (name, parent, x, y, rotation, scaleX, scaleY, length), slots (name, bone,
// attachment, color "rrggbbaa"), region attachments of the "default" skin (name, x, y, rotation,
// scaleX, scaleY, width, height), and per animation the bone timelines rotate / translate /
// scale and the slot timelines color / attachment. Keys interpolate with the earlier key's
// curve: absent or "linear", "stepped", a normalised Bezier [cx1, cy1, cx2, cy2], or the same
// four numbers as "curve", "c2", "c3", "c4". Everything else in the file is ignored.
//
// Rotations in the file are degrees counter-clockwise (y up), unlike node rotation.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Geometry.h"

namespace qe {

struct BoneData {
    std::string name;
    int parent = -1;  // index of an earlier bone, -1 for a root
    float x = 0.f, y = 0.f;
    float rotation = 0.f;
    float scaleX = 1.f, scaleY = 1.f;
    float length = 0.f;
};

struct RegionAttachmentData {
    std::string name;    // the key in the skin
    std::string region;  // atlas region ("name" field, default: the key)
    float x = 0.f, y = 0.f;
    float rotation = 0.f;
    float scaleX = 1.f, scaleY = 1.f;
    float width = 0.f, height = 0.f;
};

struct SlotData {
    std::string name;
    int bone = 0;
    std::string attachment;  // setup attachment, "" for none
    Color4F color;
    // The slot's region attachments in the default skin.
    std::vector<RegionAttachmentData> attachments;
    // Index into `attachments` of the one named `name`, or -1.
    int findAttachment(std::string_view name) const;
};

// How the value moves from one key to the next.
struct Curve {
    enum class Kind { Linear, Stepped, Bezier } kind = Kind::Linear;
    float cx1 = 0.f, cy1 = 0.f, cx2 = 1.f, cy2 = 1.f;
    // Fraction of the value change at fraction `u` (0..1) of the time between the keys.
    float apply(float u) const;
};

struct BoneTimeline {
    enum class Kind { Rotate, Translate, Scale } kind = Kind::Rotate;
    int bone = 0;
    std::vector<float> times;
    std::vector<std::array<float, 2>> values;  // rotate uses [0]
    std::vector<Curve> curves;                 // one per key (the last one is unused)
};

struct ColorTimeline {
    int slot = 0;
    std::vector<float> times;
    std::vector<Color4F> values;
    std::vector<Curve> curves;
};

struct AttachmentTimeline {
    int slot = 0;
    std::vector<float> times;
    std::vector<std::string> names;  // "" hides the slot's attachment
};

struct AnimationData {
    std::string name;
    float duration = 0.f;  // the largest key time
    std::vector<BoneTimeline> bones;
    std::vector<ColorTimeline> colors;
    std::vector<AttachmentTimeline> attachments;
};

class SkeletonData {
  public:
    // Parses a skeleton file. `scale` multiplies lengths (positions, sizes, translations). On
    // failure returns null and sets `error` (when given).
    static std::shared_ptr<SkeletonData> parse(std::string_view json, float scale = 1.f,
                                               std::string* error = nullptr);

    const std::vector<BoneData>& bones() const { return bones_; }
    const std::vector<SlotData>& slots() const { return slots_; }
    const std::vector<AnimationData>& animations() const { return animations_; }
    int findBone(std::string_view name) const;
    int findSlot(std::string_view name) const;
    const AnimationData* findAnimation(std::string_view name) const;

  private:
    friend class SkeletonJsonReader;
    std::vector<BoneData> bones_;
    std::vector<SlotData> slots_;
    std::vector<AnimationData> animations_;
};

// Parses "rrggbbaa" (or "rrggbb", alpha 1) hex; false when malformed.
bool parseHexColor(std::string_view hex, Color4F& out);

}  // namespace qe
