// Factory functions for every action. Each returns a fresh action to hand to
// Node::runAction(), or to a composite. Actions are not cloned: a repeat or sequence restarts
// the very action it was given, so one action object belongs to one place.
//
//   node->runAction(qe::sequence(qe::delayTime(0.5f), qe::moveBy(1.0f, {-768, 0}),
//                                qe::callFunc([this] { stageDone(); })));
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Action.h"
#include "engine/core/Geometry.h"

namespace qe {

// ---- Interval actions ----
ActionPtr moveTo(float duration, Vec2 position);
ActionPtr moveBy(float duration, Vec2 delta);
ActionPtr scaleTo(float duration, float s);
ActionPtr scaleTo(float duration, float sx, float sy);
ActionPtr scaleBy(float duration, float s);
ActionPtr scaleBy(float duration, float sx, float sy);
// Linear from the current angle: rotateTo(d, 1080) from 0 spins three whole turns.
ActionPtr rotateTo(float duration, float degrees);
ActionPtr rotateBy(float duration, float degrees);
ActionPtr fadeIn(float duration);
ActionPtr fadeOut(float duration);
ActionPtr fadeTo(float duration, uint8_t opacity);
// `jumps` arcs of `height` while moving by `delta` (or to `position`).
ActionPtr jumpBy(float duration, Vec2 delta, float height, int jumps);
ActionPtr jumpTo(float duration, Vec2 position, float height, int jumps);
ActionPtr delayTime(float duration);
// Frame animation on a Sprite: shows the pictures in turn, `delayPerUnit` seconds each,
// `loops` times, and keeps the last frame. Each frame sets the sprite's picture and size.
ActionPtr animate(std::vector<std::string> frames, float delayPerUnit, unsigned loops = 1);
// Drives a ProgressTarget (the progress sprite) from its current percentage to `percent`.
ActionPtr progressTo(float duration, float percent);

// ---- Instant actions ----
ActionPtr place(Vec2 position);
ActionPtr show();
ActionPtr hide();
ActionPtr flipX(bool flipped);  // on a Sprite; other nodes are left as they are
ActionPtr flipY(bool flipped);
ActionPtr callFunc(std::function<void()> fn);
ActionPtr callFuncN(std::function<void(Node*)> fn);
ActionPtr removeSelf(bool cleanup = true);

// ---- Composites ----
ActionPtr sequence(std::vector<ActionPtr> actions);
template <class... More>
ActionPtr sequence(ActionPtr first, More&&... more) {
    std::vector<ActionPtr> v;
    v.reserve(1 + sizeof...(More));
    v.push_back(std::move(first));
    (v.push_back(ActionPtr(std::forward<More>(more))), ...);
    return sequence(std::move(v));
}
// Runs all at once; lasts as long as the longest.
ActionPtr spawn(std::vector<ActionPtr> actions);
template <class... More>
ActionPtr spawn(ActionPtr first, More&&... more) {
    std::vector<ActionPtr> v;
    v.reserve(1 + sizeof...(More));
    v.push_back(std::move(first));
    (v.push_back(ActionPtr(std::forward<More>(more))), ...);
    return spawn(std::move(v));
}
ActionPtr repeat(ActionPtr action, unsigned times);
// An inner action that takes no time runs once per frame.
ActionPtr repeatForever(ActionPtr action);
// Back-out easing: overshoots the end a little and settles.
ActionPtr easeBackOut(ActionPtr action);

}  // namespace qe
