/*
 * Fills a mould in four stages: fruit juice, cream, apple juice, then a stick from a shelf of six.
 * A touch on the tool that is due starts a carry, and the moment the carried tool covers the mould
 * its drop call-back runs, during the move and not on release. For a pour, that call-back raises
 * the layer bars, starts the delayed effects and moves stage_ on; for the stick, it seats the
 * stick and brings up the next button. Touches are locked for a set time meanwhile, so the
 * animation delays and the lock times depend on each other.
 */
#include "steps/FillingView3.h"

#include <cstdio>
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

using Tool = FillingView3::Tool;
constexpr int kSticks = FillingView3::kSticks;
constexpr int kLayers = FillingView3::kLayers;

// ---- Layout: design coordinates as written ----
constexpr qe::Vec2 kMouldAt{400, 400};
constexpr qe::Vec2 kMouldStickAt{400, 690};
constexpr qe::Vec2 kRest[FillingView3::kPours] = {{170, 690}, {400, 695}, {650, 690}};
// Each start place lies kShelfSlide to the right of the final one: stick 3 goes from x 1102 to
// 1102 - 768 = 334. kStickHintFrom repeats that result by hand, so it has to follow a change here.
constexpr qe::Vec2 kShelfStart[kSticks] = {{902, 670},  {1002, 680}, {1102, 690},
                                           {1202, 690}, {1302, 680}, {1402, 670}};
constexpr float kShelfSlide = 768;
constexpr int kAppleFruit = 6;                // the apple, in the juice pictures
constexpr qe::Vec2 kStickHintFrom{334, 690};  // shelf stick 3's place
constexpr qe::Vec2 kPraiseAt{396, 312};
constexpr float kToolScale = 0.6f;
constexpr float kShelfScale = 0.5f;
constexpr float kJuiceFull = 70;
// Stacking in the scene: mould back, mould stick and layers at 0, the stream at 1, the mould front
// at 3, the resting tools from 4 up. A tool carried over the mould is therefore drawn in front of
// it, while the layers stay behind its front.
constexpr int kMouldFrontZ = 3;
constexpr int kCreamBowlZ = 4;
constexpr int kAppleJarZ = 5;
constexpr int kFruitJarZ = 10;
constexpr int kDraggedStickZ = 10;
constexpr int kParticleZ = 1;
constexpr float kHintDelay = 0.5f;
constexpr float kPraiseAfter = 3.5f;
constexpr float kStickSettles = 1.f;

// How each tool is poured, how high it leaves the layer bars (apple, cream, fruit; negative:
// unchanged), and when the next tool is free and hinted at, from where.
struct Pour {
    Tool tool;
    qe::Vec2 at;
    int direction;
    float angle;
    float layers[kLayers];
    float settle;
    qe::Vec2 nextHintFrom;
};
// Found by stage - 1, so the rows must stay in pouring order. A pour also lifts the bars of the
// layers still to come: cream already stands at 30 when its turn starts and climbs to 45, while
// the -1 leaves fruit at 30. In the end fruit reaches 30, cream 45 and apple 60, which leaves a
// band of 15 for each of the last two.
const Pour kPour[FillingView3::kPours] = {
    {FillingView3::kFruitJar, {530, 610}, -1, 70, {30, 30, 30}, 3.5f, kRest[1]},
    {FillingView3::kCreamBowl, {280, 630}, 1, 60, {45, 45, -1}, 3.5f, kRest[2]},
    {FillingView3::kAppleJar, {530, 610}, -1, 70, {60, -1, -1}, 6.f, kStickHintFrom},
};

// What ShowPartical shows for pour effect 1 (fruit juice), 2 (cream), 3 (apple juice).
struct PourEffect {
    const char* particles;  // %d: View3Fruit
    qe::Vec2 at;
    bool lowerTool;  // the poured tool goes under the stream first
    const char* loop;
};
// Same order as kPour: ShowPartical reads both tables with one index.
constexpr PourEffect kPourEffect[FillingView3::kPours] = {
    {"JuicePartical_%d.plist", {455, 570}, false, "mix_water.mp3"},
    {"CreamPartical.plist", {340, 575}, true, "CreamSound.mp3"},
    {"JuicePartical_6.plist", {445, 570}, true, "mix_water.mp3"},
};
// The sound starts at 0.5 s and lasts 2.5 s, so it stops at 3 s, just when the bars of runTo
// arrive (1 s wait plus 2 s run).
constexpr float kPourEffectAfter = 0.5f;
constexpr float kPourSoundLasts = 2.5f;

// The sticks' cue: six runs, 0.3 s apart, from the moment they start sliding in.
constexpr float kCueFirst = 3.5f;
constexpr float kCueEvery = 0.3f;
// Repeats are counted on top of the first run: 1 + 5 = 6, one for each stick.
constexpr unsigned kCueRepeats = 5;

// A bar that fills from the bottom, at `percent`.
qe::ProgressSprite* addBar(qe::Node* parent, const std::string& file, qe::Vec2 at, int z,
                           qe::Vec2 midpoint, float percent) {
    auto bar = qe::ProgressSprite::create(file);
    bar->setMidpoint(midpoint);
    bar->setBarChangeRate({0.f, 1.f});
    bar->setPercentage(percent);
    bar->setPosition(at);
    // Taken before the move below, which leaves `bar` empty; from then on the parent holds the
    // bar.
    qe::ProgressSprite* raw = bar.get();
    parent->addChild(std::move(bar), z);
    return raw;
}

// A bar that rises (or falls) to `percent` in 2 s after 1 s.
void runTo(qe::ProgressSprite* bar, float percent) {
    bar->runAction(after(1.f, qe::progressTo(2.f, percent)));
}

}  // namespace

std::shared_ptr<qe::Scene> FillingView3::createScene() {
    return makeScene<FillingView3>("FillingView3");
}

// `stage` counts from 1 and is not checked: only 1 to kPours has a place.
qe::Vec2 FillingView3::restPlace(int stage) {
    return kRest[stage - 1];
}

qe::Vec2 FillingView3::shelfPlace(int i) {
    if (i < 1 || i > kSticks) i = 3;  // only a pick-up sets View3Stick; else mid-shelf
    return kShelfStart[i - 1] - qe::Vec2{kShelfSlide, 0};
}

qe::Sprite* FillingView3::tool(Tool t) const {
    switch (t) {
        case kFruitJar:
            return fruitJar_;
        case kCreamBowl:
            return creamBowl_;
        case kAppleJar:
            return appleJar_;
        case kDraggedStick:
            break;
    }
    return draggedStick_;
}

bool FillingView3::buildContent() {
    // The mould has to exist before the hint at the end, which reads the position of mouldBack_.
    buildMould();
    buildCreamBowl();
    appleJar_ = buildJar(kRest[2], kAppleJarZ, appleJuice_, appleJarFront_, kAppleFruit);
    fruitJar_ = buildJar(kRest[0], kFruitJarZ, fruitJuice_, fruitJarFront_, View3Fruit);
    buildShelf();
    // Shown only while a stick is carried or glides to the mould or back to the shelf.
    draggedStick_ = Gen.GetSprite(draggedStick_, this, 2, qe::Vec2{0, 0}, kDraggedStickZ);
    draggedStick_->setVisible(false);

    stage_ = kFruitJuice;
    unlockTouch();
    hintFrom(restPlace(kFruitJuice), kHintDelay);
    return true;
}

void FillingView3::buildMould() {
    mouldBack_ = Gen.GetSprite(mouldBack_, this, 2, "V3_CB.png", design(kMouldAt), 0);
    mouldStick_ = Gen.GetSprite(mouldStick_, this, 2, "V3_Stick_5.png", design(kMouldStickAt), 0);
    mouldStick_->setVisible(false);
    const std::string files[kLayers] = {"V3_AC.png", "V3_MC.png",
                                        numbered("V3_FC_%d.png", View3Fruit)};
    for (int l = 0; l < kLayers; ++l) {
        const qe::Vec2 midpoint = l == kAppleLayer ? qe::Vec2{0.5f, 0.f} : qe::Vec2{0.f, 0.f};
        layer_[l] = addBar(this, files[l], design(kMouldAt), 0, midpoint, 0.f);
        // These bars hang directly in the scene and need the screen ratios themselves; the juice
        // in a jar takes its scale from the jar.
        layer_[l]->setScale(SCALE_RATIO_X, SCALE_RATIO_Y);
    }
    mouldFront_ = Gen.GetSprite(mouldFront_, this, 2, "V3_CF.png", design(kMouldAt), kMouldFrontZ);
}

void FillingView3::buildCreamBowl() {
    creamBowl_ = Gen.GetSprite(creamBowl_, this, 0, "V3_BB.png", design(kRest[1]), kCreamBowlZ);
    creamBowl_->setScale(kToolScale * SCALE_RATIO_X, kToolScale * SCALE_RATIO_Y);
    const qe::Vec2 c = Gen.GetCenter(creamBowl_);
    cream_ = Gen.GetSprite(cream_, creamBowl_, 0, "V3_C_Ani_5.png", c, 1);
    bowlFront_ = Gen.GetSprite(bowlFront_, creamBowl_, 0, "V3_BF.png", c, 2);
}

// Hands the juice bar back through `juice`, since pour() later drains it. Inside the jar the juice
// is at z 1 and the front at z 2, so the glass covers the juice.
qe::Sprite* FillingView3::buildJar(qe::Vec2 rest, int z, qe::ProgressSprite*& juice,
                                   qe::Sprite*& front, int fruit) {
    qe::Sprite* jar = Gen.GetSprite(nullptr, this, 0, "V3_JB.png", design(rest), z);
    jar->setScale(kToolScale * SCALE_RATIO_X, kToolScale * SCALE_RATIO_Y);
    const qe::Vec2 c = Gen.GetCenter(jar);
    juice = addBar(jar, numbered("V3_J_Ani_%d_4.png", fruit), c, 1, {0.f, 0.f}, kJuiceFull);
    front = Gen.GetSprite(front, jar, 0, "V3_JF.png", c, 2);
    return jar;
}

void FillingView3::buildShelf() {
    for (int i = 1; i <= kSticks; ++i) {
        qe::Sprite* s = Gen.GetSprite(nullptr, this, 0, numbered("V3_Stick_%d.png", i),
                                      design(kShelfStart[i - 1]), 0);
        s->setScale(kShelfScale * SCALE_RATIO_X, kShelfScale * SCALE_RATIO_Y);
        shelf_[i - 1] = s;
    }
}

// ---- Call-backs ----

void FillingView3::ShowPartical(float) {
    if (pourEffect_ < 1 || pourEffect_ > kPours) return;
    const PourEffect& e = kPourEffect[pourEffect_ - 1];
    // At z 0 the tool falls behind the stream at z 1. The fruit jar is not lowered and keeps its
    // stream behind it.
    if (e.lowerTool) tool(kPour[pourEffect_ - 1].tool)->setLocalZOrder(0);
    auto particles = makeParticles(numbered(e.particles, View3Fruit));
    particles->setScale(SCALE_RATIO_X, SCALE_RATIO_Y);
    particles->setPosition(design(e.at));
    addChild(std::move(particles), kParticleZ);
    snd.PlayLoop(e.loop);
    scheduleStopSound(kPourSoundLasts);
}

void FillingView3::Instuction(float) {
    if (cueNumber_ == 0) snd.PlayEffect("closecamera.mp3");
}

void FillingView3::hintFrom(qe::Vec2 designFrom, float delay) {
    Gen.SetMoveInstruction(this, design(designFrom), mouldBack_->position(), delay);
}

// Mind the two spaces: `rest` arrives already converted to scene space, while `hintFrom` is in
// design coordinates and is converted here.
StepScene::Carry FillingView3::intoMould(qe::Sprite* held, qe::Vec2 rest, qe::Vec2 hintFrom,
                                         std::function<void(int)> use) const {
    Carry c;
    c.node = held;
    c.rest = rest;
    // Decided during the move: the moment the tool covers the mould it is used.
    c.meets = boxContains(held, mouldBack_);
    c.onDrop = std::move(use);
    c.hintFrom = design(hintFrom);
    c.hintTo = mouldBack_->position();
    return c;
}

void FillingView3::unlockAfter(float seconds) {
    lockTouchFor(seconds);
}

// ---- Touches ----

void FillingView3::touchBegan(qe::Vec2 p) {
    if (touchLock_ != 0) return;
    // Handled before the lookup below, because kPour has no row for the stick stage.
    if (stage_ == kStick) {
        if (stickPlaced_) return;
        for (int i = 1; i <= kSticks; ++i) {
            // The first hit wins, so where two boxes overlap the lower number is picked.
            if (!shelf_[i - 1]->boundingBox().containsPoint(p)) continue;
            pickStick(i, p);
            return;
        }
        return;
    }
    const Tool due = kPour[stage_ - 1].tool;
    if (tool(due)->boundingBox().containsPoint(p)) pickUp(due);
}

void FillingView3::touchMoved(qe::Vec2 p) {
    for (int t = 0; t < kTools; ++t) {
        if (!dragging_[t]) continue;
        // This move may use the tool up: the drop call-back then clears the flag in dragging_
        // itself.
        followTool(p);
        return;
    }
}

void FillingView3::touchEnded(qe::Vec2) {
    for (int t = 0; t < kTools; ++t) {
        if (!dragging_[t]) continue;
        // A tool already used during the move has its flag cleared, so lifting the finger does not
        // let it go a second time.
        dragging_[t] = false;
        letGoTool();
    }
}

// ---- Pouring ----

void FillingView3::pickUp(Tool t) {
    snd.PlayEffect("panal_tap.mp3");
    lockTouch();
    // Tools count from 0 and places from 1, hence the + 1: the cream bowl is tool 1 and rests at
    // place 2. The call-back reads stage_ when the tool is used.
    pickUpTool(intoMould(tool(t), design(restPlace(int(t) + 1)), restPlace(int(t) + 1),
                         [this](int) { pour(stage_); }));
    dragging_[t] = true;  // it stays where it is until the first move
}

void FillingView3::pour(int stage) {
    const Pour& row = kPour[stage - 1];
    dragging_[row.tool] = false;
    dropTool();
    Gen.FillAction(tool(row.tool), design(row.at), row.direction, row.angle);
    for (int l = 0; l < kLayers; ++l)
        if (row.layers[l] >= 0) runTo(layer_[l], row.layers[l]);
    switch (stage) {
        case kFruitJuice:
            runTo(fruitJuice_, 0);
            break;
        case kCream:
            cream_->runAction(after(1.f, qe::scaleTo(2.f, 0.f)));
            break;
        default:
            runTo(appleJuice_, 0);
            slideSticksIn();
            break;
    }
    // Read by ShowPartical half a second later. No other pour can overwrite it before then, as
    // touches stay locked for at least 3.5 s.
    pourEffect_ = stage;
    scheduleOnce([this](float dt) { ShowPartical(dt); }, kPourEffectAfter, "");
    runAction(after(kPraiseAfter, qe::callFunc([this] {
                        play_vocal();
                        tool_finish(kPraiseAt.x, kPraiseAt.y);
                    })));
    // Hint and lock share one time, so the hand points at the next tool when that tool can be
    // picked up.
    hintFrom(row.nextHintFrom, row.settle);
    unlockAfter(row.settle);
    stage_ = stage + 1;
}

void FillingView3::slideSticksIn() {
    // Stick 6 starts at 3.5 + 0.3 * 6 = 5.3 s and lands 0.7 s later, at 6 s: exactly the settle
    // time of the apple row in kPour. Slower sticks would need a longer lock there.
    for (int i = 1; i <= kSticks; ++i)
        shelf_[i - 1]->runAction(
            after(3.5f + 0.3f * float(i), qe::moveBy(0.7f, {designX(-kShelfSlide), 0.f})));
    cueNumber_ = 0;
    schedule([this](float dt) { Instuction(dt); }, kCueEvery, kCueRepeats, kCueFirst, "Instuction");
}

// ---- The stick ----

void FillingView3::pickStick(int i, qe::Vec2 p) {
    snd.PlayEffect("panal_tap.mp3");
    lockTouch();
    // The stick glides back to the shelf it came from, where the shelf shows again.
    Carry stick = intoMould(draggedStick_, design(shelfPlace(i)), kStickHintFrom,
                            [this](int) { placeStick(); });
    stick.settle = [this] { return qe::callFunc([this] { showShelf(); }); };
    pickUpTool(std::move(stick));
    dragging_[kDraggedStick] = true;
    shelf_[i - 1]->setVisible(false);
    const std::string picture = numbered("V3_Stick_%d.png", i);
    draggedStick_->setTexture(picture);
    mouldStick_->setTexture(picture);
    // Under the finger at once, so the stick does not vanish while the finger rests.
    draggedStick_->setPosition(p);
    draggedStick_->setVisible(true);
    // The choice outlives the scene: the eating scene builds its stick picture from this number. A
    // stick that goes back leaves its number here until another is picked.
    View3Stick = i;
}

// Passes the stick from the carried sprite to mouldStick_, because the carried one is drawn in
// front of the mould and could not sink behind its front. The glide takes 0.3 s and the sinking
// 0.4 s, so all is at rest at 0.7 s, before kStickSettles ends.
void FillingView3::placeStick() {
    // stage_ stays at kStick from here on, so this flag alone keeps touchBegan from picking
    // another stick once the lock is over.
    stickPlaced_ = true;
    dragging_[kDraggedStick] = false;
    dropTool();
    draggedStick_->runAction(qe::sequence(qe::moveTo(0.3f, mouldStick_->position()), qe::hide()));
    snd.PlayEffect("put_tool.mp3");
    mouldStick_->runAction(
        after(0.3f, qe::sequence(qe::show(), qe::moveTo(0.4f, mouldBack_->position()))));
    showNextButton(kStickSettles);
    scheduleToolDoneSound(kStickSettles);
    unlockAfter(kStickSettles);
}

void FillingView3::showShelf() {
    draggedStick_->setVisible(false);
    for (qe::Sprite* s : shelf_) s->setVisible(true);
}

SceneRecord FillingView3::record() {
    SceneRecord r("FillingView3", &FillingView3::createScene);
    r.frame = usualFrame().doneAt({450, 560});
    // The next scene is given by name, which the compiler cannot check against the class.
    r.flow = {{1, [] { return SceneFlow::direct("FridgeView"); }}};
    return r;
}
