// The sprite factory, press feedback, pouring movement and hint hand every scene uses (`Gen`).
//
// Every GetSprite overload ignores its first argument (kept so call sites read like the
// assignments they are: `knife = Gen.GetSprite(knife, this, 2, "knife.png", design(400, 300))`),
// makes a new sprite, adds it to `parent` and returns it. In this order: create, add to the
// parent, set the position, set the opacity, apply the scale option. Positions are node
// positions already scaled by the caller (design()).
//
// Scale option `type`: 1 = uniform SCALE_RATIO, 2 = per axis (SCALE_RATIO_X, SCALE_RATIO_Y),
// anything else = no scale.
//
// A plain class with no state of its own: everything it makes belongs to the nodes passed in.
#pragma once

#include <cstddef>
#include <string>

#include "engine/core/Geometry.h"

namespace qe {
class Node;
class Sprite;
}  // namespace qe

// GeneratorClass: the sprite factory and hint hand, `Gen` (a kept name: glossary in
// ARCHITECTURE.md).
class GeneratorClass {
  public:
    // Tag of the hint hands; ClearInstruction removes by it.
    static constexpr int kHintTag = 101;
    static constexpr int kHintZ = 100;

    // GetSprite's first argument: the field its result is assigned to, as the design's calls
    // write it (`knife_ = Gen.GetSprite(knife_, ...)`). It is not read: a new sprite is always
    // made and the old one, if any, stays where it is.
    struct AssignedTo {
        AssignedTo(const qe::Sprite*) {}
        AssignedTo(std::nullptr_t) {}
    };
    // GetSprite's scale option, written as 0, 1 or 2 by the calls: the sprite's scale is left
    // at 1, set to SCALE_RATIO, or set to (SCALE_RATIO_X, SCALE_RATIO_Y). Any other value is
    // None.
    struct ScaleOption {
        enum Kind { None = 0, Mean = 1, PerAxis = 2 };
        ScaleOption(int value) : kind(value == Mean ? Mean : value == PerAxis ? PerAxis : None) {}
        Kind kind;
    };

    qe::Sprite* GetSprite(AssignedTo, qe::Node* parent, ScaleOption scale, const std::string& file);
    qe::Sprite* GetSprite(AssignedTo, qe::Node* parent, const std::string& file);
    qe::Sprite* GetSprite(AssignedTo, qe::Node* parent, ScaleOption scale, const std::string& file,
                          qe::Vec2 position);
    qe::Sprite* GetSprite(AssignedTo, qe::Node* parent, ScaleOption scale, const std::string& file,
                          qe::Vec2 position, int z);
    // Opacity takes the low 8 bits of the value.
    qe::Sprite* GetSprite(AssignedTo, qe::Node* parent, ScaleOption scale, const std::string& file,
                          qe::Vec2 position, int z, int opacity);
    // An empty sprite (no picture, content size 0): markers and frame-animation hosts.
    qe::Sprite* GetSprite(AssignedTo, qe::Node* parent, ScaleOption scale, qe::Vec2 position);
    qe::Sprite* GetSprite(AssignedTo, qe::Node* parent, ScaleOption scale, qe::Vec2 position,
                          int z);
    // The const char* forms keep a string literal from picking the Vec2 overloads' neighbours.
    qe::Sprite* GetSprite(AssignedTo to, qe::Node* parent, ScaleOption scale, const char* file) {
        return GetSprite(to, parent, scale, std::string(file));
    }
    qe::Sprite* GetSprite(AssignedTo to, qe::Node* parent, const char* file) {
        return GetSprite(to, parent, std::string(file));
    }

    // Centre of the node in its own space: half its content size.
    qe::Vec2 GetCenter(const qe::Node* node) const;

    // Press feedback: stops the node's actions, grows it to the mean scale times (s + 0.1) in
    // 0.2 s and back to the mean scale times s in 0.2 s. s = 0 makes a button shrink away.
    void PressButton(qe::Node* node, float s);
    // Attention pulse: stops the node's actions, waits `delay`, then over and over waits 0.2 s
    // and pulses between (s + 0.1) * SCALE_RATIO and s * SCALE_RATIO (0.2 s each way).
    void PressButton(qe::Node* node, float s, float delay);

    // Pouring: move to `position` (0.2 s), tip to direction * angle degrees (0.3 s), hold 2 s,
    // tip back (0.3 s), leave (0.7 s): direction 1 to the left edge, -1 to the right, any other
    // value to (0, 0).
    void FillAction(qe::Node* node, qe::Vec2 position, int direction, float angle);

    // Hint hands (tag 101, z 100 in `parent`), invisible until `delay` has passed.
    // Dragging hint: from `from` to `to` in 0.7 s, then 0.3 s rest, over and over.
    qe::Sprite* SetMoveInstruction(qe::Node* parent, qe::Vec2 from, qe::Vec2 to, float delay);
    // Tapping hint at `position`: grows by 10 % and back (0.3 s each way), rests 0.2 s.
    qe::Sprite* SetScaleInstruction(qe::Node* parent, qe::Vec2 position, float delay);
    // Removes the first hint hand of `parent` (and stops its actions); no hand: nothing happens.
    void ClearInstruction(qe::Node* parent);
};
