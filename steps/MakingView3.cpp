/*
 * Runs a scene where three ingredients and then a mixer are dragged, one at a time and in a fixed
 * order, to a bowl. stage_ names the one tool a touch may take; pickUp swaps the resting sprite
 * for a copy under the finger and hands the base class a Carry, whose drop call reaches use and
 * from there pour or mix. A pour moves stage_ on at once, while touches stay locked until its
 * animations settle. The mixer leaves stage_ as it is, and mixingOver sets mixingDone_ to refuse
 * further touches. Tools count from 1, so arrays are read at k - 1.
 */
#include "steps/MakingView3.h"

#include <cstdio>
#include <string>

#include "app/Globals.h"
#include "app/PlaySound.h"
#include "app/SceneRecord.h"
#include "engine/core/Actions.h"
#include "engine/core/Sprite.h"
#include "toolkit/GeneratorClass.h"
#include "toolkit/Particles.h"
#include "toolkit/SceneActions.h"
#include "toolkit/SceneFactory.h"

namespace {

constexpr int kIngredients = MakingView3::kIngredients;

// ---- Layout: design coordinates as written ----
constexpr qe::Vec2 kBowlAt{384, 330};
constexpr qe::Vec2 kRest[MakingView3::kTools] = {{590, 700}, {385, 700}, {185, 670}, {407, 697}};
constexpr qe::Vec2 kMixerAbove{407, 1200};
constexpr qe::Vec2 kMixAt{440, 500};
constexpr qe::Vec2 kPraiseAt{384, 332};
constexpr int kCopyZ = 5;
constexpr int kBowlFrontZ = 5;
constexpr int kCreamTopZ = 2;
constexpr int kMilkZ = 1;
constexpr int kLabelZ = -2;
constexpr int kCreamPictureZ = -1;
constexpr int kParticleZ = 100;
constexpr float kHintDelay = 0.5f;

// How each ingredient is poured; the next tool unlocks, is hinted at and the pour is praised
// `settle` seconds later.
struct Pour {
    qe::Vec2 at;
    // -1 goes with the pour made from the right of the bowl (x 580 against the bowl's 384), 1 with
    // those made from the left (x 170).
    int direction;
    float angle;
    float settle;
};
// Row k - 1 belongs to stage k. Vanilla settles later than the others because the mixer must
// arrive first: it starts at 3.5 s and slides for 0.7 s, which gives 4.2 s.
constexpr Pour kPour[kIngredients] = {
    {{580, 520}, -1, 60, 3.5f},
    {{170, 500}, 1, 90, 3.5f},
    {{170, 500}, 1, 60, 4.2f},
};

// What ShowPartical shows for pour effect 1 (milk), 2 (cream), 3 (vanilla).
struct PourEffect {
    const char* particles;
    qe::Vec2 at;
    const char* loop;
};
constexpr PourEffect kPourEffect[kIngredients] = {
    {"MilkPartical.plist", {455, 530}, "mix_water.mp3"},
    {"CreamPartical.plist", {310, 490}, "CreamSound.mp3"},
    {"VanilaPartical.plist", {285, 495}, "mix_suger.mp3"},
};
constexpr float kPourEffectAfter = 0.5f;
constexpr float kPourSoundLasts = 2.f;

// The mixing, counted from the moment the mixer covers the bowl.
constexpr float kBeating = 6.f;
constexpr float kMixSoundLasts = 6.2f;
constexpr float kMixDoneSound = 6.3f;
// Leaves room for the mixer's whole run in mix: 0.2 + 6 + 0.6 + 0.6 = 7.4 s, so it has gone before
// the scene is declared over.
constexpr float kMixOver = 8.f;

}  // namespace

std::shared_ptr<qe::Scene> MakingView3::createScene() {
    return makeScene<MakingView3>("MakingView3");
}

qe::Vec2 MakingView3::restPlace(int k) {
    return kRest[k - 1];
}

// The mixer has no panel, so 4 must be caught before the array, whose last index is 2. copy splits
// the same way.
qe::Sprite* MakingView3::tool(int k) const {
    return k == kMixer ? restingMixer_ : panel_[k - 1];
}

qe::Sprite* MakingView3::copy(int k) const {
    return k == kMixer ? mixerInHand_ : copy_[k - 1];
}

bool MakingView3::buildContent() {
    buildBowlAndPanels();
    buildMixer();
    doneEffectNode_ = bowl_;

    stage_ = kMilk;
    // Touches open only after the sprites exist, since touchBegan uses the due tool without a null
    // check.
    unlockTouch();
    hintFrom(restPlace(kMilk), kHintDelay);
    return true;
}

void MakingView3::buildBowlAndPanels() {
    bowl_ = Gen.GetSprite(bowl_, this, 2, "V3_BB.png", design(kBowlAt), 0);
    const qe::Vec2 inBowl = Gen.GetCenter(bowl_);
    for (int k = 1; k <= kIngredients; ++k) {
        // The z is k, so vanilla (3) lies above cream (2), and both stay below the bowl's front at
        // 5. Scale 0 hides a layer until fillBowl grows it.
        layer_[k - 1] =
            Gen.GetSprite(nullptr, bowl_, 0, numbered("V3_Use_Obj_%d.png", k), inBowl, k);
        layer_[k - 1]->setScale(0.f);
        panel_[k - 1] = Gen.GetSprite(nullptr, this, 2, numbered("V3_Panal_%d.png", k),
                                      design(kRest[k - 1]), k);
        label_[k - 1] = Gen.GetSprite(nullptr, panel_[k - 1], 0, numbered("V3_Panal_%d1.png", k),
                                      Gen.GetCenter(panel_[k - 1]), kLabelZ);
    }
    creamTop_ = Gen.GetSprite(creamTop_, bowl_, 0, "V3_Use_Obj_21.png", inBowl, kCreamTopZ);
    creamTop_->setScale(0.f);
    bowlFront_ = Gen.GetSprite(bowlFront_, bowl_, 0, "V3_BF.png", inBowl, kBowlFrontZ);
    // The cream panel shows its tub behind it.
    Gen.GetSprite(nullptr, panel_[1], 0, "V3_Use_2.png", Gen.GetCenter(panel_[1]), kCreamPictureZ);
    // The copies in the hand are hidden until picked up and after they glide back.
    for (int k = 1; k <= kIngredients; ++k) {
        copy_[k - 1] = Gen.GetSprite(nullptr, this, 2, numbered("V3_Use_%d.png", k),
                                     design(restPlace(k)), kCopyZ);
        copy_[k - 1]->setVisible(false);
    }
    // Created without a picture: the milk animation in fillBowl supplies its frames.
    milk_ = Gen.GetSprite(milk_, bowl_, 0, inBowl, kMilkZ);
}

void MakingView3::buildMixer() {
    // Waits at y 1200 until the vanilla pour sends it down to 697. The mixer in hand is placed at
    // that lower spot from the start.
    restingMixer_ = Gen.GetSprite(restingMixer_, this, 2, "V1_P_O_4.png", design(kMixerAbove), 0);
    mixerInHand_ =
        Gen.GetSprite(mixerInHand_, this, 2, "V1_U_O_4.png", design(restPlace(kMixer)), 0);
    mixerInHand_->setVisible(false);
    // A child of the mixer in hand, so the beaters follow its moves while they play their own
    // animation.
    beaters_ =
        Gen.GetSprite(beaters_, mixerInHand_, 0, "V1_U_O_41.png", Gen.GetCenter(mixerInHand_), 0);
}

// ---- Call-backs ----

void MakingView3::ShowPartical(float) {
    // pourEffect_ is 0 until the first pour and this method is public, so an early call must not
    // read row -1.
    if (pourEffect_ < 1 || pourEffect_ > kIngredients) return;
    const PourEffect& e = kPourEffect[pourEffect_ - 1];
    auto particles = makeParticles(e.particles);
    particles->setScale(SCALE_RATIO_X, SCALE_RATIO_Y);
    particles->setPosition(design(e.at));
    addChild(std::move(particles), kParticleZ);
    snd.PlayLoop(e.loop);
    scheduleStopSound(kPourSoundLasts);
}

void MakingView3::hintFrom(qe::Vec2 designFrom, float delay) {
    Gen.SetMoveInstruction(this, design(designFrom), bowl_->position(), delay);
}

void MakingView3::praiseAfter(float seconds) {
    runAction(after(seconds, qe::callFunc([this] {
                        play_vocal();
                        tool_finish(kPraiseAt.x, kPraiseAt.y);
                    })));
}

void MakingView3::unlockAfter(float seconds) {
    lockTouchFor(seconds);
}

// ---- Touches ----

void MakingView3::touchBegan(qe::Vec2 p) {
    // pickUp takes the touch lock, so a second finger cannot grab a tool while one is being
    // carried.
    if (touchLock_ != 0 || mixingDone_) return;
    qe::Sprite* due = tool(stage_);
    // A hidden tool is not there to be taken: between the end of the beating and the moment
    // the mixer is put away, its rest place is empty.
    if (!due->isVisible() || !due->boundingBox().containsPoint(p)) return;
    pickUp(stage_, p);
}

void MakingView3::touchMoved(qe::Vec2 p) {
    for (int k = 1; k <= kTools; ++k) {
        if (!dragging_[k - 1]) continue;
        followTool(p);
        return;
    }
}

void MakingView3::touchEnded(qe::Vec2) {
    for (int k = 1; k <= kTools; ++k) {
        // After a drop over the bowl, use has already cleared the flag, so lifting the finger then
        // does nothing. Only a tool still in hand is let go.
        if (!dragging_[k - 1]) continue;
        dragging_[k - 1] = false;
        letGoTool();
    }
}

// ---- Stages ----

void MakingView3::pickUp(int k, qe::Vec2 p) {
    snd.PlayEffect("panal_tap.mp3");
    lockTouch();
    // Only onLetGo shows the resting tool again, so a tool that has been used stays hidden.
    tool(k)->setVisible(false);
    // The copy in the hand goes back to its tool and hides, and the tool shows again.
    Carry held;
    held.node = copy(k);
    held.rest = design(restPlace(k));
    // Decided during the move: the copy is used the moment it covers the bowl.
    held.meets = boxContains(copy(k), bowl_);
    held.onDrop = [this, k](int) { use(k); };
    held.settle = [] { return qe::hide(); };
    // The wait equals the glide back, so the resting tool appears as the copy gets home and hides.
    held.onLetGo = [this, k](Carry&) { tool(k)->runAction(after(kGlideBackTime, qe::show())); };
    held.hintFrom = design(restPlace(k));
    held.hintTo = bowl_->position();
    pickUpTool(std::move(held));
    copy(k)->setPosition(p);
    copy(k)->setVisible(true);
    dragging_[k - 1] = true;
}

void MakingView3::use(int k) {
    // Cleared first, so the finger that is still down no longer moves or releases this tool.
    dragging_[k - 1] = false;
    dropTool();
    if (k == kMixer)
        mix();
    else
        pour(k);
}

// Everything here is timed from the drop: particles and sound at 0.5 s, then the hint, the praise
// and the end of the lock together at row.settle.
void MakingView3::pour(int k) {
    const Pour& row = kPour[k - 1];
    Gen.FillAction(copy_[k - 1], design(row.at), row.direction, row.angle);
    fillBowl(k);
    // Set before the delayed call, which reads it only when it fires.
    pourEffect_ = k;
    scheduleOnce([this](float dt) { ShowPartical(dt); }, kPourEffectAfter, "");
    if (k == kVanilla)
        restingMixer_->runAction(after(3.5f, qe::moveTo(0.7f, design(restPlace(kMixer)))));
    // After vanilla, k + 1 is kMixer, which has its own entry in kRest, so the hint needs no
    // special case.
    hintFrom(restPlace(k + 1), row.settle);
    praiseAfter(row.settle);
    unlockAfter(row.settle);
    stage_ = k + 1;
}

void MakingView3::fillBowl(int k) {
    const auto grow = [](qe::Sprite* s) { s->runAction(after(1.f, qe::scaleTo(2.f, 1.f))); };
    // Milk plays four frames of 0.3 s, from 1.2 s to 2.4 s; cream and vanilla grow from 1 s to 3
    // s. Both end before the shortest settle time of 3.5 s.
    switch (k) {
        case kMilk:
            milk_->runAction(after(1.2f, qe::animate({"v3_bowl_milk1.png", "v3_bowl_milk2.png",
                                                      "v3_bowl_milk3.png", "v3_bowl_milk4.png"},
                                                     0.3f)));
            break;
        case kCream:
            grow(layer_[1]);
            grow(creamTop_);
            break;
        case kVanilla:
            grow(layer_[2]);
            break;
        default:
            break;
    }
}

// The parts run side by side and have to agree in length. The beaters take 0.2 s plus 30 rounds of
// two 0.1 s frames, 6.2 s in all; the cream takes 0.8 s plus 18 rounds of 0.3 s, also 6.2 s, and
// the sound is stopped at the same moment.
void MakingView3::mix() {
    mixerInHand_->runAction(qe::sequence(qe::moveTo(0.2f, design(kMixAt)), qe::delayTime(kBeating),
                                         qe::moveBy(0.6f, design(0, 100)),
                                         qe::moveBy(0.6f, design(600, 0))));
    beaters_->runAction(qe::sequence(
        qe::delayTime(0.2f), qe::animate({"V1_Mixer_Ani_1.png", "V1_Mixer_Ani_2.png"}, 0.1f, 30),
        qe::callFunc([this] { beaters_->setTexture("V1_U_O_41.png"); })));
    creamTop_->runAction(qe::sequence(
        qe::animate({"V3_C_Ani_1.png", "V3_C_Ani_2.png"}, 0.2f, 2),
        qe::animate({"V3_C_Ani_3.png", "V3_C_Ani_4.png", "V3_C_Ani_5.png"}, 0.1f, 18)));
    // The layers are gone by 2.5 s. creamTop_ is not in layer_, so it stays and shows the mixture
    // being beaten.
    for (qe::Sprite* layer : layer_) layer->runAction(after(1.f, qe::fadeOut(1.5f)));
    snd.PlayLoop("mixrunning.mp3");
    scheduleStopSound(kMixSoundLasts);
    unlockAfter(kBeating);
    scheduleToolDoneSound(kMixDoneSound);
    showNextButton(kMixOver);
    runAction(after(kMixOver, qe::callFunc([this] { mixingOver(); })));
}

void MakingView3::mixingOver() {
    // Hidden since it was picked up; it stays so.
    restingMixer_->setVisible(false);
    // stage_ still says kMixer, so this flag is what closes touchBegan from now on.
    mixingDone_ = true;
}

SceneRecord MakingView3::record() {
    SceneRecord r("MakingView3", &MakingView3::createScene);
    r.frame = usualFrame();
    r.flow = {{1, [] { return SceneFlow::direct("FillingView3"); }}};
    return r;
}
