/*
 * Builds scaled sprites and the button, pouring and hint-hand animations for scenes, through one
 * shared object. The sprite builders create a picture, hang it on the parent and then set position
 * and scale, returning a plain pointer to a sprite the parent owns. The hint builders first remove
 * any earlier hand from the parent, then run an endless-looking loop on a new one, found again by
 * its tag.
 */
#include "toolkit/GeneratorClass.h"

#include <functional>
#include <vector>

#include "app/Globals.h"
#include "engine/core/Actions.h"
#include "engine/core/Sprite.h"

GeneratorClass Gen;

namespace {

// Long enough for any scene's life: five runs of 99999 rounds.
constexpr unsigned kRounds = 99999;
// Together 499,995 rounds; at one second a round, as in the move hint, that is more than five
// days.
constexpr int kRuns = 5;

// A kind other than these two leaves the sprite's scale as it was created.
void applyScaleOption(qe::Node* node, GeneratorClass::ScaleOption option) {
    if (option.kind == GeneratorClass::ScaleOption::Mean)
        node->setScale(SCALE_RATIO);
    else if (option.kind == GeneratorClass::ScaleOption::PerAxis)
        node->setScale(SCALE_RATIO_X, SCALE_RATIO_Y);
}

qe::Sprite* attach(qe::Node* parent, std::shared_ptr<qe::Sprite> sprite, int z) {
    // Read before the move below, which leaves the shared pointer empty.
    qe::Sprite* raw = sprite.get();
    if (parent) parent->addChild(std::move(sprite), z);
    return raw;
}

// Runs `makeRound()` over and over after `delay`, as five long repeats (actions are not
// cloned, so each repeat gets a round of its own).
qe::ActionPtr hintLoop(float delay, const std::function<qe::ActionPtr()>& makeRound) {
    std::vector<qe::ActionPtr> steps;
    steps.push_back(qe::delayTime(delay));
    // The hand was created hidden, so it appears only when the delay is over. Delay and show stand
    // outside the repeats and happen once.
    steps.push_back(qe::show());
    for (int i = 0; i < kRuns; ++i) steps.push_back(qe::repeat(makeRound(), kRounds));
    return qe::sequence(std::move(steps));
}

// One hint hand at a time: a new one takes the place of any the parent still shows.
// It waits hidden where its first round starts.
qe::Sprite* makeHand(qe::Node* parent, qe::Vec2 start) {
    if (parent)
        while (parent->getChildByTag(GeneratorClass::kHintTag))
            parent->removeChildByTag(GeneratorClass::kHintTag, true);
    auto hand = qe::Sprite::create("hand.png");
    // Position now refers to a point 40% across and 90% along the height of the picture, so the
    // hand's body hangs off the spot it marks.
    hand->setAnchorPoint({0.4f, 0.9f});
    hand->setScale(SCALE_RATIO_X, SCALE_RATIO_Y);
    hand->setPosition(start);
    hand->setVisible(false);
    hand->setTag(GeneratorClass::kHintTag);
    return attach(parent, std::move(hand), GeneratorClass::kHintZ);
}

}  // namespace

// The first parameter is unnamed in all these overloads: it has no effect on the result.
qe::Sprite* GeneratorClass::GetSprite(AssignedTo, qe::Node* parent, ScaleOption type,
                                      const std::string& file) {
    qe::Sprite* s = attach(parent, qe::Sprite::create(file), 0);
    applyScaleOption(s, type);
    return s;
}

qe::Sprite* GeneratorClass::GetSprite(AssignedTo, qe::Node* parent, const std::string& file) {
    return attach(parent, qe::Sprite::create(file), 0);
}

qe::Sprite* GeneratorClass::GetSprite(AssignedTo, qe::Node* parent, ScaleOption type,
                                      const std::string& file, qe::Vec2 position) {
    qe::Sprite* s = attach(parent, qe::Sprite::create(file), 0);
    s->setPosition(position);
    applyScaleOption(s, type);
    return s;
}

qe::Sprite* GeneratorClass::GetSprite(AssignedTo, qe::Node* parent, ScaleOption type,
                                      const std::string& file, qe::Vec2 position, int z) {
    qe::Sprite* s = attach(parent, qe::Sprite::create(file), z);
    s->setPosition(position);
    applyScaleOption(s, type);
    return s;
}

qe::Sprite* GeneratorClass::GetSprite(AssignedTo, qe::Node* parent, ScaleOption type,
                                      const std::string& file, qe::Vec2 position, int z,
                                      int opacity) {
    qe::Sprite* s = attach(parent, qe::Sprite::create(file), z);
    s->setPosition(position);
    // Keeps the low eight bits and does not clamp: 255 stays 255, but 256 becomes 0 and -1 becomes
    // 255.
    s->setOpacity(uint8_t(opacity & 0xff));
    applyScaleOption(s, type);
    return s;
}

qe::Sprite* GeneratorClass::GetSprite(AssignedTo, qe::Node* parent, ScaleOption type,
                                      qe::Vec2 position) {
    qe::Sprite* s = attach(parent, qe::Sprite::create(), 0);
    s->setPosition(position);
    applyScaleOption(s, type);
    return s;
}

qe::Sprite* GeneratorClass::GetSprite(AssignedTo, qe::Node* parent, ScaleOption type,
                                      qe::Vec2 position, int z) {
    qe::Sprite* s = attach(parent, qe::Sprite::create(), z);
    s->setPosition(position);
    applyScaleOption(s, type);
    return s;
}

// Half the content size, with no position or scale applied: a 200 by 100 node gives (100, 50).
qe::Vec2 GeneratorClass::GetCenter(const qe::Node* node) const {
    qe::Size size = node->contentSize();
    return {size.width * 0.5f, size.height * 0.5f};
}

void GeneratorClass::PressButton(qe::Node* node, float s) {
    // Ends a pulse still running, so that two do not fight over the scale; any other action on the
    // node stops too.
    node->stopAllActions();
    const float sum = SCALE_RATIO_X + SCALE_RATIO_Y;
    const float grown = float(double(s) + 0.1);
    // Half the sum is the mean of the two ratios. With both at 1 and s at 1, the node grows to 1.1
    // and returns to 1.
    node->runAction(
        qe::sequence(qe::scaleTo(0.2f, sum * grown * 0.5f), qe::scaleTo(0.2f, sum * s * 0.5f)));
}

void GeneratorClass::PressButton(qe::Node* node, float s, float delay) {
    node->stopAllActions();
    const float grown = float(double(s) + 0.1);
    // Waits once, then pulses in rounds of 0.6 seconds. The scales are absolute, so rounds do not
    // add up, and each ends at the resting size.
    node->runAction(qe::sequence(
        qe::delayTime(delay),
        qe::repeat(qe::sequence(qe::delayTime(0.2f), qe::scaleTo(0.2f, grown * SCALE_RATIO),
                                qe::scaleTo(0.2f, s * SCALE_RATIO)),
                   kRounds)));
}

void GeneratorClass::FillAction(qe::Node* node, qe::Vec2 position, int direction, float angle) {
    // Direction also sets the sign of the tilt: 1 tilts by angle and leaves to the left, -1 tilts
    // by -angle and leaves to the right. For any other value the node ends at (0, 0). The whole
    // run takes 3.5 seconds.
    qe::Vec2 leave(0.f, 0.f);
    if (direction == 1)
        leave = {-300.f * SCALE_RATIO_X, position.y};
    else if (direction == -1)
        leave = {1050.f * SCALE_RATIO_X, position.y};
    node->runAction(qe::sequence(qe::moveTo(0.2f, position),
                                 qe::rotateTo(0.3f, float(direction) * angle), qe::delayTime(2.0f),
                                 qe::rotateTo(0.3f, 0.f), qe::moveTo(0.7f, leave)));
}

qe::Sprite* GeneratorClass::SetMoveInstruction(qe::Node* parent, qe::Vec2 from, qe::Vec2 to,
                                               float delay) {
    qe::Sprite* hand = makeHand(parent, from);
    hand->runAction(hintLoop(delay, [from, to] {
        // Place jumps the hand back to the start, without which every round after the first would
        // move from the end point to itself.
        return qe::sequence(qe::place(from), qe::moveTo(0.7f, to), qe::delayTime(0.3f));
    }));
    return hand;
}

qe::Sprite* GeneratorClass::SetScaleInstruction(qe::Node* parent, qe::Vec2 position, float delay) {
    qe::Sprite* hand = makeHand(parent, position);
    hand->runAction(hintLoop(delay, [position] {
        // Both scales are absolute and include the screen ratios, so the hand returns to the size
        // makeHand gave it.
        return qe::sequence(qe::place(position),
                            qe::scaleTo(0.3f, SCALE_RATIO_X * 1.1f, SCALE_RATIO_Y * 1.1f),
                            qe::scaleTo(0.3f, SCALE_RATIO_X, SCALE_RATIO_Y), qe::delayTime(0.2f));
    }));
    return hand;
}

void GeneratorClass::ClearInstruction(qe::Node* parent) {
    // One removal is enough for hands made here, since makeHand clears the old ones before adding
    // its own.
    if (parent) parent->removeChildByTag(kHintTag, true);
}
