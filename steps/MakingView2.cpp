/*
 * Lets the player choose a fruit from three pages and pours its juice into a bowl. buildContent
 * places everything and swap brings in the current page; touchBegan then leads to turnPage or
 * pickUp. pickUp fills a Carry whose callbacks decide what follows: a drop over the bowl calls
 * pour, a miss sends the copy back to its fruit. One sprite, dragged_, serves as the copy for
 * whichever fruit is held, while the fruit itself is hidden. stage_ moves from Choosing to Pouring
 * to Poured and does not go back, so one pour ends the choosing.
 */
#include "steps/MakingView2.h"

#include <string>

#include "app/Globals.h"
#include "app/PlaySound.h"
#include "app/SceneRecord.h"
#include "engine/core/Actions.h"
#include "engine/core/Sprite.h"
#include "engine/render/ProgressSprite.h"
#include "toolkit/GeneratorClass.h"
#include "toolkit/Particles.h"
#include "toolkit/SceneActions.h"
#include "toolkit/SceneFactory.h"

namespace {

// ---- Layout: design coordinates as written ----
struct FruitSpot {
    int page;
    qe::Vec2 at;
};
// Row i describes fruit i + 1. Pages 1 and 2 use the same three places (fruits 1 and 4 both stand
// at 274, 755), so fruits of other pages must be shrunk away.
constexpr FruitSpot kFruit[MakingView2::kFruits] = {
    {1, {274, 755}}, {1, {384, 755}}, {1, {494, 755}}, {2, {274, 755}},
    {2, {384, 755}}, {2, {494, 755}}, {3, {329, 755}}, {3, {439, 755}},
};
constexpr qe::Vec2 kBowlAt{384, 400};
constexpr qe::Vec2 kNextArrowAt{708, 740};
constexpr qe::Vec2 kPrevArrowAt{60, 740};
constexpr qe::Vec2 kHintFrom{384, 755};  // the middle fruit of the first page
constexpr qe::Vec2 kPourAt{220, 690};
constexpr qe::Vec2 kPourLeaves{-300, 690};
constexpr qe::Vec2 kStreamAt{360, 687};

constexpr int kDraggedZ = 10;
constexpr int kFillZ = 2;
constexpr int kBowlFrontZ = 3;
constexpr int kStreamZ = 1;

constexpr float kArrowsIn = 0.5f;
constexpr float kHintDelay = 1.f;
constexpr float kPageLock = 0.5f;
constexpr float kHeldAngle = 20.f;
constexpr float kPourAngle = 90.f;
constexpr float kPourHold = 5.f;
constexpr float kStreamAfter = 0.5f;
constexpr float kStreamSound = 4.9f;
constexpr float kFillAfter = 1.f;
constexpr float kFillTime = 4.5f;
// Equal to kFillAfter + kFillTime, 1 + 4.5 s: the juice is at the top when the button and the
// unlock come. Change them together.
constexpr float kPoured = 5.5f;
constexpr float kBackTime = 0.5f;
constexpr float kBackTurn = 0.2f;
// Covers kBackTime + kBackTurn, 0.5 + 0.2 s, the copy's glide and its turn upright.
constexpr float kBackLock = 0.7f;

}  // namespace

std::shared_ptr<qe::Scene> MakingView2::createScene() {
    return makeScene<MakingView2>("MakingView2");
}

// Takes a 1-based fruit number; anything outside 1 to kFruits gives 0, which is no page.
int MakingView2::pageOf(int fruit) {
    return fruit >= 1 && fruit <= kFruits ? kFruit[fruit - 1].page : 0;
}

// ---- Building ----

bool MakingView2::buildContent() {
    // The copy in the hand: hidden until the first pick-up.
    dragged_ = Gen.GetSprite(dragged_, this, 2, design(kBowlAt), kDraggedZ);
    dragged_->setVisible(false);
    for (int i = 0; i < kFruits; ++i) {
        fruits_[i] = Gen.GetSprite(fruits_[i], this, 2, numbered("V2_FB_%d.png", i + 1),
                                   design(kFruit[i].at), 0);
        // Starts at nothing, so that swap can grow the fruits of the first page.
        fruits_[i]->setScale(0.f);
    }
    bowlBack_ = Gen.GetSprite(bowlBack_, this, 2, "V2_CB.png", design(kBowlAt), 0);

    // Juice of the chosen fruit, growing from the bowl's bottom edge up.
    auto fill = qe::ProgressSprite::create(qe::Sprite::create());
    // The raw pointer is taken before addChild receives the owning one; after the move, fill can
    // no longer supply it.
    fill_ = fill.get();
    fill_->setMidpoint({0.5f, 0.f});
    fill_->setBarChangeRate({0.f, 1.f});
    fill_->setPercentage(0.f);
    fill_->setPosition(design(kBowlAt));
    fill_->setScale(SCALE_RATIO_X, SCALE_RATIO_Y);
    addChild(std::move(fill), kFillZ);
    doneEffectNode_ = fill_;

    // Drawn above the juice (2) and the stream (1), with the bowl's back at 0, so both appear to
    // be inside the glass.
    bowlFront_ = Gen.GetSprite(bowlFront_, this, 2, "V2_CF.png", design(kBowlAt), kBowlFrontZ);

    nextArrow_ = Gen.GetSprite(nextArrow_, this, 1, "C_next.png", design(kNextArrowAt), 0);
    nextArrow_->setFlippedX(true);
    prevArrow_ = Gen.GetSprite(prevArrow_, this, 1, "C_next.png", design(kPrevArrowAt), 0);
    for (qe::Sprite* arrow : {nextArrow_, prevArrow_}) {
        arrow->setScale(0.f);
        Gen.PressButton(arrow, 1, kArrowsIn);
    }

    hintToBowl();
    stage_ = Stage::Choosing;
    // Set before swap, which reads page_ to decide which fruits grow.
    page_ = 1;
    swap();
    return true;
}

void MakingView2::hintToBowl() {
    Gen.SetMoveInstruction(this, design(kHintFrom), bowlBack_->position(), kHintDelay);
}

// ---- Page change ----

void MakingView2::swap() {
    for (int i = 0; i < kFruits; ++i) {
        qe::Sprite* fruit = fruits_[i];
        // Ends a scaling still under way from the last page change, and also a delayed show left
        // by onLetGo, which is why visibility is set directly next.
        fruit->stopAllActions();
        fruit->setVisible(true);  // none is in the hand while the page can change
        if (kFruit[i].page == page_)
            fruit->runAction(after(0.2f, qe::scaleTo(0.3f, SCALE_RATIO_X, SCALE_RATIO_Y)));
        else
            fruit->runAction(qe::scaleTo(0.2f, 0.f));
    }
    // A copy left lying over its fruit after a failed drag goes with that fruit's page; left
    // behind it would cover the fruit of the new page at the same place.
    if (!dragging_) dragged_->setVisible(false);
}

// The page wraps both ways: from 3, +1 gives 4 and becomes 1; from 1, -1 gives 0 and becomes 3.
// The lock of 0.5 s lasts as long as the new fruits need, a 0.2 s wait and 0.3 s of growing.
void MakingView2::turnPage(qe::Sprite* arrow, int by) {
    snd.PlayEffect("panal_tap.mp3");
    Gen.PressButton(arrow, 1);
    page_ += by;
    if (page_ > kPages) page_ = 1;
    if (page_ < 1) page_ = kPages;
    swap();
    lockTouchFor(kPageLock);
}

// ---- Touches ----

void MakingView2::touchBegan(qe::Vec2 p) {
    if (touchLock_ != 0 || stage_ != Stage::Choosing) return;
    // Scale 0 (before they pop in, and on other pages): empty boxes that cannot be hit.
    // A fruit in the hand is hidden.
    auto hit = [p](const qe::Node* n) {
        return n->isVisible() && n->boundingBox().containsPoint(p);
    };
    if (hit(nextArrow_)) {
        turnPage(nextArrow_, +1);
        return;
    }
    if (hit(prevArrow_)) {
        turnPage(prevArrow_, -1);
        return;
    }
    for (int i = 1; i <= kFruits; ++i) {
        if (hit(fruits_[i - 1])) {
            pickUp(i, p);
            return;
        }
    }
}

// Tests only dragging_, not the touch lock, because pickUp itself holds that lock during the drag.
void MakingView2::touchMoved(qe::Vec2 p) {
    if (dragging_) followTool(p);
}

void MakingView2::touchEnded(qe::Vec2) {
    // pour clears dragging_ as well, so lifting the finger after a successful drop does not also
    // let the tool go.
    if (!dragging_) return;
    dragging_ = false;
    letGoTool();
}

void MakingView2::pickUp(int i, qe::Vec2 p) {
    snd.PlayEffect("panal_tap.mp3");
    lockTouch();
    // Overwritten at every pick-up, so the last fruit held counts; ShowPartical builds the
    // stream's file name from it.
    View2Flavour = i;
    picked_ = i;
    // The held copy goes back to its fruit, which shows again once the copy is there.
    Carry copy;
    copy.node = dragged_;
    copy.rest = fruits_[i - 1]->position();
    // Decided during the move: the copy over the bowl's centre pours.
    copy.meets = boxContains(dragged_, bowlBack_);
    copy.onDrop = [this](int) { pour(); };
    copy.glideTime = kBackTime;
    copy.settle = [] { return qe::rotateTo(kBackTurn, 0.f); };
    copy.unlockAfter = kBackLock;
    copy.onLetGo = [this](Carry&) {
        fruits_[picked_ - 1]->runAction(after(kBackLock, qe::show()));
    };
    copy.hintFrom = design(kHintFrom);
    copy.hintTo = bowlBack_->position();
    copy.hintDelay = kHintDelay;
    pickUpTool(std::move(copy));
    dragged_->setTexture(numbered("V2_FB_%d.png", i));
    dragged_->setPosition(p);
    dragged_->setRotation(kHeldAngle);
    dragged_->setVisible(true);
    fruits_[i - 1]->setVisible(false);
    // The juice still stands at 0 percent while choosing, so the change of picture is not seen.
    fill_->setTexture(numbered("V2_FC_%d.png", i));
    dragging_ = true;
}

void MakingView2::pour() {
    dragging_ = false;
    dropTool();
    stage_ = Stage::Pouring;
    dragged_->runAction(qe::sequence(
        qe::moveTo(0.2f, design(kPourAt)), qe::rotateTo(0.3f, kPourAngle), qe::delayTime(kPourHold),
        qe::rotateTo(0.3f, 0.f), qe::moveTo(0.7f, design(kPourLeaves))));
    // Arrows and fruits shrink away for good: nothing here grows them again after the pour.
    for (qe::Sprite* arrow : {nextArrow_, prevArrow_}) {
        arrow->stopAllActions();
        arrow->runAction(qe::scaleTo(0.2f, 0.f));
    }
    for (qe::Sprite* fruit : fruits_) {
        fruit->stopAllActions();
        fruit->runAction(qe::scaleTo(0.2f, 0.f));
    }
    scheduleOnce([this](float dt) { ShowPartical(dt); }, kStreamAfter, "");
    fill_->runAction(after(kFillAfter, qe::progressTo(kFillTime, 100.f)));

    showNextButton(kPoured);
    scheduleToolDoneSound(kPoured);
    // The lock taken at the pick-up holds until the bowl is full.
    unlockTouchAfter(kPoured);
    // Set at the same moment as the unlock. touchBegan accepts only Choosing, so the arrows and
    // fruits stay dead although touch is open again.
    scheduleOnce([this](float) { stage_ = Stage::Poured; }, kPoured, "poured");
}

void MakingView2::ShowPartical(float) {
    // Down from kDraggedZ to below kStreamZ, so the stream is drawn over the fruit. By now, at 0.5
    // s, the fruit has moved (0.2 s) and tilted (0.3 s).
    dragged_->setLocalZOrder(0);
    auto stream = makeParticles(numbered("FLPartical_%d.plist", View2Flavour));
    stream->setScale(SCALE_RATIO_X, SCALE_RATIO_Y);
    stream->setPosition(design(kStreamAt));
    addChild(std::move(stream), kStreamZ);
    snd.PlayLoop("mix_water.mp3");
    // The loop starts at 0.5 s and ends 4.9 s later, at 5.4 s, just before the bowl is full.
    scheduleStopSound(kStreamSound);
}

SceneRecord MakingView2::record() {
    SceneRecord r("MakingView2", &MakingView2::createScene);
    r.route = RouteCode::LevelStart2;
    r.frame = usualFrame().moreAt(frame::kMoreFar).eyeDoneAfterParticles();
    // The next scene is the same for every fruit; the choice itself travels in View2Flavour.
    r.flow = {{1, [] { return SceneFlow::direct("FruitCutting"); }}};
    return r;
}
