/*
 * Plays the chocolate step as a chain: the knob opens the choice, a dropped piece fills the pan,
 * the spoon stirs it, and the candy is dipped into it. A touch picks a tool in touchBegan, which
 * hands the base scene a Carry holding the meeting test and the method to run on success. That
 * method starts the animations and holds the touch lock until the next tool is in place. ready_
 * and page_ tell how far the step has come, and ChocoNO carries the chosen chocolate into the pan
 * pictures.
 */
#include "steps/ChocolateView.h"

#include <string>
#include <vector>

#include "app/Globals.h"
#include "app/PlaySound.h"
#include "app/SceneRecord.h"
#include "engine/core/Actions.h"
#include "engine/core/Sprite.h"
#include "toolkit/GeneratorClass.h"
#include "toolkit/SceneActions.h"
#include "toolkit/SceneFactory.h"

namespace {

// Options i and i + 3 share a place: one page shows 1 to 3, the other 4 to 6.
constexpr qe::Vec2 kOptionPoint[3] = {{170, 650}, {390, 655}, {610, 650}};

// Stove and pan start 768 to the right of their places (1152 - 768 = 384), and moveOn later pushes
// them 768 to the left.
constexpr qe::Vec2 kStoveStart{1152, 300}, kStoveShown{384, 300};
constexpr qe::Vec2 kPanStart{1152, 370}, kPanShown{384, 370};
// Used without design(), because the knob and the lamps are children of the stove and move with
// it.
constexpr qe::Vec2 kKnobPoint{378, 53};  // stove coordinates
constexpr qe::Vec2 kRedLampPoint{344, 52};
constexpr qe::Vec2 kGreenLampPoint{410, 52};
constexpr qe::Vec2 kPanContentPoint{188, 89};  // pan coordinates
constexpr qe::Vec2 kRightArrowPoint{708, 740}, kLeftArrowPoint{60, 740};
constexpr qe::Vec2 kSpoonAway{1000, 630}, kSpoonRest{600, 630};
constexpr qe::Vec2 kCandyAbove{384, 1530};
constexpr qe::Vec2 kCandyRest{600, 330};
constexpr qe::Vec2 kPanAside{180, 330};
constexpr qe::Vec2 kStirNextPoint{700, 850};
constexpr qe::Vec2 kKnobHint{535, 180};
constexpr qe::Vec2 kProbeOffset{210,
                                160};  // the dip is judged this far left of and below the finger

// One round of the spoon's stirring path (1.2 s); it runs six times.
constexpr qe::Vec2 kStirPath[4] = {{580, 455}, {410, 440}, {390, 480}, {500, 500}};
constexpr float kStirTimes[4] = {0.2f, 0.4f, 0.2f, 0.4f};
constexpr int kStirRounds = 6;
// Must stay equal to one round times the rounds: (0.2 + 0.4 + 0.2 + 0.4) * 6 = 7.2. It stops the
// mixing sound, so a change to the path times or the rounds alone would leave the sound out of
// step with the spoon.
constexpr float kStirSeconds = 7.2f;

qe::ActionPtr growTo(float duration) {
    return qe::scaleTo(duration, SCALE_RATIO_X, SCALE_RATIO_Y);
}

}  // namespace

std::shared_ptr<qe::Scene> ChocolateView::createScene() {
    return makeScene<ChocolateView>("ChocolateView");
}

int ChocolateView::pictureLevel() {
    return picturesLevel("the chocolate step");
}

// In the default case the picture depends on the candy's shape too: shape 2 with chocolate 3 gives
// "V1_C_2_3.png". The levels split here as they do in buildCandy, so that the coat fits the candy
// beneath it.
std::string ChocolateView::coatPicture(int chocolate) {
    switch (pictureLevel()) {
        case 2:
            return numbered("V2_C_%d.png", chocolate);
        case 3:
            return numbered("V3_C_%d.png", chocolate);
        default:
            return numbered("V1_C_%d_%d.png", View1Shape, chocolate);
    }
}

// The touch lock covers the one second in which stove, pan and first page arrive. The options of
// the second page and stirNext_ stay at scale 0, which leaves them no area to touch.
bool ChocolateView::buildContent() {
    lockTouch();
    buildStoveAndPan();
    buildChoices();
    buildCandy();
    dipProbe_ = Gen.GetSprite(dipProbe_, this, 0, "CloseNormal.png", design(0, 0), -20);
    dipProbe_->setScale(SCALE_RATIO);
    stirNext_ = Gen.GetSprite(stirNext_, this, 0, "btn_next.png", design(kStirNextPoint), 8);
    stirNext_->setScale(0.f);

    stove_->runAction(qe::moveTo(1.f, design(kStoveShown)));
    pan_->runAction(qe::moveTo(1.f, design(kPanShown)));
    showPage(1, 0.f, 1.f);
    Gen.SetScaleInstruction(this, design(kKnobHint), 1.f);
    unlockAfter(1.f);
    page_ = kPageOne;
    return true;
}

void ChocolateView::buildStoveAndPan() {
    stove_ = Gen.GetSprite(stove_, this, 2, "Stove.png", design(kStoveStart), 0);
    knob_ = Gen.GetSprite(knob_, stove_, 2, "C_round_btn.png", kKnobPoint, 0);
    redLamp_ = Gen.GetSprite(redLamp_, stove_, 2, "C_red_off.png", kRedLampPoint, 0);
    greenLamp_ = Gen.GetSprite(greenLamp_, stove_, 2, "C_green_off.png", kGreenLampPoint, 0);
    greenLit_ = Gen.GetSprite(greenLit_, stove_, 2, "C_green_on.png", kGreenLampPoint, 0);
    greenLit_->setVisible(false);

    pan_ = Gen.GetSprite(pan_, this, 2, "C_BB.png", design(kPanStart), 0);
    panContent_ = Gen.GetSprite(panContent_, pan_, 0, kPanContentPoint, 0);
    // Carries the melting countdown started in stir. The countdown cannot sit on panContent_,
    // since playPan stops all actions there and would drop the call to meltDone.
    meltTimer_ = Gen.GetSprite(meltTimer_, pan_, 0, Gen.GetCenter(pan_), 0);
    meltTimer_->setOpacity(0);
    panFront_ = Gen.GetSprite(panFront_, pan_, 0, "C_BF.png", Gen.GetCenter(pan_), 0);
}

void ChocolateView::buildChoices() {
    rightArrow_ = Gen.GetSprite(rightArrow_, this, 1, "C_next.png", design(kRightArrowPoint), 0);
    rightArrow_->setFlippedX(true);
    leftArrow_ = Gen.GetSprite(leftArrow_, this, 1, "C_next.png", design(kLeftArrowPoint), 0);
    // Shown only while a piece is carried or glides back to its plate.
    dragPiece_ = Gen.GetSprite(dragPiece_, this, 2, design(kOptionPoint[0]), 3);
    dragPiece_->setVisible(false);
    for (int i = 1; i <= kOptions; ++i) {
        qe::Sprite* o = Gen.GetSprite(nullptr, this, 0, numbered("C_P_%d.png", i),
                                      design(kOptionPoint[(i - 1) % 3]), 0);
        o->setScale(0.f);
        // As a child, the plate grows and shrinks with its option.
        Gen.GetSprite(nullptr, o, 0, "Choco_Plate.png", Gen.GetCenter(o), -1);
        options_[i - 1] = o;
    }
    spoon_ = Gen.GetSprite(spoon_, this, 2, "C_Spoon.png", design(kSpoonAway), 0);
}

void ChocolateView::buildCandy() {
    const int level = pictureLevel();
    candy_ = Gen.GetSprite(candy_, this, 2, design(kCandyAbove), 0);
    // The candy is placed and turned about a point at 30 percent of its height, so its resting
    // places refer to that point and not to its middle.
    candy_->setAnchorPoint({0.5f, 0.3f});
    if (level == 2) {
        candy_->setTexture(numbered("V2_Candy_%d.png", View2Flavour));
        // Read after setTexture, because the centre follows from the size of the picture.
        const qe::Vec2 c = Gen.GetCenter(candy_);
        fruitSet_ = Gen.GetSprite(fruitSet_, candy_, 0, numbered("V2_Set_Fruit_%d.png", View2Fruit),
                                  qe::Vec2{150, 327}, 0);
        fruitSet_->setFlippedY(true);
        coat_ = Gen.GetSprite(coat_, candy_, 0, "V2_C_1.png", c, 0);
    } else if (level == 3) {
        candy_->setTexture(numbered("V3_Candy_%d.png", View3Fruit));
        const qe::Vec2 c = Gen.GetCenter(candy_);
        candyBack_ =
            Gen.GetSprite(candyBack_, candy_, 0, numbered("V3_Stick_%d.png", View3Stick), c, -1);
        candyBack_->setRotation(180.f);
        coat_ = Gen.GetSprite(coat_, candy_, 0, "V3_C_1.png", c, 0);
    } else {
        candy_->setTexture(numbered("V1_S_%d_3.png", View1Shape));
        const qe::Vec2 c = Gen.GetCenter(candy_);
        coat_ = Gen.GetSprite(coat_, candy_, 0, numbered("V1_C_%d_1.png", View1Shape), c, 0);
        candyBack_ =
            Gen.GetSprite(candyBack_, candy_, 0, numbered("V1_S_%d_0.png", View1Shape), c, -1);
    }
    // The coat is there from the start but transparent. pickChocolate gives it the picture of the
    // chosen chocolate and dip fades it in.
    coat_->setOpacity(0);
}

// ---- Call-backs ----

void ChocolateView::unlockAfter(float seconds) {
    lockTouchFor(seconds);
}

void ChocolateView::TouchEnabled(float dt) {
    TouchEnable(dt);
}

void ChocolateView::Instuction(float) {
    snd.PlayEffect("closecamera.mp3");
}

// ---- Touches: each tool checked in turn ----

void ChocolateView::touchBegan(qe::Vec2 p) {
    // ready_ stays 1 after the choice; what ends the choosing is that arrows and options shrink to
    // scale 0. The lock is read anew before each check, so a handler that locks keeps the same
    // touch from starting a second tool further down.
    const bool choosing = ready_ == 1;
    for (qe::Sprite* arrow : {rightArrow_, leftArrow_})
        if (choosing && touchLock_ == 0 && arrow->boundingBox().containsPoint(p)) switchPage(arrow);
    if (knobTouched(p)) turnKnob();
    for (int i = 1; i <= kOptions; ++i)
        if (choosing && touchLock_ == 0 && options_[i - 1]->boundingBox().containsPoint(p))
            pickChocolate(i, p);
    if (touchLock_ == 0 && spoon_->boundingBox().containsPoint(p)) takeSpoon(p);
    if (touchLock_ == 0 && stirNext_->boundingBox().containsPoint(p)) moveOn();
    // page_ is kMelted as soon as stirring starts, but the candy then still hangs above the screen
    // at y 1530; moveOn brings it within reach.
    if (page_ == kMelted && touchLock_ == 0 && candy_->boundingBox().containsPoint(p)) takeCandy(p);
}

void ChocolateView::touchMoved(qe::Vec2 p) {
    if (dragChoco_ || dragSpoon_ || dragCandy_) followTool(p);
}

void ChocolateView::touchEnded(qe::Vec2) {
    if (!dragChoco_ && !dragSpoon_ && !dragCandy_) return;
    dragChoco_ = dragSpoon_ = dragCandy_ = false;
    letGoTool();
}

// Builds the Carry shared by chocolate, spoon and candy: all are judged against the pan and differ
// in the method run on success. The index given to onDrop is ignored, as there is a single target.
StepScene::Carry ChocolateView::intoPan(qe::Sprite* held, qe::Vec2 rest,
                                        void (ChocolateView::*use)()) {
    Carry c;
    c.node = held;
    c.rest = rest;
    c.meets = boxContains(held, pan_);
    c.onDrop = [this, use](int) { (this->*use)(); };
    return c;
}

// ---- Stove ----

bool ChocolateView::knobTouched(qe::Vec2 p) {
    // Once only, and whatever the touch lock says.
    return knob_->opacity() == 255 &&
           knob_->boundingBox().containsPoint(stove_->convertToNodeSpace(p));
}

void ChocolateView::turnKnob() {
    // One step below full opacity is invisible to the eye but serves as the "already turned" mark,
    // since knobTouched asks for exactly 255.
    knob_->setOpacity(254);
    Gen.ClearInstruction(this);
    knob_->runAction(
        qe::sequence(qe::rotateTo(1.f, 180.f), qe::callFunc([this] { knobTurned(); })));
}

// Runs when the one-second turn has ended, and only then do arrows and options react. The first
// page must still be showing, so the hint can start at its middle option.
void ChocolateView::knobTurned() {
    greenLit_->setVisible(true);
    Gen.SetMoveInstruction(this, options_[1]->position(), design(kPanShown), 1.f);
    ready_ = 1;
}

// ---- Choosing ----

void ChocolateView::showPage(int first, float delay, float duration) {
    for (int i = first; i < first + 3; ++i)
        options_[i - 1]->runAction(qe::sequence(qe::delayTime(delay), growTo(duration)));
}

// first is 1 or 4, which covers options_[0] to [2] or options_[3] to [5]; other values would mix
// the pages or run past the array.
void ChocolateView::hidePage(int first, float delay, float duration) {
    for (int i = first; i < first + 3; ++i)
        options_[i - 1]->runAction(qe::sequence(qe::delayTime(delay), qe::scaleTo(duration, 0.f)));
}

void ChocolateView::switchPage(qe::Sprite* arrow) {
    snd.PlayEffect("tapbutton.mp3");
    Gen.PressButton(arrow, 1);
    lockTouch();
    // Both arrows do the same: with two pages, either one leads to the other. The old page shrinks
    // in 0.2 s and the new one grows in the next 0.3 s, which together make the 0.5 s of the lock.
    const bool toSecond = page_ == kPageOne;
    hidePage(toSecond ? 1 : 4, 0.f, 0.2f);
    showPage(toSecond ? 4 : 1, 0.2f, 0.3f);
    page_ = toSecond ? kPageTwo : kPageOne;
    unlockAfter(0.5f);
}

void ChocolateView::pickChocolate(int i, qe::Vec2 p) {
    snd.PlayEffect("panal_tap.mp3");
    lockTouch();
    // The piece goes back onto its plate, which shows it again once it is there.
    Carry piece = intoPan(dragPiece_, options_[i - 1]->position(), &ChocolateView::dropChocolate);
    piece.settle = [] { return qe::hide(); };
    piece.onLetGo = [option = options_[i - 1]](Carry&) {
        option->runAction(qe::sequence(qe::delayTime(kGlideBackTime), qe::fadeTo(0.f, 255)));
    };
    pickUpTool(std::move(piece));
    dragPiece_->setTexture(numbered("C_P_%d.png", i));
    dragPiece_->setPosition(p);
    dragPiece_->setVisible(true);
    // Only the option's own picture is hidden. A piece let go early glides back, and onLetGo
    // restores the opacity after kGlideBackTime, when the carried copy has arrived.
    options_[i - 1]->setOpacity(0);  // the plate stays
    dragChoco_ = true;
    chosen_ = i;
    coat_->setTexture(coatPicture(i));
    // Set when the piece is picked up, not when it is dropped. Picking another one after letting
    // go overwrites it together with the coat, so both match the piece that reaches the pan.
    ChocoNO = i;
}

// Replaces whatever animation the pan content is running with the given frames of the chosen
// chocolate. With ChocoNO 3, frames 2 to 5 are "new_pan_mixter3_2.png" to "new_pan_mixter3_5.png";
// at 0.8 s each they take 3.2 s.
void ChocolateView::playPan(int firstFrame, int lastFrame, float perFrame, bool forever) {
    std::vector<std::string> frames;
    for (int f = firstFrame; f <= lastFrame; ++f)
        frames.push_back(numbered("new_pan_mixter%d_%d.png", ChocoNO, f));
    panContent_->stopAllActions();
    auto anim = qe::animate(std::move(frames), perFrame);
    panContent_->runAction(forever ? qe::repeatForever(std::move(anim)) : std::move(anim));
}

void ChocolateView::dropChocolate() {
    snd.PlayEffect("put_tool.mp3");
    dragChoco_ = false;
    dropTool();
    dragPiece_->setVisible(false);
    // Frame 1 is set directly, so the content shows at once; the animation goes on from frame 2.
    panContent_->setTexture(numbered("new_pan_mixter%d_%d.png", ChocoNO, 1));
    playPan(2, 5, 0.8f, false);
    for (qe::Sprite* s : {rightArrow_, leftArrow_})
        s->runAction(qe::sequence(qe::delayTime(0.2f), qe::scaleTo(0.3f, 0.f)));
    // Either page may be showing, so both are shrunk; for the hidden one this changes nothing.
    hidePage(1, 0.2f, 0.3f);
    hidePage(4, 0.2f, 0.3f);
    Gen.SetMoveInstruction(this, design(kSpoonRest), design(kPanShown), 6.6f);
    // The spoon arrives at 6 + 0.5 = 6.5 s, just before its hint at 6.6 s and the unlocking at 7
    // s. Until then it waits at x 1000, beyond the right edge.
    spoon_->runAction(qe::sequence(qe::delayTime(6.f), qe::moveTo(0.5f, design(kSpoonRest))));
    unlockAfter(7.f);
}

// ---- Stirring ----

void ChocolateView::takeSpoon(qe::Vec2 p) {
    snd.PlayEffect("panal_tap.mp3");
    lockTouch();
    pickUpTool(intoPan(spoon_, design(kSpoonRest), &ChocolateView::stir));
    spoon_->setPosition(p);
    dragSpoon_ = true;
}

void ChocolateView::stir() {
    dragSpoon_ = false;
    dropTool();
    std::vector<qe::ActionPtr> round;
    for (int k = 0; k < 4; ++k) round.push_back(qe::moveTo(kStirTimes[k], design(kStirPath[k])));
    spoon_->runAction(qe::sequence(qe::repeat(qe::sequence(std::move(round)), kStirRounds),
                                   qe::moveBy(0.3f, design(0, 100)),
                                   qe::moveBy(0.7f, design(500, 0))));
    // Runs beside the path: the spoon shows its other picture from 0.2 s to 7.2 s, when the last
    // round ends.
    spoon_->runAction(qe::sequence(
        qe::delayTime(0.2f), qe::callFunc([this] { spoon_->setTexture("C_Spoon_1.png"); }),
        qe::delayTime(7.f), qe::callFunc([this] { spoon_->setTexture("C_Spoon.png"); })));
    snd.PlayLoop("MIx_sound.mp3");
    scheduleStopSound(kStirSeconds);
    playPan(6, 9, 0.2f, true);
    // meltDone comes after 5 + 2 = 7 s, ahead of the next button at 7.5 s and the unlocking at 8
    // s.
    meltTimer_->runAction(
        qe::sequence(qe::delayTime(5.f), qe::fadeIn(2.f), qe::callFunc([this] { meltDone(); })));
    page_ = kMelted;
    Gen.PressButton(stirNext_, 1, 7.5f);
    unlockAfter(8.f);
}

void ChocolateView::meltDone() {
    // The stirring animation repeats forever, so it has to be stopped before the last frame can
    // stay.
    panContent_->stopAllActions();
    panContent_->setTexture(numbered("new_pan_mixter%d_%d.png", ChocoNO, 9));
    tool_finish(384, 370);
    play_vocal();
}

// ---- Dipping ----

void ChocolateView::moveOn() {
    snd.PlayEffect("tapbutton.mp3");
    Gen.PressButton(stirNext_, 0);
    stove_->runAction(qe::sequence(qe::delayTime(0.3f), qe::moveBy(0.7f, design(-768, 0))));
    // The pan is out of view at 1 s, waits 1.3 s and is back beside the candy at 3 s. The candy's
    // own sequence adds up to the same: 1.5 + 0.6 + 0.2 + 0.7 = 3. Hint and unlocking follow at
    // that moment, so these times have to change together.
    pan_->runAction(qe::sequence(qe::delayTime(0.3f), qe::moveBy(0.7f, design(-768, 0)),
                                 qe::delayTime(1.3f), qe::moveTo(0.7f, design(kPanAside))));
    candy_->runAction(
        qe::sequence(qe::delayTime(1.5f), qe::moveTo(0.6f, design(384, 350)), qe::delayTime(0.2f),
                     qe::spawn(qe::moveTo(0.7f, design(kCandyRest)),
                               qe::scaleTo(0.7f, 0.8f * SCALE_RATIO_X, 0.8f * SCALE_RATIO_Y))));
    scheduleInstuction(0.4f);
    // The dip is judged by the probe below-left of the finger, so the hint ends where the finger
    // must be for the probe to cover the pan: a hint that ended on the pan could never be done.
    Gen.SetMoveInstruction(this, design(kCandyRest), design(kPanAside + kProbeOffset), 3.f);
    lockTouch();
    unlockAfter(3.f);
}

void ChocolateView::takeCandy(qe::Vec2 p) {
    // Keeps touchBegan from taking the candy twice. Letting go early sets kMelted again, while
    // after a successful dip the value stays and the candy can no longer be picked up.
    page_ = kHeld;
    snd.PlayEffect("put_tool.mp3");
    lockTouch();
    Carry candy = intoPan(candy_, design(kCandyRest), &ChocolateView::dip);
    // Judged by a probe below and left of the finger, where the candy's tip is.
    candy.followers = {{dipProbe_, qe::Vec2{} - design(kProbeOffset)}};
    // Replaces the test made by intoPan, which would have judged the candy's own box.
    candy.meets = boxContains(dipProbe_, pan_);
    candy.upright = true;
    candy.onLetGo = [this](Carry&) { page_ = kMelted; };
    pickUpTool(std::move(candy));
    dragCandy_ = true;
    candy_->setPosition(p);
    // dip turns the candy back by 120, so the two angles belong together.
    candy_->runAction(qe::rotateTo(0.3f, -120.f));
}

void ChocolateView::dip() {
    dragCandy_ = false;
    dropTool();
    // After 0.2 s the candy goes down and up three times, one second each, ending at 3.2 s when
    // the pan leaves. The turn back to full size ends at 0.2 + 3 + 0.6 + 0.4 = 4.2 s, when the
    // next button is due.
    candy_->runAction(qe::sequence(
        qe::moveTo(0.2f, design(390, 510)),
        qe::repeat(
            qe::sequence(qe::moveBy(0.5f, design(-60, -20)), qe::moveBy(0.5f, design(60, 20))), 3),
        qe::delayTime(0.6f),
        qe::spawn(qe::moveTo(0.4f, design(384, 400)), growTo(0.4f), qe::rotateBy(0.4f, 120.f))));
    // Each fade starts when the candy is at its lowest, at 0.7, 1.7 and 2.7 s, so every dip makes
    // the coat denser: 80, 170, then 255.
    coat_->runAction(qe::sequence(qe::delayTime(0.7f), qe::fadeTo(0.2f, 80), qe::delayTime(0.8f),
                                  qe::fadeTo(0.2f, 170), qe::delayTime(0.8f),
                                  qe::fadeTo(0.2f, 255)));
    pan_->runAction(qe::sequence(qe::delayTime(3.2f), qe::moveBy(0.6f, design(-768, 0))));
    scheduleStopSound(7.2f);
    scheduleToolDoneSound(4.5f);
    showNextButton(4.2f);
    unlockAfter(4.5f);
}

SceneRecord ChocolateView::record() {
    SceneRecord r("ChocolateView", &ChocolateView::createScene);
    r.frame = usualFrame()
                  .oneNextButton()
                  .moreStill()
                  .doneWith(DoneEffect::SureChime)
                  .doneParticlesFrom("FullPartical.plist")
                  .doneAt({384, 430});
    r.flow = {{1, [] { return SceneFlow::viaLoading(RouteCode::Decoration, true); }}};
    return r;
}
