/*
 * Runs two carousels in one scene class, cups and cream machines, and IsCupDone decides in
 * buildContent which one is live for as long as the scene exists. touchMoved turns a quick
 * sideways step into a swipe, and touchEnded turns a touch without one into a tap on the item in
 * the middle. The choices leave through the globals View4Cup, View4Fruit and IsCupDone, which are
 * written before the exit runs. Slides, the entrance and a fill hold the touch lock until they
 * settle, because the swipe code computes from resting positions.
 */
#include "steps/FillingView4.h"

#include <string>

#include "app/Globals.h"
#include "app/PlaySound.h"
#include "app/SceneRecord.h"
#include "engine/base/Log.h"
#include "engine/core/Actions.h"
#include "engine/core/Layer.h"
#include "engine/core/Sprite.h"
#include "engine/render/ProgressSprite.h"
#include "engine/storage/KeyValueStore.h"
#include "toolkit/GeneratorClass.h"
#include "toolkit/Particles.h"
#include "toolkit/SceneActions.h"
#include "toolkit/SceneFactory.h"

namespace {

// 1..count, cyclically.
int wrap(int k, int count) {
    // In C++ the result of % takes the sign of the left operand, so count is added before the
    // second %. With 8 cups, k = 0 gives (-1 + 8) % 8 + 1 = 8, and k = 9 gives 1.
    return ((k - 1) % count + count) % count + 1;
}

// A value read from the globals, kept inside 1..count (the first one when it is not).
int inRange(int value, int count, const char* what) {
    // The result becomes a one-based index into the cup or machine array, so a global outside the
    // range must not get through.
    if (value >= 1 && value <= count) return value;
    qe::warnOnce(std::string("filling4-") + what, "%s is %d, outside 1 to %d; using 1", what, value,
                 count);
    return 1;
}

// The two carousels. Bands are design y, both ends included; the spacing is design x.
struct Carousel {
    float bandLow, bandHigh;
    float spacing;
    float seconds;  // a swipe's slide, and the touch lock after it
    int count;
};
// Cups stand half a machine's spacing apart, so a cup has a neighbour at 0 and at 768 while a
// machine has the middle to itself.
constexpr Carousel kCupCarousel{160, 450, 384, 0.5f, FillingView4::kCups};
constexpr Carousel kMachineCarousel{560, 850, 768, 1.0f, FillingView4::kMachines};

// A horizontal movement beyond this (unscaled) is a swipe.
constexpr float kSwipeThreshold = 10.f;

constexpr float kMachineY = 710;
constexpr float kButtonY = 75;  // machine coordinates
constexpr float kCupY = 350;
constexpr float kCupBaseY = 20;  // cup coordinates
constexpr qe::Vec2 kHandPoint{391, 520};
constexpr qe::Vec2 kCreamParticles{390, 542};

// Machine phase entrance: the chosen cup slides in from the left while the machine strip runs
// past every machine and back to the current one.
constexpr float kCupEnterX = -384;
constexpr float kCupEnterSeconds = 1.f;
constexpr float kStripPause = 0.5f;
constexpr float kStripRunSeconds = 2.5f;
constexpr float kStripBackPerMachine = 0.5f;

// A fill, from the button press.
constexpr float kParticleDelay = 0.2f;
// The bar and the cream sound both start at 0.4 s and end at 2.4 s, just before kFillDone switches
// the button off at 2.5 s. Changing one of these times means checking the others.
constexpr float kFillDelay = 0.4f;
constexpr float kFillSeconds = 2.f;
constexpr float kFillDone = 2.5f;
constexpr float kCreamSoundSeconds = 2.f;

// The chosen cup's little jump.
constexpr float kJumpSeconds = 0.7f;
constexpr float kJumpHeight = 50.f;
constexpr float kCupDoneSound = 1.f;

// Strip coordinates: machine 1 is at 384, machine 2 at 1152 and machine 6 at 4224, so the strip
// has to move to bring a later machine to the middle.
qe::Vec2 machinePoint(int i) {
    return design(384 + 768 * (i - 1), kMachineY);
}

// Cup 2 lands on 384, the middle, which is why currentCup_ starts at 2. Cups 1 and 3 flank it at 0
// and 768, and cup 4 waits at 1152.
qe::Vec2 cupPoint(int u) {
    return design(384 * (u - 1), kCupY);
}

}  // namespace

std::shared_ptr<qe::Scene> FillingView4::createScene() {
    return makeScene<FillingView4>("FillingView4");
}

std::string FillingView4::flavourKey(int n) {
    return numbered("FlavourDone%d", n);
}

void FillingView4::loadFlavourFlags(const qe::KeyValueStore& store) {
    for (int n = 1; n <= kMachines; ++n) IsFlavourDone[n] = store.getBool(flavourKey(n), false);
}

// The button's position is in its machine's coordinates, so the machine does the conversion and
// the strip's current offset is included.
qe::Vec2 FillingView4::machineButtonWorld(int i) const {
    return machine(i)->convertToWorldSpace(machineButton(i)->position());
}

bool FillingView4::buildContent() {
    // The flags must be loaded before buildMachines, which picks each machine's picture from them.
    loadFlavourFlags(qe::KeyValueStore::shared());
    phase_ = IsCupDone ? Phase::Machine : Phase::Cup;
    currentMachine_ = inRange(View4Fruit, kMachines, "View4Fruit");
    currentCup_ = 2;

    auto machineStrip = qe::Layer::create();
    machineStrip_ = machineStrip.get();
    machineStrip_->setPosition(0, 0);
    addChild(std::move(machineStrip), 0);
    auto cupStrip = qe::Layer::create();
    cupStrip_ = cupStrip.get();
    cupStrip_->setPosition(0, 0);
    addChild(std::move(cupStrip), 1);

    buildMachines();
    buildCups();
    buildHand();
    // Comes last because the entrance moves cups and machines that must already exist.
    if (phase_ == Phase::Machine) startMachinePhase();
    return true;
}

void FillingView4::buildMachines() {
    for (int i = 1; i <= kMachines; ++i) {
        const char* look = IsFlavourDone[i] ? "V4_M_%d_1.png" : "V4_M_%d_0.png";
        qe::Sprite* m =
            Gen.GetSprite(nullptr, machineStrip_, 2, numbered(look, i), machinePoint(i), 0);
        m->setVisible(phase_ == Phase::Machine);
        machines_[i - 1] = m;
        buttons_[i - 1] =
            Gen.GetSprite(nullptr, m, 0, "V4_M_Off.png", qe::Vec2{Gen.GetCenter(m).x, kButtonY}, 0);
    }
}

void FillingView4::buildCups() {
    for (int u = 1; u <= kCups; ++u) {
        qe::Sprite* c =
            Gen.GetSprite(nullptr, cupStrip_, 2, numbered("V4_Cup_%d.png", u), cupPoint(u), 2);
        const qe::Vec2 centre = Gen.GetCenter(c);
        Gen.GetSprite(nullptr, c, 0, "V4_CB.png", centre, -1);
        Gen.GetSprite(nullptr, c, 0, "V4_CS.png", qe::Vec2{centre.x, kCupBaseY}, -2);
        // No picture until a machine fills it; it rises from the bottom.
        auto bar = qe::ProgressSprite::create(qe::Sprite::create());
        // The bar grows in height only, at full width, from the bottom edge.
        bar->setMidpoint({0.f, 0.f});
        bar->setBarChangeRate({0.f, 1.f});
        bar->setPercentage(0.f);
        bar->setPosition(centre);
        bars_[u - 1] = bar.get();
        c->addChild(std::move(bar), -1);
        cups_[u - 1] = c;
    }
}

void FillingView4::buildHand() {
    // It points at the middle cup; the machines have no hand of their own.
    hand_ = Gen.GetSprite(hand_, this, 2, "hand.png", design(kHandPoint), 10);
    hand_->setVisible(phase_ == Phase::Cup);
    hand_->setRotation(180.f);
    hand_->runAction(qe::repeatForever(
        qe::sequence(qe::scaleTo(0.3f, 0.95f * SCALE_RATIO_X, 0.95f * SCALE_RATIO_Y),
                     qe::scaleTo(0.3f, SCALE_RATIO_X, SCALE_RATIO_Y))));
}

void FillingView4::startMachinePhase() {
    // The stored cup keeps its own number here. It need not be the one in the middle of the cup
    // row, so it is placed by hand and the other cups are hidden.
    chosenCup_ = inRange(View4Cup, kCups, "View4Cup");
    for (qe::Sprite* c : cups_) c->setVisible(false);
    qe::Sprite* chosen = cup(chosenCup_);
    chosen->setVisible(true);
    chosen->setPosition(designX(kCupEnterX), chosen->position().y);
    // From -384, a move of 768 ends at 384, the middle of the screen.
    chosen->runAction(qe::moveBy(kCupEnterSeconds, {designX(768), 0.f}));

    const int f = currentMachine_;
    // Number of machines the strip has to come back over after running to the last one. For f = 2
    // it runs -3840 and returns 4 * 768 = 3072, a net -768, which brings machine 2 from 1152 to
    // 384.
    const int back = kMachines - f;
    const qe::Vec2 run{designX(-768.f * (kMachines - 1)), 0.f};
    const qe::Vec2 home{designX(768.f * back), 0.f};
    machineStrip_->runAction(
        qe::sequence(qe::delayTime(kStripPause), qe::moveBy(kStripRunSeconds, run),
                     qe::delayTime(kStripPause), qe::moveBy(back * kStripBackPerMachine, home)));

    // The hint waits where machine f's button comes to rest, in the middle of the screen.
    const float settled = kStripPause * 2 + kStripRunSeconds + back * kStripBackPerMachine;
    // The strip has not moved yet, so the hint needs the net move added. For f = 2 it appears
    // after 1 + 2.5 + 4 * 0.5 = 5.5 s, when the touch lock ends too.
    hintMachine(f, run + home, settled);
    lockTouchFor(settled);
}

void FillingView4::hintMachine(int i, qe::Vec2 delta, float delay) {
    // The strip and the machines are unscaled children of the scene: a move of `delta` in the
    // strip moves the button by the same amount on screen.
    Gen.SetScaleInstruction(this, machineButtonWorld(i) + delta, delay);
}

// ---- Call-backs ----

void FillingView4::OffMachine(float) {
    if (fillingMachine_ != 0) machineButton(fillingMachine_)->setTexture("V4_M_Off.png");
    fillingMachine_ = 0;
    if (nextButton_) Gen.PressButton(nextButton_, 1);
}

void FillingView4::ShowPartical(float) {
    if (particleKind_ != kParticleCream) return;
    // Reads the flavour from View4Fruit, which fill() has already set by the time this call-back
    // fires.
    auto particles = makeParticles(numbered("YogurtPartical_%d.plist", View4Fruit));
    particles->setScale(SCALE_RATIO_X, SCALE_RATIO_Y);
    particles->setPosition(design(kCreamParticles));
    addChild(std::move(particles), 1);
}

void FillingView4::Instuction(float) {
    if (cueNumber_ != kCueCream) return;
    snd.PlayEffect("CreamSound.mp3");
    scheduleStopSound(kCreamSoundSeconds);
}

// ---- Touches ----

void FillingView4::touchBegan(qe::Vec2 p) {
    moved_ = false;
    touch_ = previousTouch_ = p;
    movement_ = {0.f, 0.f};
}

void FillingView4::touchMoved(qe::Vec2 p) {
    // The points are tracked even while touch is locked. Otherwise the first step after the lock
    // ends would measure the whole distance since and pass for a swipe.
    previousTouch_ = touch_;
    touch_ = p;
    movement_ = touch_ - previousTouch_;
    if (touchLock_ != 0) return;
    // Compares one step between two move events, not the whole drag, so a slow drag still ends as
    // a tap.
    if (movement_.x <= kSwipeThreshold && movement_.x >= -kSwipeThreshold) return;
    // Set before the band test, so a swipe outside the band moves nothing but does not count as a
    // tap either.
    moved_ = true;
    if (phase_ == Phase::Machine) Gen.ClearInstruction(this);

    const Carousel& c = phase_ == Phase::Cup ? kCupCarousel : kMachineCarousel;
    if (p.y < designY(c.bandLow) || p.y > designY(c.bandHigh)) return;
    const int d = movement_.x > 0 ? 1 : -1;
    phase_ == Phase::Cup ? swipeCups(d) : swipeMachines(d);
}

void FillingView4::touchEnded(qe::Vec2 p) {
    if (touchLock_ != 0 || moved_) return;
    phase_ == Phase::Cup ? tapCup(p) : tapMachine(p);
}

// ---- Cup phase ----

void FillingView4::swipeCups(int d) {
    const Carousel& row = kCupCarousel;
    const int c = currentCup_;
    // A finger moving right (d = 1) brings in the left neighbour: from cup 2 the new middle is cup
    // 1 and the cup entering behind it is wrap(0, 8) = 8.
    const int newCup = wrap(c - d, row.count);
    const int entering = wrap(newCup - d, row.count);
    const qe::Vec2 by{designX(row.spacing * d), 0.f};
    // These are the three cups in view: the old middle, the one sliding out and the new middle.
    for (int u : {c, wrap(c + d, row.count), newCup})
        cup(u)->runAction(qe::moveBy(row.seconds, by));
    qe::Sprite* in = cup(entering);
    // The entering cup may be anywhere, so it is first put one slot outside the row: -384 for d =
    // 1, 1152 for d = -1. The shared move then takes it to 0 or 768.
    in->setPosition(designX(row.spacing * (1 - 2 * d)), in->position().y);
    in->runAction(qe::moveBy(row.seconds, by));
    currentCup_ = newCup;
    lockTouchFor(row.seconds);
}

void FillingView4::tapCup(qe::Vec2 p) {
    qe::Sprite* c = cup(currentCup_);
    if (!c->boundingBox().containsPoint(cupStrip_->convertToNodeSpace(p))) return;
    lockTouch();
    hand_->stopAllActions();
    hand_->setVisible(false);
    // Jumping to its own position leaves the cup where it was, so the row stays aligned for later
    // swipes.
    c->runAction(qe::jumpTo(kJumpSeconds, c->position(), kJumpHeight, 2));
    showNextButton(kJumpSeconds);
    scheduleToolDoneSound(kCupDoneSound);
    lockTouchFor(kJumpSeconds);
}

// ---- Machine phase ----

void FillingView4::swipeMachines(int d) {
    const Carousel& row = kMachineCarousel;
    const int f = currentMachine_;
    const int next = wrap(f - d, row.count);
    qe::Sprite* from = machine(f);
    qe::Sprite* to = machine(next);
    const qe::Vec2 by{designX(row.spacing * d), 0.f};
    // The newcomer slides into machine f's place; its hint waits there.
    hintMachine(next, from->position() - to->position(), 0.5f);
    from->runAction(qe::moveBy(row.seconds, by));
    // Placed only after the hint was worked out from its old position. Starting one spacing
    // behind, it ends exactly where machine f stood, whatever the strip's offset, so wrapping from
    // 6 to 1 works like any other step.
    to->setPosition(from->position() - by);
    to->runAction(qe::moveBy(row.seconds, by));
    currentMachine_ = next;
    lockTouchFor(row.seconds);
}

void FillingView4::tapMachine(qe::Vec2 p) {
    const int f = currentMachine_;
    qe::Sprite* m = machine(f);
    // A made flavour reacts only on its button, tested in machine coordinates. One not made yet
    // reacts anywhere on the machine, tested in strip coordinates.
    if (IsFlavourDone[f]) {
        if (machineButton(f)->boundingBox().containsPoint(m->convertToNodeSpace(p))) fill(f);
    } else if (m->boundingBox().containsPoint(machineStrip_->convertToNodeSpace(p))) {
        makeFlavour(f);
    }
}

void FillingView4::fill(int f) {
    snd.PlayEffect("bake_button.mp3");
    Gen.ClearInstruction(this);
    lockTouch();
    // Remembered so that OffMachine switches off the right button when the fill is done.
    fillingMachine_ = f;
    machineButton(f)->setTexture("V4_M_On.png");

    qe::ProgressSprite* bar = fillBar(chosenCup_);
    // The cup can be filled again with another flavour, so a new fill starts from an empty bar
    // with the new picture.
    bar->stopAllActions();
    bar->setTexture(numbered("V4_Cream_%d.png", f));
    bar->setPercentage(0.f);
    bar->runAction(qe::sequence(qe::delayTime(kFillDelay), qe::progressTo(kFillSeconds, 100.f)));
    View4Fruit = f;

    // Instuction does nothing unless this number is set when the scheduled cue fires.
    cueNumber_ = kCueCream;
    scheduleInstuction(kFillDelay);
    particleKind_ = kParticleCream;
    scheduleOnce([this](float dt) { ShowPartical(dt); }, kParticleDelay, "");
    scheduleToolDoneSound(kFillDone);
    scheduleOnce([this](float dt) { OffMachine(dt); }, kFillDone, "");
    lockTouchFor(kFillDone);
}

void FillingView4::makeFlavour(int f) {
    snd.PlayEffect("tapbutton.mp3");
    Gen.ClearInstruction(this);
    View4Fruit = f;
    // Nothing more may start on the way out (a second exit, a swipe, a fill).
    lockTouch();
    leaving_ = true;
    finishWith(3);
}

void FillingView4::onNextPressed() {
    // Once an exit is under way the choices are not stored again. Otherwise they are stored before
    // the base class handles the press.
    if (!leaving_) nextPressed();
    StepScene::onNextPressed();
}

void FillingView4::nextPressed() {
    leaving_ = true;
    // Tests phase_, not IsCupDone, which changes here. nextExitCode also goes by phase_, so the
    // cup phase still exits with 4.
    if (phase_ == Phase::Cup) {
        IsCupDone = true;
        // The cup counts as chosen at this moment, not at the tap, so swiping on after the tap
        // changes the choice.
        View4Cup = currentCup_;
    } else {
        Gen.ClearInstruction(this);
    }
}

SceneRecord FillingView4::record() {
    SceneRecord r("FillingView4", &FillingView4::createScene);
    r.route = RouteCode::LevelStart4;
    r.frame = usualFrame().doneAt({384, 350});
    r.flow = {{4,
               [] {
                   SceneFlow::Exit e = SceneFlow::direct("FillingView4");
                   e.setsCupDone = true;
                   return e;
               }},
              {3, [] { return SceneFlow::direct("FruitCutting"); }},
              {1, [] { return SceneFlow::viaLoading(RouteCode::Decoration, true); }}};
    using K = Invitation::Kind;
    // Level four: the cup in the middle of the carousel, then next; on the second visit the
    // machine's tap hints lead and next follows the fill.
    r.autoplay = std::vector<Invitation>{
        {K::TapAfter, {384, 350}, {}, 2.5, 4},
        {K::TapWhenPulsing, kAutoplayNextButton, {}},
    };
    return r;
}
