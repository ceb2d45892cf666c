// Stage 2 of MakingView1: water from the jug into the kettle, the kettle onto the stove and off
// again, the hot water over the carrot in the bowl, the waiting clock, stirring.
#include "app/Globals.h"
#include "app/PlaySound.h"
#include "engine/core/Actions.h"
#include "engine/core/Sprite.h"
#include "steps/MakingView1.h"
#include "toolkit/GeneratorClass.h"

using namespace mv1;

// Runs the boiling stage as a chain of sub-steps: subStep_ says which touch counts next,
// boilingBegan acts on it, and the method for that step plays its animations and sets the
// following sub-step. That change comes at once while the animations still run, so delayed unlocks
// hold back the next touch. Actions in a method start together and are lined up only by their
// delays, so a changed duration must be carried into hints, sounds and unlocks. Here the jug
// arrives at 0.7 + 0.4 = 1.1 s, the kettle and the hint at 1.4 s, and touch opens at 1.5 s.
void MakingView1::beginBoiling() {
    parts_.bowl->runAction(qe::moveBy(0.7f, design(-768, 0)));
    stage_ = Stage::Boiling;
    unlockTouchAfter(1.5f);
    const qe::Vec2 jugRest(designX(kJugRest.x), parts_.jug->position().y);
    const qe::Vec2 kettleRest(designX(kKettleRest.x), parts_.kettle->position().y);
    parts_.jug->runAction(qe::sequence(qe::delayTime(0.7f), qe::moveTo(0.4f, jugRest)));
    parts_.kettle->runAction(qe::sequence(qe::delayTime(1.f), qe::moveTo(0.4f, kettleRest)));
    cueAfter(5, 0.8f);
    hint(jugRest, kettleRest, 1.4f);
    subStep_ = PourJug;
}

void MakingView1::boilingBegan(qe::Vec2 p) {
    switch (subStep_) {
        case PourJug:
            if (pickUp(parts_.jug, p, Tool::Jug)) {
                parts_.jug->setPosition(p);
                parts_.jug->setOpacity(0);  // its shadow; the layers stay
                // The lid swings open only once pickUp has accepted the touch; pourJug turns it
                // back to 0.
                parts_.kettleLid->runAction(qe::rotateTo(0.2f, 90));
            }
            break;
        case KettleOnStove:
            if (pickUp(parts_.kettle, p, Tool::KettleToStove)) parts_.kettle->setPosition(p);
            break;
        case KettleOffStove:
            if (doneButton()->boundingBox().containsPoint(p)) takeOffStove();
            break;
        case PourKettle:
            if (pickUp(parts_.kettle, p, Tool::KettleToBowl)) parts_.kettle->setPosition(p);
            break;
        case Stir:
            if (pickUp(parts_.spoon, p, Tool::Spoon)) parts_.spoon->setPosition(p);
            break;
        default:
            break;
    }
}

// The jug sets the pace: 0.2 s to the pouring point, 0.3 s to tilt, 2.5 s held, 0.3 s upright
// again and 0.7 s to leave, 4.0 s in all, which is when the tools unlock. The stream and its sound
// start at 0.5 s, as the tilt ends.
void MakingView1::pourJug() {
    dragging_ = Tool::None;
    dropTool();
    parts_.jug->runAction(qe::sequence(qe::moveTo(0.2f, design(kJugPour)), qe::rotateTo(0.3f, 70),
                                       qe::delayTime(2.5f), qe::rotateTo(0.3f, 0),
                                       qe::moveTo(0.7f, design(kJugLeaveX, kJugPour.y))));
    parts_.jugWater->runAction(qe::sequence(
        qe::delayTime(0.2f),
        qe::animate({"Water_2.png", "Water_3.png", "Water_4.png", "Water_5.png"}, 0.5f),
        qe::hide()));
    cueAfter(2, 0.5f);
    parts_.kettleWater->runAction(qe::sequence(
        qe::delayTime(1.f),
        qe::animate({"v1_ketli_water1.png", "v1_ketli_water2.png", "v1_ketli_water3.png"}, 0.5f)));
    // 3 s is 0.2 + 0.3 + 2.5, the moment the jug starts to turn back, so neither the lid nor the
    // stove moves during the pouring.
    parts_.kettleLid->runAction(qe::sequence(qe::delayTime(3.f), qe::rotateTo(0.3f, 0)));
    subStep_ = KettleOnStove;
    parts_.stove->runAction(
        qe::sequence(qe::delayTime(3.f),
                     qe::moveTo(0.8f, qe::Vec2(designX(kStoveInX), parts_.stove->position().y))));
    // The stove is in place at 3 + 0.8 = 3.8 s, so the hint never points at an empty spot.
    hint(parts_.kettle->position(), design(kStoveTarget), 3.8f);
    effectAfter(2, 0.5f);  // the stream from the tilted jug
    unlockToolsAfter(4.f);
}

void MakingView1::kettleOnStove() {
    dragging_ = Tool::None;
    dropTool();
    parts_.kettle->runAction(qe::moveTo(0.2f, design(kStoveTarget)));
    snd.PlayEffect("put_tool.mp3");
    effectAfter(3, 2.f);  // steam
    subStep_ = KettleOffStove;
    showNextButton2(2.f);
    scheduleToolDoneSound(2.5f);
    unlockToolsAfter(2.2f);
}

void MakingView1::takeOffStove() {
    snd.PlayEffect("tapbutton.mp3");
    // No pickUp happens on this path, so the lock is set by hand. The unlock at 1.6 s matches the
    // bowl's arrival, 1.0 + 0.6.
    toolLock_ = true;
    Gen.PressButton(doneButton(), 0);
    // The steam's effect row carries kSteamTag, so it can be found here without a stored pointer.
    removeChildByTag(kSteamTag);
    parts_.kettle->runAction(qe::spawn(qe::scaleTo(0.8f, SCALE_RATIO_X * kKettleOffStoveScale,
                                                   SCALE_RATIO_Y * kKettleOffStoveScale),
                                       qe::moveTo(0.8f, design(kKettleOffStove))));
    parts_.stove->runAction(qe::sequence(
        qe::delayTime(0.4f),
        qe::moveTo(0.6f, qe::Vec2(designX(kStoveStart.x), parts_.stove->position().y))));
    // An absolute target, because beginBoiling pushed the bowl aside by a relative distance.
    parts_.bowl->runAction(qe::sequence(qe::delayTime(1.f), qe::moveTo(0.6f, design(kBowlServe))));
    subStep_ = PourKettle;
    hint(design(kKettleOffStove), design(kBowlServe), 1.6f);
    cueAfter(5, 1.f);
    unlockToolsAfter(1.6f);
}

void MakingView1::pourKettle() {
    dragging_ = Tool::None;
    dropTool();
    Gen.FillAction(parts_.kettle, design(kKettlePour), -1, 70);
    cueAfter(2, 0.5f);
    parts_.bowlWater->runAction(qe::sequence(
        qe::delayTime(1.f), qe::fadeIn(0.01f),
        qe::animate({"V1_CBW1.png", "V1_CBW2.png", "V1_CBW3.png", "V1_CBW4.png", "V1_CBW5.png"},
                    0.5f)));
    // The bowl rests at 3.6 s, ahead of SetClock at 4.2 s, which reads its position for the next
    // hint.
    parts_.bowl->runAction(qe::sequence(qe::delayTime(3.f), qe::moveTo(0.6f, design(kBowlCentre))));
    // The tool lock stays on through the clock: SetClock lets go of it.
    scheduleOnce([this](float dt) { SetClock(dt); }, 4.2f, "SetClock");
    effectAfter(4, 0.5f);  // the stream from the spout
    subStep_ = Stir;
}

// Everything waits for the clock's visit of 0.2 + 0.4 + 3.2 + 0.4 = 4.2 s. Then the overlay hides
// and the spoon slides in for 0.3 s, so the hint and the unlock come at 4.5 s.
void MakingView1::SetClock(float) {
    parts_.clockOverlay = add(this, {"blank.png", kClockOverlayAt, 100, Fit::PerAxis});
    parts_.clock = add(this, {"Clock_0.png", kClockAway, 101, Fit::None});
    parts_.clock->setScale(SCALE_RATIO);
    parts_.clockFace = add(parts_.clock, {"Clock_1.png", {}, 0, Fit::None, true});
    parts_.clockHand = add(parts_.clock, {"Clock_2.png", {}, 0, Fit::None, false, {0.5f, 0.25f}});
    parts_.clockHand->setPosition(Gen.GetCenter(parts_.clock) + kClockHandOffset);

    // Five turns of 0.6 s after a 0.7 s wait end at 3.7 s, just before the clock leaves at 3.8 s.
    parts_.clockHand->runAction(
        qe::sequence(qe::delayTime(0.7f), qe::repeat(qe::rotateBy(0.6f, 360), 5)));
    parts_.clockOverlay->runAction(qe::sequence(qe::delayTime(4.2f), qe::hide()));
    parts_.clock->runAction(qe::sequence(qe::delayTime(0.2f), qe::moveTo(0.4f, design(kClockShown)),
                                         qe::delayTime(3.2f),
                                         qe::moveTo(0.4f, design(kClockAway))));
    cueAfter(3, 0.7f);
    parts_.spoon->runAction(
        qe::sequence(qe::delayTime(4.2f), qe::moveTo(0.3f, design(kSpoonRest))));
    hint(design(kSpoonRest), parts_.bowl->position(), 4.5f);
    unlockToolsAfter(4.5f);
}

void MakingView1::stir() {
    // The cue's row stops the loop after 7 s, so it ends at 7.2 s with the last round.
    cueAfter(4, 0.2f);
    dragging_ = Tool::None;
    dropTool();
    std::vector<qe::ActionPtr> round;
    for (const StirPoint& s : kStirRound) round.push_back(qe::moveTo(s.seconds, design(s.at)));
    // Written out, not computed: a change to kStirRound or kStirRounds must be repeated here. The
    // 8.2 s used below is this plus the 0.3 s lift and the 0.7 s exit.
    constexpr float kStirring = 7.2f;  // six rounds of 1.2 s
    parts_.spoon->runAction(
        qe::spawn(qe::repeat(qe::sequence(std::move(round)), kStirRounds),
                  qe::sequence(qe::delayTime(kStirring), qe::moveBy(0.3f, design(0, 100)),
                               qe::moveBy(0.7f, design(500, 0))),
                  qe::sequence(qe::delayTime(0.2f), qe::animate({"C_Spoon_1.png"}, 0.1f),
                               qe::delayTime(7.f), qe::animate({"C_Spoon.png"}, 0.1f))));
    parts_.bowlWater->runAction(qe::sequence(
        qe::delayTime(2.f),
        qe::animate({"V1_CBW6.png", "V1_CBW7.png", "V1_CBW8.png", "V1_CBW9.png"}, 0.2f, 7)));
    // The carrot dissolves.
    for (qe::Sprite* piece : parts_.bowlPiece)
        piece->runAction(qe::sequence(qe::delayTime(4.f), qe::fadeOut(2.f)));
    showNextButton(8.2f);
    effectCase_ = 1;
    scheduleToolDoneSound(8.2f);
    unlockToolsAfter(8.2f);
}
