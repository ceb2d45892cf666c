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

#include <string>

#include "engine/core/Geometry.h"

namespace qe {
class Node;
class Sprite;
}  // namespace qe

class GeneratorClass {
  public:
    // Tag of the hint hands; ClearInstruction removes by it.
    static constexpr int kHintTag = 101;
    static constexpr int kHintZ = 100;

    qe::Sprite* GetSprite(qe::Sprite* ignored, qe::Node* parent, int type, const std::string& file);
    qe::Sprite* GetSprite(qe::Sprite* ignored, qe::Node* parent, const std::string& file);
    qe::Sprite* GetSprite(qe::Sprite* ignored, qe::Node* parent, int type, const std::string& file,
                          qe::Vec2 position);
    qe::Sprite* GetSprite(qe::Sprite* ignored, qe::Node* parent, int type, const std::string& file,
                          qe::Vec2 position, int z);
    // Opacity takes the low 8 bits of the value.
    qe::Sprite* GetSprite(qe::Sprite* ignored, qe::Node* parent, int type, const std::string& file,
                          qe::Vec2 position, int z, int opacity);
    // An empty sprite (no picture, content size 0): markers and frame-animation hosts.
    qe::Sprite* GetSprite(qe::Sprite* ignored, qe::Node* parent, int type, qe::Vec2 position);
    qe::Sprite* GetSprite(qe::Sprite* ignored, qe::Node* parent, int type, qe::Vec2 position,
                          int z);
    // The const char* forms keep a string literal from picking the Vec2 overloads' neighbours.
    qe::Sprite* GetSprite(qe::Sprite* ignored, qe::Node* parent, int type, const char* file) {
        return GetSprite(ignored, parent, type, std::string(file));
    }
    qe::Sprite* GetSprite(qe::Sprite* ignored, qe::Node* parent, const char* file) {
        return GetSprite(ignored, parent, std::string(file));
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
