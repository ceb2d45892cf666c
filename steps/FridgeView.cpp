/*
 * Freezes the mould of the current level and brings the candy out, as a chain of stages: open the
 * door, drag the mould in, start the freezer, stop it, then knock the cover off. touchBegan picks
 * the handler from stage_, and each handler sets the stage that follows, except that stopFreezing
 * leaves it to the delayed SetCandy. Levels differ mainly through the tables of pieces, filled in
 * with the player's earlier choices. Animations are chained by fixed delays, and the touch lock
 * outlasts them so that no stage starts on moving sprites.
 */
#include "steps/FridgeView.h"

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

// Which chosen value fills a picture name's %d.
enum class Choice { None, Shape, Flavour, Fruit2, Fruit3, Stick };

int chosen(Choice c) {
    switch (c) {
        case Choice::Shape:
            return View1Shape;
        case Choice::Flavour:
            return View2Flavour;
        case Choice::Fruit2:
            return View2Fruit;
        case Choice::Fruit3:
            return View3Fruit;
        case Choice::Stick:
            return View3Stick;
        case Choice::None:
            break;
    }
    return 0;
}

// A name without a choice is returned as it is and never goes through formatting.
std::string picture(const char* format, Choice c) {
    if (c == Choice::None) return format;
    return numbered(format, chosen(c));
}

// addPiece compares only x with this marker, so no real piece may have x = -1.
constexpr qe::Vec2 kCentre{-1, -1};  // at the centre of the parent

struct Piece {
    const char* file;
    Choice choice;
    qe::Vec2 position;  // parent's own coordinates, or kCentre
    int z;
    float bar;  // > 0: a bar filling from the bottom, at this percentage
    bool flipY;
    float rotation;
    bool cover;  // knocked off by the tap in stage 5
};

// count must match the entries filled in: dress() reads exactly that many, so a smaller count
// drops pieces and a larger one reads blank entries with no file.
struct Look {
    const char* body;
    Choice choice;
    Piece pieces[6];
    int count;
};

// The mould the player drags, by level (index 0 is level 1). The copy inside the freezer has
// exactly the same pieces.
// clang-format off
const Look kMould[3] = {
    {"V1_S_%d_2.png", Choice::Shape, {
        {"V1_S_%d_1.png", Choice::Shape, kCentre, 0, 0, false, 0, true},
        {"V1_S_%d_0.png", Choice::Shape, kCentre, -1, 0, false, 0, false}}, 2},
    {"V2_FC_%d.png", Choice::Flavour, {
        {"V2_Set_Fruit_%d.png", Choice::Fruit2, {130, 235}, 0, 0, false, 0, false},
        {"V2_CF.png", Choice::None, kCentre, 0, 0, false, 0, false},
        {"V2_CT.png", Choice::None, {140, 470}, 0, 0, false, 0, false}}, 3},
    {"V3_CB.png", Choice::None, {
        {"V3_Stick_%d.png", Choice::Stick, kCentre, 0, 0, false, 0, false},
        {"V3_AC.png", Choice::None, kCentre, 0, 60, false, 0, false},
        {"V3_MC.png", Choice::None, kCentre, 0, 45, false, 0, false},
        {"V3_FC_%d.png", Choice::Fruit3, kCentre, 0, 30, false, 0, false},
        {"V3_CF.png", Choice::None, kCentre, 0, 0, false, 0, false}}, 5},
};

// The candy that comes out of the freezer in levels 2 and 3 (level 1 shows the mould itself).
const Look kFrozen[2] = {
    {"V2_Candy_%d.png", Choice::Flavour, {
        {"V2_Set_Fruit_%d.png", Choice::Fruit2, {150, 327}, 0, 0, true, 0, false},
        {"V2_CF.png", Choice::None, {159, 346}, 0, 0, true, 0, true}}, 2},
    {"V3_Candy_%d.png", Choice::Fruit3, {
        {"V3_CF.png", Choice::None, kCentre, 0, 0, false, 180, true},
        {"V3_CB.png", Choice::None, kCentre, -2, 0, false, 180, true},
        {"V3_Stick_%d.png", Choice::Stick, kCentre, -1, 0, false, 180, false}}, 3},
};
// clang-format on

constexpr qe::Vec2 kFreezerStart{550, 380};
constexpr qe::Vec2 kFreezerCentre{384, 330};
constexpr qe::Vec2 kParticlePoint{278, 340};  // freezer coordinates
constexpr qe::Vec2 kButtonPoint{470, 528};    // freezer coordinates
constexpr qe::Vec2 kDropPoint{550, 430};
constexpr qe::Vec2 kBarPoint{384, 670};
constexpr qe::Vec2 kFrozenAbove{384, 1530};
constexpr qe::Vec2 kMouldReturn{170, 400};  // every level, also level 1
constexpr qe::Vec2 kCandyShownL1{384, 330};
constexpr qe::Vec2 kCandyShown{384, 450};
constexpr float kFreezerScale = 0.8f;
constexpr int kCueDoor = 1;

qe::Vec2 mouldStart(int level) {
    return level == 1 ? qe::Vec2{170, 330} : qe::Vec2{170, 400};
}

// Covers are gathered only when a list is passed. That lets the same table dress a copy whose
// covers must stay on.
void addPiece(qe::Sprite* parent, const Piece& piece, std::vector<qe::Node*>* covers) {
    const qe::Vec2 at = piece.position.x == kCentre.x ? Gen.GetCenter(parent) : piece.position;
    qe::Node* node = nullptr;
    if (piece.bar > 0) {
        auto bar = qe::ProgressSprite::create(picture(piece.file, piece.choice));
        // The bar grows upwards from the bottom edge, so 60, 45 and 30 percent give three heights.
        // Pieces later in the table belong in front, which leaves a band of each layer showing.
        bar->setMidpoint({0.5f, 0.f});
        bar->setBarChangeRate({0.f, 1.f});
        bar->setPercentage(piece.bar);
        bar->setPosition(at);
        node = bar.get();
        parent->addChild(std::move(bar), piece.z);
    } else {
        qe::Sprite* s =
            Gen.GetSprite(nullptr, parent, 0, picture(piece.file, piece.choice), at, piece.z);
        s->setFlippedY(piece.flipY);
        node = s;
    }
    node->setRotation(piece.rotation);
    if (piece.cover && covers) covers->push_back(node);
}

void dress(qe::Sprite* sprite, const Look& look, std::vector<qe::Node*>* covers) {
    // The body picture goes first because pieces at kCentre are placed from the parent's size.
    sprite->setTexture(picture(look.body, look.choice));
    for (int i = 0; i < look.count; ++i) addPiece(sprite, look.pieces[i], covers);
}

}  // namespace

std::shared_ptr<qe::Scene> FridgeView::createScene() {
    return makeScene<FridgeView>("FridgeView");
}

int FridgeView::pictureLevel() {
    return picturesLevel("the freezer");
}

// In level 1 the dragged mould itself comes back out, so taps on the candy have to test that
// sprite.
qe::Sprite* FridgeView::candy() const {
    return level_ == 1 ? mould_ : frozenCandy_;
}

// The freezer moves and grows after the mould goes in, so the button's place is worked out
// whenever it is needed, not stored.
qe::Vec2 FridgeView::freezeButtonWorld() const {
    return freezer_->convertToWorldSpace(button_->position());
}

bool FridgeView::buildContent() {
    // The level must be known before buildFreezer, which already dresses the inner mould for it.
    level_ = pictureLevel();
    buildFreezer();

    mould_ = Gen.GetSprite(mould_, this, 0, design(mouldStart(level_)), 0);
    // Only level 1 takes its covers from the mould. In levels 2 and 3 they come from the frozen
    // candy.
    dressMould(mould_, level_ == 1);
    mould_->setScale(kFreezerScale * SCALE_RATIO_X, kFreezerScale * SCALE_RATIO_Y);
    // The position now marks a point 30 percent up the picture, for dragging and for the moves
    // into and out of the freezer alike.
    if (level_ == 1) mould_->setAnchorPoint({0.5f, 0.3f});

    buildFrozenCandy();
    buildBar();

    // Serves twice: it is what the player taps to open the door, and the spot the mould has to
    // cover to go in.
    dropTarget_ = Gen.GetSprite(dropTarget_, this, 0, "CloseNormal.png", design(kDropPoint), 1, 0);
    dropTarget_->setScale(3.f * SCALE_RATIO);

    stage_ = kDoorShut;
    lockTouch();
    Gen.SetScaleInstruction(this, dropTarget_->position(), 0.5f);
    unlockAfter(1.0f);
    return true;
}

void FridgeView::buildFreezer() {
    freezer_ = Gen.GetSprite(freezer_, this, 0, "Fridge.png", design(kFreezerStart), 0);
    freezer_->setScale(kFreezerScale * SCALE_RATIO_X, kFreezerScale * SCALE_RATIO_Y);
    const qe::Vec2 c = Gen.GetCenter(freezer_);
    shadow_ = Gen.GetSprite(shadow_, freezer_, 0, "F_Shadow.png", c, -1);

    auto particle = makeParticles("FridgePartical.plist");
    particle_ = particle.get();
    particle_->setPosition(kParticlePoint);
    // Starts hidden and at zero opacity, so startFreezing can show it and fade it in.
    particle_->setVisible(false);
    particle_->setOpacity(0);
    freezer_->addChild(std::move(particle), 1);

    doorOpen_ = Gen.GetSprite(doorOpen_, freezer_, 0, "F_Door_Open.png", c, 2);
    doorClose_ = Gen.GetSprite(doorClose_, freezer_, 0, "F_Door_Close.png", c, 2);
    // Despite the names, doorOpen_ is the picture shown while the door counts as shut, and
    // doorClose_ the one shown while it is open. The scene starts shut.
    doorClose_->setVisible(false);
    button_ = Gen.GetSprite(button_, freezer_, 0, "F_Btn_Off.png", kButtonPoint, 0);

    innerMould_ = Gen.GetSprite(innerMould_, freezer_, 0, qe::Vec2{}, 0);
    // No covers are collected from this copy, so only the visible candy's pieces fly off later.
    dressMould(innerMould_, false);
    innerMould_->setPosition(c.x, level_ == 1 ? 340.f : 330.f);
    innerMould_->setScale(level_ == 1 ? 0.4f : 0.3f);
    innerMould_->setVisible(false);
}

void FridgeView::dressMould(qe::Sprite* mould, bool collectCovers) {
    dress(mould, kMould[level_ - 1], collectCovers ? &covers_ : nullptr);
}

void FridgeView::buildFrozenCandy() {
    frozenCandy_ = Gen.GetSprite(frozenCandy_, this, 0, design(kFrozenAbove), 0);
    // Level 1 has no entry in kFrozen, and the index level_ - 2 would be -1, so its sprite stays
    // undressed.
    if (level_ != 1) dress(frozenCandy_, kFrozen[level_ - 2], &covers_);
    frozenCandy_->setScale(0.3f * SCALE_RATIO_X, 0.3f * SCALE_RATIO_Y);
    // Starts small and upside down above the screen. SetCandy places it in the freezer and turns
    // it upright as it grows.
    frozenCandy_->setRotation(180.f);
}

void FridgeView::buildBar() {
    barFrame_ = Gen.GetSprite(barFrame_, this, 2, "Loadindbar_1.png", design(kBarPoint), 0);
    barFrame_->setVisible(false);
    auto fill = qe::ProgressSprite::create("Loadindbar_2.png");
    barFill_ = fill.get();
    barFill_->setMidpoint({0.f, 0.f});
    // Only the width changes, from the left edge, so the bar fills to the right.
    barFill_->setBarChangeRate({1.f, 0.f});
    barFill_->setPercentage(0.f);
    barFill_->setPosition(design(kBarPoint));
    barFill_->setScale(SCALE_RATIO_X, SCALE_RATIO_Y);
    barFill_->setVisible(false);
    addChild(std::move(fill), 0);
}

// ---- Call-backs ----

void FridgeView::unlockAfter(float seconds) {
    lockTouchFor(seconds);
}

void FridgeView::TouchEnabled(float dt) {
    TouchEnable(dt);
}

void FridgeView::onTouchUnlocked() {
    // Runs when a touch lock ends, so the hint on the button appears only after the freezer has
    // stopped moving, or after the freezing time is over.
    if (stage_ == kLoaded || stage_ == kFreezing)
        Gen.SetScaleInstruction(this, freezeButtonWorld(), 0.1f);
    // In stage kFreezing the lock ends 6.5 s after the start, which makes this the moment the
    // level 1 mould looks frozen.
    if (stage_ == kFreezing && level_ == 1) {
        const std::string frozen = picture("V1_S_%d_3.png", Choice::Shape);
        mould_->setTexture(frozen);
        innerMould_->setTexture(frozen);
    }
}

void FridgeView::Instuction(float) {
    if (cueNumber_ == kCueDoor) snd.PlayEffect("bake_open.mp3");
}

// Without a delay the change is immediate. With one, both pictures swap after the same wait, so
// exactly one of them shows at a time.
void FridgeView::showDoorShut(bool shut, float delay) {
    if (delay <= 0.f) {
        doorOpen_->setVisible(shut);
        doorClose_->setVisible(!shut);
        return;
    }
    doorOpen_->runAction(qe::sequence(qe::delayTime(delay), shut ? qe::show() : qe::hide()));
    doorClose_->runAction(qe::sequence(qe::delayTime(delay), shut ? qe::hide() : qe::show()));
}

// ---- Touches: one handler per stage ----

void FridgeView::touchBegan(qe::Vec2 p) {
    // Guards only new touches. A drag already under way goes on through touchMoved and touchEnded,
    // which look at dragging_ instead.
    if (touchLock_ != 0) return;
    switch (stage_) {
        case kDoorShut:
            if (dropTarget_->boundingBox().containsPoint(p)) openDoor();
            break;
        case kDoorOpen:
            if (mould_->isVisible() && mould_->boundingBox().containsPoint(p)) takeMould(p);
            break;
        case kLoaded:
        case kFreezing:
            // The button is a child of the freezer, so the touch is converted to freezer
            // coordinates first.
            if (button_->boundingBox().containsPoint(freezer_->convertToNodeSpace(p)))
                stage_ == kLoaded ? startFreezing() : stopFreezing();
            break;
        case kCandyOut:
            // Level one's mould is hidden inside the freezer until it comes out.
            if (candy()->isVisible() && candy()->boundingBox().containsPoint(p)) knockCoverOff();
            break;
        default:
            break;
    }
}

void FridgeView::touchMoved(qe::Vec2 p) {
    if (dragging_) followTool(p);
}

void FridgeView::touchEnded(qe::Vec2) {
    if (!dragging_) return;
    dragging_ = false;
    letGoTool();
}

// ---- Stages ----

void FridgeView::openDoor() {
    Gen.ClearInstruction(this);
    snd.PlayEffect("tapbutton.mp3");
    stage_ = kDoorOpen;
    showDoorShut(false, 0.f);
    // The hand ends on the door's drop point, where the mould is taken in.
    Gen.SetMoveInstruction(this, mould_->position(), dropTarget_->position(), 0.2f);
}

void FridgeView::takeMould(qe::Vec2 p) {
    snd.PlayEffect("panal_tap.mp3");
    // Keeps a second touch from starting something else during the drag. The stage stays
    // kDoorOpen, so a mould let go too early can be picked up again.
    lockTouch();
    Carry mould;
    mould.node = mould_;
    mould.rest = design(kMouldReturn);
    // Decided during the move: the moment the mould covers the door it goes in.
    mould.meets = boxContains(mould_, dropTarget_);
    mould.onDrop = [this](int) { dropMould(); };
    // Let go early, the hand shows the way again from where the mould was let go.
    mould.hintFromLetGo = true;
    mould.hintTo = dropTarget_->position();
    pickUpTool(std::move(mould));
    dragging_ = true;
    mould_->setPosition(p);
}

void FridgeView::dropMould() {
    snd.PlayEffect("put_tool.mp3");
    // Cleared at once, so that the finger's remaining moves and its lift no longer affect the
    // mould on its way in.
    dragging_ = false;
    dropTool();

    // Taken before the freezer starts moving at 1.0 s, so the mould flies to where its inner copy
    // is at this moment.
    const qe::Vec2 inside = freezer_->convertToWorldSpace(innerMould_->position());
    mould_->runAction(
        qe::sequence(qe::spawn(qe::moveTo(0.2f, inside),
                               qe::scaleTo(0.2f, 0.4f * SCALE_RATIO_X, 0.4f * SCALE_RATIO_Y)),
                     qe::hide()));
    // The copy appears at 0.2 s, just as the dragged mould hides, so the two look like one. From
    // then on the mould travels with the freezer.
    innerMould_->runAction(qe::sequence(qe::delayTime(0.2f), qe::show()));
    showDoorShut(true, 0.7f);
    cueAfter(kCueDoor, 0.7f);
    freezer_->runAction(qe::sequence(qe::delayTime(1.0f),
                                     qe::spawn(qe::moveTo(0.7f, design(kFreezerCentre)),
                                               qe::scaleTo(0.7f, SCALE_RATIO_X, SCALE_RATIO_Y))));
    stage_ = kLoaded;
    // The door shuts at 0.7 s and the freezer glides from 1.0 to 1.7 s, so at 2.0 s everything is
    // at rest.
    unlockAfter(2.0f);
}

void FridgeView::pressButtonLook() {
    button_->setTexture("F_Btn_On.png");
    button_->runAction(qe::sequence(qe::scaleTo(0.1f, 0.9f), qe::scaleTo(0.1f, 1.f)));
}

void FridgeView::startFreezing() {
    Gen.ClearInstruction(this);
    snd.PlayEffect("bake_button.mp3");
    snd.PlayLoop("bake_working.mp3");
    lockTouch();
    pressButtonLook();
    barFrame_->setVisible(true);
    barFill_->setVisible(true);
    // The bar is full at 0.2 + 6 = 6.2 s, just before touches come back at 6.5 s.
    barFill_->runAction(qe::sequence(qe::delayTime(0.2f), qe::progressTo(6.f, 100.f)));
    particle_->setVisible(true);
    particle_->runAction(qe::fadeIn(2.f));
    stage_ = kFreezing;
    // Accepted again only once the bar has had time to fill.
    unlockAfter(6.5f);
}

void FridgeView::stopFreezing() {
    Gen.ClearInstruction(this);
    snd.StopSound(0);  // ends the working loop
    snd.PlayEffect("bake_button.mp3");
    lockTouch();
    pressButtonLook();
    particle_->runAction(qe::sequence(qe::fadeOut(0.5f), qe::hide()));
    // Waits for the particles to fade out over the same 0.5 s. The stage is still kFreezing
    // meanwhile, so the lock set above is what stops a second press.
    scheduleOnce([this](float dt) { SetCandy(dt); }, 0.5f, "SetCandy");
}

void FridgeView::SetCandy(float) {
    button_->setTexture("F_Btn_Off.png");
    barFrame_->setVisible(false);
    barFill_->setVisible(false);

    // Read while the freezer still stands in the centre. It leaves at 1.3 s, after the candy has
    // already been placed at this point.
    const qe::Vec2 inside = freezer_->convertToWorldSpace(innerMould_->position());
    if (level_ == 1) {
        const std::string frozen = picture("V1_S_%d_3.png", Choice::Shape);
        mould_->setTexture(frozen);
        innerMould_->setTexture(frozen);
        // dropMould left the mould hidden inside, so it is put in place before being shown, at the
        // same second the inner copy hides.
        mould_->runAction(qe::sequence(qe::delayTime(1.f), qe::place(inside), qe::show(),
                                       qe::spawn(qe::scaleTo(1.f, SCALE_RATIO_X, SCALE_RATIO_Y),
                                                 qe::moveTo(1.f, design(kCandyShownL1)))));
        Gen.SetScaleInstruction(this, design(kCandyShownL1), 2.f);
    } else {
        // Needs no show step: this sprite was never hidden, only waiting above the screen.
        frozenCandy_->runAction(
            qe::sequence(qe::delayTime(1.f), qe::place(inside),
                         qe::spawn(qe::scaleTo(1.f, SCALE_RATIO_X, SCALE_RATIO_Y),
                                   qe::moveTo(1.f, design(kCandyShown)), qe::rotateTo(1.f, 0.f))));
        Gen.SetScaleInstruction(this, design(kCandyShown), 2.2f);
    }

    cueAfter(kCueDoor, 0.7f);
    showDoorShut(false, 0.7f);
    innerMould_->runAction(qe::sequence(qe::delayTime(1.f), qe::hide()));
    freezer_->runAction(qe::sequence(qe::delayTime(1.3f), qe::moveBy(0.7f, {designX(-786), 0.f})));
    // Set now although the candy is still coming out; the lock below holds taps back until the 2 s
    // of animation are over.
    stage_ = kCandyOut;
    unlockAfter(2.f);
}

void FridgeView::knockCoverOff() {
    Gen.ClearInstruction(this);
    // touchBegan has no case for this stage, so the cover cannot be knocked off twice, even after
    // the lock ends.
    stage_ = kCoverOff;
    snd.PlayEffect("panal_tap.mp3");
    lockTouch();
    // The pieces are children of the candy, so the rise is measured in its coordinates and carries
    // them along with it only by that amount.
    const float rise = level_ == 3 ? 430.f : 380.f;
    // One piece in levels 1 and 2, two in level 3. Each lifts, then spins two turns while falling
    // to the left, done at 0.2 + 0.7 + 1 = 1.9 s, just before the next button at 2 s.
    for (qe::Node* piece : covers_)
        piece->runAction(qe::sequence(
            qe::delayTime(0.2f), qe::moveBy(0.7f, {0.f, designY(rise)}),
            qe::spawn(qe::rotateBy(1.f, -720.f), qe::moveBy(1.f, design(-600, -500)))));
    showNextButton(2.f);
    scheduleToolDoneSound(2.f);
    unlockAfter(2.f);
}

SceneRecord FridgeView::record() {
    SceneRecord r("FridgeView", &FridgeView::createScene);
    r.frame = usualFrame().oneNextButton().doneWith(DoneEffect::SureChime).doneAt({450, 560});
    // There is a single way out, exit code 1, whichever level was frozen.
    r.flow = {{1, [] { return SceneFlow::direct("ChocolateView"); }}};
    return r;
}
