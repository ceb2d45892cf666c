/*
 * Plays a fruit-cutting step as a chain of stages: choose a fruit, make the cuts, press the done
 * button, tip the slices into a bowl, pour the bowl into a cup and put the lid on. Level 4 starts
 * at the cutting, and only level 2 goes through the bowl and lid stages; the others finish after
 * the tipping. Each touch goes to the tool of the current stage, which is carried until it meets
 * its target and a callback moves the scene on. The sprites in parts_ run side by side on fixed
 * delays, so the touch locks, hints and effects are timed to the same sums. Change one duration
 * and the others that count on it must follow.
 */
#include "steps/FruitCutting.h"

#include <string>
#include <vector>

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

using Side = FruitCutting::Side;

// ---- Layout: design coordinates as written ----
constexpr qe::Vec2 kBoardAt{384, 300};
constexpr qe::Vec2 kKnifeAbove{670, 1300};
constexpr qe::Vec2 kKnifeHome{670, 200};
constexpr qe::Vec2 kSelectTextAt{384, 770};
// Plates 1 to 3 and 4 to 6 stand in nearly the same three places, so only one group may be grown
// at a time; swap() keeps it so.
constexpr qe::Vec2 kPlateAt[FruitCutting::kPlates] = {{158, 641}, {389, 647}, {616, 644},
                                                      {159, 642}, {390, 647}, {618, 645}};
// Plate fruit k in its plate's own coordinates.
constexpr qe::Vec2 kPlateFruitAt[FruitCutting::kPlates] = {{107, 86}, {98, 75},  {108, 76},
                                                           {107, 72}, {110, 80}, {108, 98}};
constexpr qe::Vec2 kNextArrowAt{708, 740};
constexpr qe::Vec2 kPrevArrowAt{60, 740};
constexpr qe::Vec2 kHalfAt[2] = {{490, 340}, {250, 370}};  // right, left
constexpr qe::Vec2 kCupAbove{530, 1530};
constexpr qe::Vec2 kBowlOut{-200, 300};
constexpr qe::Vec2 kLidPanelAt{900, 280};
// The cup's parts in the cup's own coordinates (280 x 480): the fruit in the juice, and the lid
// on its rim, which puts the lid at (384, 630) when the cup stands at (384, 400), where the lid
// panel is dropped.
constexpr qe::Vec2 kCupFruitAt{130, 235};
constexpr qe::Vec2 kCupLidAt{140, 470};

constexpr int kKnifeZ = 5;
constexpr int kKnifeHeldZ = 4;
constexpr int kSelectTextZ = 3;
constexpr int kLineZ = 4;
constexpr int kBowlZ = 2;
constexpr int kProbeZ = -5;
constexpr int kEffectZ = 100;
constexpr int kBurstZ = 20;

// ---- The cuts of each fruit ----
struct FruitCuts {
    // Indexed by cutStep_ - 1. In each half the first line lies further right than the second, as
    // 515 and 430 for fruit 1, because the slices come off from the right-hand side.
    float rightX[2];  // cut lines of the right half, first and second
    float leftX[2];
    qe::Vec2 piece[FruitCutting::kBowlPieces];  // pieces in the bowl's own coordinates
};
constexpr float kRightLineY = 350;
constexpr float kLeftLineY = 370;
// clang-format off
constexpr FruitCuts kFruitCuts[6] = {
    {{515, 430}, {275, 190}, {{171, 88}, {246, 77}, {132, 118}, {280, 108}, {189, 111}, {112, 146}, {211, 159}, {311, 143}, {160, 125}}},
    {{509, 439}, {269, 202}, {{172, 74}, {242, 71}, {291, 99}, {202, 89}, {131, 100}, {110, 131}, {197, 127}, {269, 136}, {315, 145}}},
    {{513, 440}, {273, 201}, {{167, 76}, {211, 66}, {272, 63}, {136, 99}, {212, 101}, {291, 101}, {109, 131}, {192, 134}, {282, 139}}},
    {{506, 437}, {261, 192}, {{126, 120}, {165, 105}, {216, 108}, {267, 114}, {104, 149}, {156, 139}, {208, 137}, {249, 139}, {282, 169}}},
    {{520, 440}, {282, 200}, {{158, 91}, {200, 81}, {250, 79}, {119, 111}, {173, 96}, {224, 92}, {285, 100}, {106, 138}, {210, 139}}},
    {{536, 447}, {298, 204}, {{301, 100}, {240, 82}, {177, 86}, {132, 110}, {97, 136}, {208, 136}, {273, 133}, {331, 141}, {159, 148}}},
};
// clang-format on

// The knife's stroke: it comes in beside the line at this height and goes down.
constexpr float kStrokeY[2] = {370, 400};  // right, left
// The probe rides 60 to the left of the knife and 100 above it. The stroke starts 60 to the right
// of a line, so at that moment the probe is level with the line in x.
constexpr float kProbeOffsetX = -60, kProbeOffsetY = 100;
constexpr float kStrokeOffsetX = 60;
constexpr qe::Vec2 kStroke{0, -190};
constexpr qe::Vec2 kPiecesApart{12, 0};
constexpr qe::Vec2 kKnifeLeaves{400, 0};

// ---- Tipping ----
constexpr qe::Vec2 kBoardAside{1152, 300};
constexpr qe::Vec2 kBoardOverBowl{580, 650};
constexpr qe::Vec2 kBoardOut{1150, 650};
constexpr float kTilt = -25;
constexpr qe::Vec2 kLayerAside{768, 0};
// The board itself goes from (1152, 300) to (580, 650), a move of (-572, 350). The slices move 20
// further left and 20 higher, so they end slightly shifted on the board.
constexpr qe::Vec2 kLayerOverBowl{-592, 370};
// Extra wait of each slice once it has tilted. It shrinks by 0.2 from slice to slice, so the first
// one in the array falls last: 1.3 s for the first right slice, 0.3 s for the last left one.
constexpr float kFirstDrop = 1.3f, kDropStep = 0.2f;
constexpr float kKnifeOutY = -400;
constexpr qe::Vec2 kBowlIn{300, 300};
constexpr qe::Vec2 kBowlSmallAt{150, 350};
// Must lead from kBowlIn to kBowlSmallAt: (300, 300) plus (-150, 50) is (150, 350). The hint and
// the bowl's resting place use kBowlSmallAt directly.
constexpr qe::Vec2 kBowlSmallMove{-150, 50};
constexpr float kBowlSmall = 0.7f;
constexpr qe::Vec2 kCupWaits{530, 400};
constexpr qe::Vec2 kTippedBurstAt{315, 321};
// The moment the cup arrives in tip(): 8.2 s of waiting plus a move of 0.8 s.
constexpr float kTippedLevel2 = 9.f;
constexpr float kTippedOthers = 7.5f;

// ---- Cup and lid ----
constexpr qe::Vec2 kBowlPoursAt{330, 770};
constexpr float kBowlPourAngle = 60;
constexpr float kCupX = 384;
constexpr float kLidPanelX = 630;
constexpr qe::Vec2 kLidPanelHome{kLidPanelX, 280};  // after the pour
constexpr qe::Vec2 kLidTarget{384, 631};
constexpr qe::Vec2 kLidDropAt{387, 630};
constexpr qe::Vec2 kDoneBurstAt{384, 512};

constexpr qe::Vec2 kBoardEffectAt{520, 690};
constexpr qe::Vec2 kCupEffectAt{400, 740};

// Layer i (from 0) of a half: picture 3 is the outer slice the first cut takes off.
std::string layerPicture(int fruit, int i) {
    return numbered("V2_U_F_%d_%d.png", fruit, FruitCutting::kLayers - i);
}

// For sprites built at scale 0. The wait of 0.2 s lets the outgoing plates of swap() shrink away
// first, as both groups share their places; the whole takes 0.5 s, which other timers here count
// on.
qe::ActionPtr growIn() {
    return after(0.2f, qe::scaleTo(0.3f, SCALE_RATIO_X, SCALE_RATIO_Y));
}

qe::Sprite* add(qe::Node* parent, int type, const std::string& file, qe::Vec2 at, int z) {
    return Gen.GetSprite(nullptr, parent, type, file, at, z);
}

}  // namespace

std::shared_ptr<qe::Scene> FruitCutting::createScene() {
    return makeScene<FruitCutting>("FruitCutting");
}

// The result counts from 1 and picks the row of kFruitCuts, so the stored choice must be 1 to 6.
// In level 2 or 3 it is up to date only once choose() has written it.
int FruitCutting::levelFruit() {
    switch (LEVEL) {
        case 2:
            return View2Fruit;
        case 3:
            return View3Fruit;
        case 4:
            return View4Fruit;
        default:
            return 1;
    }
}

// ---- Building ----

bool FruitCutting::buildContent() {
    Parts& s = parts_;
    s.board = add(this, 2, "V1_Wood.png", design(kBoardAt), 0);
    s.knife = add(this, 2, "V1_Knife.png", design(kKnifeAbove), kKnifeZ);
    // Level four has nothing to choose.
    s.selectText = add(this, 0, "SelectText.png", design(kSelectTextAt), kSelectTextZ);
    s.selectText->setVisible(LEVEL != 4);
    buildPlates();
    buildHalves();
    // Only level 2 has a cup. choose() and tip() test LEVEL before they use it, and the pouring
    // and the lid are reached only through Stage::Tipped, which tip() enters in level 2 alone.
    if (LEVEL == 2) buildCup();
    buildBowl();
    s.lidPanel = add(this, 2, "V2_Panal_Cap.png", design(kLidPanelAt), 0);
    // Only its box counts: it follows the knife and is never drawn.
    s.probe = add(this, 0, "CloseNormal.png", design(kKnifeHome), kProbeZ);
    s.probe->setScale(uniformScale());
    s.probe->setVisible(false);
    doneEffectNode_ = s.cup;

    plateGroup_ = 1;
    // The cut due next in each half, counted from 1; it also picks the line to meet and the slice
    // to take off.
    cutStep_[kRight] = cutStep_[kLeft] = 1;
    cutCount_ = 0;
    if (LEVEL == 4) {
        // The fruit was chosen at the cream machine: straight to the knife.
        stage_ = Stage::Cutting;
        for (auto& half : s.layer)
            for (qe::Sprite* layer : half) layer->runAction(growIn());
        // The knife is home after 1.2 s, shortly before the lines and the hint appear at 1.5 s.
        s.knife->runAction(after(0.5f, qe::moveTo(0.7f, design(kKnifeHome))));
        scheduleOnce(
            [this](float dt) {
                DotPosition(dt);
                KnifeIndi(dt);
            },
            1.5f, "");
    } else {
        stage_ = Stage::Choosing;
        Gen.PressButton(s.nextArrow, 1, 0.5f);
        Gen.PressButton(s.prevArrow, 1, 0.5f);
        // No plate is showing yet, but plateGroup_ is already 1, so this first call shrinks plates
        // that are at scale 0 and opens with plates 4 to 6.
        swap();
    }
    return true;
}

void FruitCutting::buildPlates() {
    Parts& s = parts_;
    for (int k = 0; k < kPlates; ++k) {
        s.plate[k] = add(this, 2, "V2_Plate.png", design(kPlateAt[k]), 0);
        s.plate[k]->setScale(0.f);
        s.plateFruit[k] =
            add(s.plate[k], 0, numbered("V2_Panal_Fruit_%d.png", k + 1), kPlateFruitAt[k], 0);
    }
    s.nextArrow = add(this, 1, "C_next.png", design(kNextArrowAt), 0);
    s.nextArrow->setFlippedX(true);
    s.prevArrow = add(this, 1, "C_next.png", design(kPrevArrowAt), 0);
    s.nextArrow->setScale(0.f);
    s.prevArrow->setScale(0.f);
}

void FruitCutting::buildHalves() {
    Parts& s = parts_;
    for (int side : {kRight, kLeft}) {
        for (int i = 0; i < kLayers; ++i) {
            // Every level starts with the pictures of View4Fruit, which must therefore name an
            // existing picture even in levels 2 and 3. choose() replaces them there; level 4 keeps
            // them.
            s.layer[side][i] = add(this, 2, layerPicture(View4Fruit, i), design(kHalfAt[side]), 0);
            s.layer[side][i]->setScale(0.f);
        }
    }
    // Hidden until DotPosition puts them on the fruit.
    for (int side : {kRight, kLeft}) {
        for (int n = 0; n < 2; ++n) {
            s.line[side][n] = add(this, 2, "V1_Dot_Line.png", design(kHalfAt[side]), kLineZ);
            s.line[side][n]->setVisible(false);
        }
    }
}

void FruitCutting::dressHalves(int fruit) {
    for (auto& half : parts_.layer)
        for (int i = 0; i < kLayers; ++i) half[i]->setTexture(layerPicture(fruit, i));
}

void FruitCutting::buildCup() {
    Parts& s = parts_;
    s.cup = add(this, 2, numbered("V2_FC_%d.png", View2Flavour), design(kCupAbove), 0);
    const qe::Vec2 centre = Gen.GetCenter(s.cup);
    // The picture follows whatever View2Fruit holds now and is replaced in choose(). It stays at
    // scale 0 until the bowl has been poured.
    s.cupFruit = add(s.cup, 0, numbered("V2_Set_Fruit_%d.png", View2Fruit), kCupFruitAt, 0);
    s.cupFruit->setScale(0.f);
    s.cupFront = add(s.cup, 0, "V2_CF.png", centre, 0);
    s.cupBack = add(s.cup, 0, "V2_CB.png", centre, -1);
    s.cupLid = add(s.cup, 0, "V2_CT.png", kCupLidAt, 0);
    s.cupLid->setVisible(false);
}

void FruitCutting::buildBowl() {
    Parts& s = parts_;
    s.bowl = add(this, 2, "V1_CBS.png", design(kBowlOut), kBowlZ);
    const qe::Vec2 centre = Gen.GetCenter(s.bowl);
    s.bowlBack = add(s.bowl, 0, "V1_CBB.png", centre, 0);
    for (qe::Sprite*& piece : s.bowlPiece) {
        // The pieces are added between the back and the front of the bowl, all at the same z, so
        // that they lie inside it. They sit at the origin until DotPosition() knows the fruit.
        piece = add(s.bowl, 0, numbered("V2_Use_Fruit_%d.png", View4Fruit), qe::Vec2{}, 0);
        piece->setVisible(false);
    }
    s.bowlFront = add(s.bowl, 0, "V1_CBF.png", centre, 0);
}

// ---- Call-backs ----

void FruitCutting::swap(float) {
    Parts& s = parts_;
    // Any other value means that there is no page to turn, and the plates are left alone.
    if (plateGroup_ != 1 && plateGroup_ != 2) return;
    // With group 1, hide is 0 and show is 3: plates 1 to 3 shrink and 4 to 6 grow. With group 2 it
    // is the reverse.
    const int hide = plateGroup_ == 1 ? 0 : 3;  // first plate of the group going away
    const int show = 3 - hide;
    for (int k = 0; k < 3; ++k) {
        // A growth still running from the last turn would otherwise work against the shrinking.
        s.plate[hide + k]->stopAllActions();
        s.plate[hide + k]->runAction(qe::scaleTo(0.2f, 0.f));
        s.plate[show + k]->stopAllActions();
        s.plate[show + k]->runAction(growIn());
    }
    plateGroup_ = plateGroup_ == 1 ? 2 : 1;
}

// Must run after the choice is stored, since it reads it through levelFruit(). A fruit outside 1
// to 6 leaves the lines hidden, and the knife then has nothing to meet.
void FruitCutting::DotPosition(float) {
    const int f = levelFruit();
    if (f < 1 || f > 6) return;
    Parts& s = parts_;
    const FruitCuts& cuts = kFruitCuts[f - 1];
    for (int n = 0; n < 2; ++n) {
        s.line[kRight][n]->setPosition(design(cuts.rightX[n], kRightLineY));
        s.line[kLeft][n]->setPosition(design(cuts.leftX[n], kLeftLineY));
    }
    for (auto& half : s.line)
        for (qe::Sprite* line : half) line->setVisible(true);
    // No design() here: these are the bowl's own coordinates, and the pieces are its children.
    for (int j = 0; j < kBowlPieces; ++j) s.bowlPiece[j]->setPosition(cuts.piece[j]);
}

// Points from the knife's home to the first line still showing, the right half before the left. A
// cut line must already be hidden when this runs, or the hint would lead back to it.
void FruitCutting::KnifeIndi(float) {
    // The knife in the hand needs no hand showing the way to it.
    if (knifeDragging_) return;
    const Parts& s = parts_;
    qe::Vec2 to = design(kKnifeHome);
    for (qe::Sprite* line :
         {s.line[kRight][0], s.line[kRight][1], s.line[kLeft][0], s.line[kLeft][1]}) {
        if (line->isVisible()) {
            to = line->position();
            break;
        }
    }
    Gen.SetMoveInstruction(this, design(kKnifeHome), to, 0.1f);
}

// Reads effectCase_ when the timer fires, not when it was set, so a caller must not change it in
// between. A level without a picture for the effect still gets the sound.
void FruitCutting::ShowPartical(float) {
    std::string file;
    qe::Vec2 at;
    if (effectCase_ == kEffectBoard) {
        if (LEVEL >= 2 && LEVEL <= 4) file = numbered("FB_%d.plist", levelFruit());
        at = kBoardEffectAt;
    } else if (effectCase_ == kEffectCup) {
        if (LEVEL == 2 || LEVEL == 3) file = numbered("FS_%d.plist", levelFruit());
        at = kCupEffectAt;
    }
    if (!file.empty()) {
        auto effect = makeParticles(file);
        effect->setScale(SCALE_RATIO_X, SCALE_RATIO_Y);
        effect->setPosition(design(at));
        addChild(std::move(effect), kEffectZ);
    }
    if (effectCase_ == kEffectBoard || effectCase_ == kEffectCup) snd.PlayLoop("CandleBlow.mp3");
    scheduleStopSound(2.5f);
}

void FruitCutting::Instuction(float) {
    if (cueNumber_ != kCueTipped) return;
    snd.PlayLoop("CandleBlow.mp3");
    scheduleStopSound(2.f);
}

void FruitCutting::particlesAfter(const char* file, qe::Vec2 at, float seconds) {
    // The callback runs later, so it keeps its own copy of the name instead of the caller's
    // pointer.
    const std::string name = file;
    runAction(after(seconds, qe::callFunc([this, name, at] {
                        snd.PlayEffect("particle_sound.mp3");
                        auto burst = makeParticles(name);
                        burst->setScale(SCALE_RATIO_X, SCALE_RATIO_Y);
                        burst->setPosition(design(at));
                        addChild(std::move(burst), kBurstZ);
                    })));
}

// ---- Touches: the tool of the stage ----

void FruitCutting::touchBegan(qe::Vec2 p) {
    // The lock holds back new touches only; moving and lifting a finger that already carries a
    // tool still go through below.
    if (touchLock_ != 0) return;
    Parts& s = parts_;
    auto hit = [p](const qe::Node* n) {
        return n && n->isVisible() && n->boundingBox().containsPoint(p);
    };
    switch (stage_) {
        case Stage::Choosing:
            // Scale 0 before they pop in and on the other page: empty boxes.
            if (hit(s.nextArrow)) return turnPage(s.nextArrow);
            if (hit(s.prevArrow)) return turnPage(s.prevArrow);
            for (int k = 1; k <= kPlates; ++k)
                if (hit(s.plate[k - 1])) return choose(k);
            break;
        case Stage::Cutting:
            if (hit(s.knife)) takeKnife();
            break;
        case Stage::Done:
            if (hit(doneButton())) tip();
            break;
        case Stage::Tipped:
            if (hit(s.bowl)) takeBowl();
            break;
        case Stage::Poured:
            if (hit(s.lidPanel)) takeLid();
            break;
        case Stage::Finished:
            break;
    }
}

void FruitCutting::touchMoved(qe::Vec2 p) {
    if (knifeDragging_ || bowlDragging_ || lidDragging_) followTool(p);
}

void FruitCutting::touchEnded(qe::Vec2) {
    // cut(), pourBowl() and closeLid() clear their own flag, so a finger lifted after the tool has
    // done its work ends here and does not send the tool home.
    if (!knifeDragging_ && !bowlDragging_ && !lidDragging_) return;
    knifeDragging_ = bowlDragging_ = lidDragging_ = false;
    letGoTool();
}

// ---- Choosing ----

void FruitCutting::turnPage(qe::Sprite* arrow) {
    snd.PlayEffect("tapbutton.mp3");
    Gen.PressButton(arrow, 1);
    swap();
    // As long as growIn() takes, 0.2 + 0.3 s, so no plate is tapped half grown.
    lockTouchFor(0.5f);
}

// k counts from 1, like the numbers in the picture names. The choice is stored at once because
// DotPosition() reads it 0.5 s later, just as the slices have finished growing; knife, hint and
// touch lock all come to 1 s.
void FruitCutting::choose(int k) {
    Parts& s = parts_;
    s.selectText->runAction(qe::scaleTo(0.5f, 0.f));
    snd.PlayEffect("panal_tap.mp3");
    lockTouch();
    for (qe::Sprite* plate : s.plate) {
        plate->stopAllActions();
        plate->runAction(after(0.2f, qe::scaleTo(0.3f, 0.f)));
    }
    for (qe::Sprite* piece : s.bowlPiece) piece->setTexture(numbered("V2_Use_Fruit_%d.png", k));
    if (LEVEL == 2) {
        View2Fruit = k;
        s.cupFruit->setTexture(numbered("V2_Set_Fruit_%d.png", k));
    } else if (LEVEL == 3) {
        View3Fruit = k;
    }
    dressHalves(k);
    for (auto& half : s.layer)
        for (qe::Sprite* layer : half) layer->runAction(growIn());
    snd.PlayEffect("put_tool.mp3");
    Gen.PressButton(s.nextArrow, 0);
    Gen.PressButton(s.prevArrow, 0);
    s.knife->runAction(after(0.5f, qe::moveTo(0.5f, design(kKnifeHome))));
    stage_ = Stage::Cutting;
    scheduleOnce([this](float dt) { DotPosition(dt); }, 0.5f, "");
    scheduleOnce([this](float dt) { KnifeIndi(dt); }, 1.f, "knife hint");
    lockTouchFor(1.f);
}

// ---- Cutting ----

void FruitCutting::takeKnife() {
    Parts& s = parts_;
    // A knife caught on its way in stays in the hand.
    Carry knife;
    knife.node = s.knife;
    knife.rest = design(kKnifeHome);
    knife.followers = {{s.probe, {designX(kProbeOffsetX), designY(kProbeOffsetY)}}};
    // Only the due line of each half, and only while it shows; the right half first. Let go
    // early, the knife goes home without a hint: the knife's own hint comes on its timer.
    knife.meets = probeMeets(
        s.probe, {s.line[kRight][cutStep_[kRight] - 1], s.line[kLeft][cutStep_[kLeft] - 1]});
    // The callback gets the place of the line in the list above, counted from 1, so 1 is the right
    // half.
    knife.onDrop = [this](int line) { cut(line == 1 ? kRight : kLeft); };
    pickUpTool(std::move(knife));
    s.knife->setLocalZOrder(kKnifeHeldZ);
    snd.PlayEffect("panal_tap.mp3");
    lockTouch();
    knifeDragging_ = true;
}

// Takes one slice off a half. For step 1 slice 0 goes behind the knife and slices 1 and 2 in front
// of it; for step 2 slice 1 goes behind and only slice 2 stays in front.
void FruitCutting::cut(Side side) {
    Parts& s = parts_;
    const int step = cutStep_[side];
    qe::Sprite** layers = s.layer[side];
    qe::Sprite* line = s.line[side][step - 1];
    knifeDragging_ = false;
    dropTool();

    // The knife passes between the slice it takes off and the rest of the half.
    layers[step - 1]->setLocalZOrder(1);
    s.knife->setLocalZOrder(2);
    for (int i = step; i < kLayers; ++i) layers[i]->setLocalZOrder(3);

    // For the first right cut of fruit 1 the knife starts at (575, 370) and ends its stroke at
    // (575, 180), in design coordinates.
    const qe::Vec2 strokeStart{line->position().x + designX(kStrokeOffsetX),
                               designY(kStrokeY[side])};
    std::vector<qe::ActionPtr> stroke;
    stroke.push_back(qe::moveTo(0.2f, strokeStart));
    stroke.push_back(qe::moveBy(0.8f, design(kStroke)));
    stroke.push_back(qe::moveTo(0.5f, design(kKnifeHome)));
    snd.PlayEffect("Cuttur.mp3");
    // Moves every slice cut so far, once the stroke is over after 0.2 + 0.8 s. After both cuts
    // slice 0 has moved 24, slice 1 has moved 12 and the last one has not moved, which leaves
    // equal gaps.
    for (int i = 0; i < step; ++i)
        layers[i]->runAction(after(1.f, qe::moveBy(0.2f, design(kPiecesApart))));

    ++cutCount_;
    if (cutCount_ == kCuts) {
        // It rests at home for the rest of the 1.5 s and then leaves to the right.
        stroke.push_back(qe::moveBy(0.5f, design(kKnifeLeaves)));
        lastCut();
    } else {
        // The knife is home again after 0.2 + 0.8 + 0.5 s. The line was hidden at 1 s, so the hint
        // picks the next one.
        scheduleOnce([this](float dt) { KnifeIndi(dt); }, 1.5f, "knife hint");
        lockTouchFor(1.5f);
    }
    s.knife->runAction(qe::sequence(std::move(stroke)));

    line->runAction(after(1.f, qe::hide()));
    // Stays at 2 after the second cut too, which keeps the index within the two lines. The
    // finished half then offers its hidden line, which the knife does not meet.
    cutStep_[side] = 2;
}

void FruitCutting::lastCut() {
    Parts& s = parts_;
    for (auto& half : s.layer)
        for (qe::Sprite* layer : half) layer->setLocalZOrder(0);
    plateGroup_ = kPlatesDone;
    stage_ = Stage::Done;
    // At once and without the pulse the next buttons have.
    Gen.PressButton(doneButton(), 1);
    particlesAfter("done.plist", kDoneBurstAt, 0.5f);
    // Covers the last stroke and the knife's way out, 1.5 + 0.5 s, although the done button
    // already shows.
    lockTouchFor(2.f);
}

// ---- Into the bowl ----

void FruitCutting::tip() {
    Parts& s = parts_;
    snd.PlayEffect("tapbutton.mp3");
    Gen.PressButton(doneButton(), 0);
    s.knife->runAction(qe::moveTo(0.6f, design(kKnifeHome.x, kKnifeOutY)));

    // The board is aside at 1 s, over the bowl at 2.7 s, tilted from 3.2 to 5.2 s and gone at 7 s.
    // The bowl slides in between 0.5 and 1 s, while the board makes room.
    s.board->runAction(qe::sequence(qe::delayTime(0.2f), qe::moveTo(0.8f, design(kBoardAside)),
                                    qe::delayTime(0.7f), qe::moveTo(1.f, design(kBoardOverBowl)),
                                    qe::rotateBy(0.5f, kTilt), qe::delayTime(2.f),
                                    qe::rotateBy(0.5f, -kTilt), qe::delayTime(0.3f),
                                    qe::moveTo(1.f, design(kBoardOut)), qe::hide()));
    // The slices ride on the board and drop off one after another while it is tipped.
    float drop = kFirstDrop;
    for (auto& half : s.layer) {
        for (qe::Sprite* layer : half) {
            // The first steps have the same durations as the board's, or the slices would slip off
            // it on the way. They vanish between 3.5 and 4.5 s, before the first piece shows in
            // the bowl at 5.2 s.
            layer->runAction(
                qe::sequence(qe::delayTime(0.2f), qe::moveBy(0.8f, design(kLayerAside)),
                             qe::delayTime(0.7f), qe::moveBy(1.f, design(kLayerOverBowl)),
                             qe::rotateBy(0.5f, kTilt), qe::delayTime(drop), qe::hide()));
            drop -= kDropStep;
        }
    }
    effectCase_ = kEffectBoard;
    scheduleOnce([this](float dt) { ShowPartical(dt); }, 3.2f, "");
    for (int j = 1; j <= kBowlPieces; ++j)
        s.bowlPiece[j - 1]->runAction(after(5.f + 0.2f * j, qe::show()));

    if (LEVEL == 2) {
        stage_ = Stage::Tipped;
        // The bowl starts to shrink at 7.5 s, after the last piece has appeared at 6.8 s, and is
        // done at 8.2 s, when the cup sets off.
        s.bowl->runAction(qe::sequence(
            qe::delayTime(0.5f), qe::moveTo(0.5f, design(kBowlIn)), qe::delayTime(6.5f),
            qe::spawn(qe::scaleTo(0.7f, kBowlSmall * SCALE_RATIO_X, kBowlSmall * SCALE_RATIO_Y),
                      qe::moveBy(0.7f, design(kBowlSmallMove)))));
        s.cup->runAction(after(8.2f, qe::moveTo(0.8f, design(kCupWaits))));
        Gen.SetMoveInstruction(this, design(kBowlSmallAt), design(kCupWaits), kTippedLevel2);
        lockTouchFor(kTippedLevel2);
    } else {
        stage_ = Stage::Finished;
        s.bowl->runAction(after(0.5f, qe::moveTo(0.5f, design(kBowlIn))));
        lockTouchFor(kTippedOthers);
        showNextButton(kTippedOthers);
        particlesAfter("Level_Comp.plist", kTippedBurstAt, kTippedOthers);
    }
    cueAfter(kCueTipped, 3.2f);
}

// ---- Level 2: the bowl into the cup, then the lid ----

void FruitCutting::takeBowl() {
    snd.PlayEffect("panal_tap.mp3");
    lockTouch();
    bowlDragging_ = true;
    Carry bowl;
    bowl.node = parts_.bowl;
    bowl.rest = design(kBowlSmallAt);
    bowl.meets = boxContains(parts_.bowl, parts_.cup);
    bowl.onDrop = [this](int) { pourBowl(); };
    // Back on the counter, with its shadow again.
    bowl.settle = [b = parts_.bowl] { return qe::callFunc([b] { b->setOpacity(255); }); };
    // The carry is filled in completely before it is handed over with std::move; bowl must not be
    // used after this line.
    pickUpTool(std::move(bowl));
    parts_.bowl->setOpacity(0);  // lifted: no shadow under it
}

void FruitCutting::pourBowl() {
    Parts& s = parts_;
    bowlDragging_ = false;
    dropTool();
    stage_ = Stage::Poured;
    Gen.FillAction(s.bowl, design(kBowlPoursAt), 1, kBowlPourAngle);
    // The pieces leave the bowl from the last one down.
    for (int n = 1; n <= kBowlPieces; ++n)
        s.bowlPiece[kBowlPieces - n]->runAction(after(0.5f + 0.15f * (n - 1), qe::hide()));
    effectCase_ = kEffectCup;
    scheduleOnce([this](float dt) { ShowPartical(dt); }, 0.5f, "");

    // Scale 1 without the screen ratios, because the fruit is a child of the cup and takes the
    // cup's scale. It grows while the last pieces leave the bowl, which ends at 1.7 s.
    s.cupFruit->runAction(after(1.5f, qe::scaleTo(0.5f, 1.f)));
    // The y is read from the sprite and is already in screen units, so only the x goes through
    // designX(). The lid panel follows at 4 s, when the cup has arrived, and the hint at 4.5 s.
    s.cup->runAction(after(3.5f, qe::moveTo(0.5f, {designX(kCupX), s.cup->position().y})));
    const float lidY = s.lidPanel->position().y;
    s.lidPanel->runAction(after(4.f, qe::moveTo(0.5f, {designX(kLidPanelX), lidY})));
    Gen.SetMoveInstruction(this, {designX(kLidPanelX), lidY}, design(kLidTarget), 4.5f);
    lockTouchFor(4.5f);
}

void FruitCutting::takeLid() {
    snd.PlayEffect("panal_tap.mp3");
    lockTouch();
    lidDragging_ = true;
    Carry lid;
    lid.node = parts_.lidPanel;
    // The same place to which pourBowl() slid the panel, so a lid let go too early returns to
    // where the hint starts.
    lid.rest = design(kLidPanelHome);
    lid.meets = boxContains(parts_.lidPanel, design(kLidTarget));
    lid.onDrop = [this](int) { closeLid(); };
    pickUpTool(std::move(lid));
}

void FruitCutting::closeLid() {
    Parts& s = parts_;
    snd.PlayEffect("put_tool.mp3");
    lidDragging_ = false;
    dropTool();
    stage_ = Stage::Finished;
    // The dragged panel glides to the rim and hides after 0.2 s, at the very moment the cup's own
    // lid shows, so the two pass for one lid.
    s.lidPanel->runAction(qe::sequence(qe::moveTo(0.2f, design(kLidDropAt)), qe::hide()));
    s.cupLid->runAction(after(0.2f, qe::show()));
    effectCase_ = kEffectLid;
    scheduleToolDoneSound(1.f);
    lockTouchFor(1.f);
    showNextButton(0.2f);
    particlesAfter("done.plist", kDoneBurstAt, 0.5f);
}

SceneRecord FruitCutting::record() {
    SceneRecord r("FruitCutting", &FruitCutting::createScene);
    r.frame = usualFrame();
    r.flow = {{1, [] {
                   // Evaluated when the scene is left, as LEVEL may differ from its value when the
                   // record was made. Level 2 goes to the freezer, 3 and 4 to the mixer, and any
                   // other level gets an empty exit.
                   return LEVEL == 2                 ? SceneFlow::direct("FridgeView")
                          : LEVEL >= 3 && LEVEL <= 4 ? SceneFlow::direct("MixerView")
                                                     : SceneFlow::Exit{};
               }}};
    using K = Invitation::Kind;
    // Levels 2 and 3 choose a fruit from the plates shown first; the knife's hints follow.
    r.autoplay = std::vector<Invitation>{
        {K::TapAfter, {}, {}, 3.0, 2, 0, {{158, 641}, {389, 647}, {616, 644}}},
        {K::TapAfter, {}, {}, 3.0, 3, 0, {{158, 641}, {389, 647}, {616, 644}}},
        {K::TapWhenPulsing, kAutoplayNextButton, {}},
    };
    return r;
}
