/*
 * Runs one scene as a chain of timed stages: shapes slide in, one is tapped, a mould replaces
 * them, and a jug is dragged onto it and emptied. buildContent makes all the sprites up front, and
 * the mould stays without a picture until chooseShape knows which shape it must show. Touches are
 * routed by stage_ and blocked by touchLock_ while the animations play, so the delays in the
 * action sequences and the lock times have to be changed together. The chosen number travels in
 * the global View1Shape, which takeJug, pour and showJugHint read back. Instuction plays whichever
 * cue cueNumber_ holds when its timer fires.
 */
#include "steps/SelectionView.h"

#include <string>

#include "app/Globals.h"
#include "app/PlaySound.h"
#include "app/SceneRecord.h"
#include "engine/core/Actions.h"
#include "engine/core/Layer.h"
#include "engine/core/Sprite.h"
#include "engine/render/ProgressSprite.h"
#include "toolkit/GeneratorClass.h"
#include "toolkit/Particles.h"
#include "toolkit/SceneActions.h"
#include "toolkit/SceneFactory.h"

namespace {

// Where each shape starts, off the right edge; the y of the chosen one is also the height at
// which the mould is shown.
constexpr qe::Vec2 kShapeStart[SelectionView::kShapes] = {{902, 517}, {1152, 488}, {1400, 518}};
// The same distance brings a shape in and takes it out: shape 1 starts at x 902, rests at 134 and
// ends at -634.
constexpr float kSlide = -768.f;  // each shape slides this far to the left, twice
constexpr float kFillStart[SelectionView::kShapes] = {26, 27, 31};

constexpr qe::Vec2 kMouldAbove{384, 1600};
constexpr qe::Vec2 kJugAway{-160, 320};
constexpr qe::Vec2 kJugRest{160, 320};
constexpr qe::Vec2 kPourPoint{355, 840};
constexpr qe::Vec2 kStreamPoint{460, 750};
constexpr qe::Vec2 kPromptPoint{384, 170};
constexpr float kJugScale = 0.7f;
constexpr float kGlideBack = 0.7f;

// The cue numbers of Instuction.
constexpr int kCuePour = 2;
constexpr int kCueCamera = 3;

// Keeps a shape number usable as a 1-based table index: 0 becomes 1 and 7 becomes 3.
int clampShape(int n) {
    return n < 1 ? 1 : n > SelectionView::kShapes ? SelectionView::kShapes : n;
}

// Actions work in scene units, so the design distance is scaled here. The shapes keep their
// height.
qe::Vec2 slideBy() {
    return {kSlide * SCALE_RATIO_X, 0.f};
}

}  // namespace

std::shared_ptr<qe::Scene> SelectionView::createScene() {
    return makeScene<SelectionView>("SelectionView");
}

qe::Vec2 SelectionView::shapeShownPoint(int shape) {
    qe::Vec2 start = kShapeStart[clampShape(shape) - 1];
    return {start.x + kSlide, start.y};
}

// Must match where the moves in chooseShape leave the mould: x is 384 + 120 = 504 and y is 50
// below the shape's row, so 438 for shape 2.
qe::Vec2 SelectionView::mouldWaitPoint(int shape) {
    return {504.f, kShapeStart[clampShape(shape) - 1].y - 50.f};
}

float SelectionView::fillStart(int shape) {
    return kFillStart[clampShape(shape) - 1];
}

bool SelectionView::buildContent() {
    prompt_ = Gen.GetSprite(prompt_, this, 0, "SelectText.png", design(kPromptPoint), 3);
    buildShapes();
    buildMould();
    buildJug();

    // The shapes arrive one after another; the prompt is read three times meanwhile.
    for (int n = 1; n <= kShapes; ++n)
        shapes_[n - 1]->runAction(
            qe::sequence(qe::delayTime(n * 0.5f), qe::moveBy(1.0f, slideBy())));
    cueNumber_ = kCueCamera;
    schedule([this](float dt) { Instuction(dt); }, 1.0f, 2, 0.5f, "Instuction");
    // Shape 3 starts after 1.5 s and slides for 1 s, so the lock ends just as the last shape comes
    // to rest.
    lockTouchFor(2.5f);
    return true;
}

void SelectionView::buildShapes() {
    auto shelf = qe::Layer::create();
    shelf_ = shelf.get();
    addChild(std::move(shelf), 0);
    shelf_->setPosition(0, 0);
    for (int n = 1; n <= kShapes; ++n) {
        qe::Sprite* s = Gen.GetSprite(nullptr, shelf_, 2, numbered("V1_S_%d_1.png", n),
                                      design(kShapeStart[n - 1]), 0);
        Gen.GetSprite(nullptr, s, 0, numbered("V1_Sh_%d.png", n), Gen.GetCenter(s), -1);
        Gen.GetSprite(nullptr, s, 0, numbered("V1_S_%d_0.png", n), Gen.GetCenter(s), -1);
        shapes_[n - 1] = s;
    }
}

void SelectionView::buildMould() {
    mould_ = Gen.GetSprite(mould_, this, 2, design(kMouldAbove), 2);
    // The negative orders draw these children behind the mould's own picture, with the shadow (-3)
    // at the back, then mouldFront_ (-2) and the fill (-1) nearest to it.
    mouldFront_ = Gen.GetSprite(mouldFront_, mould_, 0, Gen.GetCenter(mould_), -2);
    mouldShadow_ =
        Gen.GetSprite(mouldShadow_, mould_, 0, "V1_Shape_Shadow.png", Gen.GetCenter(mould_), -3);
    mouldShadow_->setVisible(false);

    // The mixture rises from the bottom of the mould.
    auto fill = qe::ProgressSprite::create(qe::Sprite::create());
    fill_ = fill.get();
    fill_->setMidpoint({0.5f, 0.f});
    fill_->setBarChangeRate({0.f, 1.f});
    fill_->setPercentage(0.f);
    fill_->setPosition(Gen.GetCenter(mould_));
    mould_->addChild(std::move(fill), -1);
}

void SelectionView::buildJug() {
    jug_ = Gen.GetSprite(jug_, this, 0, "V1_CLB.png", design(kJugAway), 3);
    jug_->setScale(kJugScale * SCALE_RATIO_X, kJugScale * SCALE_RATIO_Y);
    const qe::Vec2 c = Gen.GetCenter(jug_);
    jugContent_ = Gen.GetSprite(jugContent_, jug_, 0, "V1_CLC.png", c, 0);
    Gen.GetSprite(nullptr, jug_, 0, "V1_CLF.png", c, 0);
    Gen.GetSprite(nullptr, jug_, 0, "V1_CLS.png", c, -1);
}

void SelectionView::Instuction(float) {
    switch (cueNumber_) {
        // With the jug at order 0, the stream at 1 and the mould at 2, the stream falls in front
        // of the jug and behind the mould. This cue comes 0.5 s into the pour and the sound stops
        // 2 s later, at 2.5 s, when the fill reaches 100 percent.
        case kCuePour: {
            // The jug goes behind the mould while the stream runs into it.
            jug_->setLocalZOrder(0);
            auto stream = makeParticles("LCarrotPartical.plist");
            stream->setScale(SCALE_RATIO_X, SCALE_RATIO_Y);
            stream->setPosition(design(kStreamPoint));
            addChild(std::move(stream), 1);
            snd.PlayLoop("mix_water.mp3");
            scheduleStopSound(2.0f);
            break;
        }
        case kCueCamera:
            snd.PlayEffect("closecamera.mp3");
            break;
        default:
            break;
    }
}

// ---- Touches: one handler per stage ----

void SelectionView::touchBegan(qe::Vec2 p) {
    if (touchLock_ != 0) return;
    switch (stage_) {
        case Stage::ShapesArriving: {
            // The shapes are children of the shelf, so their boxes are in its space. The jug hangs
            // directly on the scene and is tested with the untouched point.
            const qe::Vec2 local = shelf_->convertToNodeSpace(p);
            for (int n = 1; n <= kShapes; ++n) {
                if (shapes_[n - 1]->boundingBox().containsPoint(local)) {
                    chooseShape(n);
                    return;
                }
            }
            break;
        }
        case Stage::JugReady:
            if (jug_->boundingBox().containsPoint(p)) takeJug(p);
            break;
        default:
            break;
    }
}

void SelectionView::touchMoved(qe::Vec2 p) {
    if (dragging_) followTool(p);
}

void SelectionView::touchEnded(qe::Vec2) {
    // pour() clears dragging_ in mid-drag, so lifting the finger after the jug has met the mould
    // must not send the jug back.
    if (!dragging_) return;
    dragging_ = false;
    letGoTool();
}

// ---- Stages ----

void SelectionView::chooseShape(int n) {
    snd.PlayEffect("panal_tap.mp3");
    lockTouch();
    Gen.PressButton(shapes_[n - 1], 1);
    View1Shape = n;
    stage_ = Stage::MouldArriving;

    prompt_->runAction(qe::scaleTo(0.5f, 0.f));
    slideShapesLeft();

    mould_->setTexture(numbered("V1_Shape_%d_1.png", n));
    mouldFront_->setTexture(numbered("V1_Shape_%d_0.png", n));
    fill_->setTexture(numbered("V1_S_%d_2.png", n));
    mouldShadow_->setTexture(numbered("V1_Sh_%d.png", n));
    // The children were placed when the mould had no picture. Its centre is taken again now that
    // it has one, or the layers would not line up.
    const qe::Vec2 c = Gen.GetCenter(mould_);
    for (qe::Node* child : {static_cast<qe::Node*>(mouldFront_), static_cast<qe::Node*>(fill_),
                            static_cast<qe::Node*>(mouldShadow_)})
        child->setPosition(c);
    mouldShadow_->setVisible(true);

    cueAfter(kCueCamera, 2.5f);

    const float y = kShapeStart[n - 1].y;
    // The mould starts at 2.5 s, when the last shape has left, and reaches its waiting place at
    // 3.5 s (0.6 + 0.1 + 0.3 s later). The jug arrives at 4.0 s, together with the hint, the
    // unlock and the JugReady stage.
    mould_->runAction(qe::sequence(qe::delayTime(2.5f), qe::moveTo(0.6f, design(384, y)),
                                   qe::delayTime(0.1f),
                                   qe::moveBy(0.3f, {designX(120), designY(-50)})));
    jug_->runAction(qe::sequence(qe::delayTime(3.3f), qe::moveTo(0.7f, design(kJugRest))));
    showJugHint(4.0f);
    lockTouchFor(4.0f);
    // The stage the jug can be picked up in comes with the unlock.
    scheduleOnce([this](float) { stage_ = Stage::JugReady; }, 4.0f, "jugReady");
}

// Uses the same stagger as the arrival: the shapes leave at 0.5, 1.0 and 1.5 s, and the last is
// gone at 2.5 s.
void SelectionView::slideShapesLeft() {
    for (int j = 1; j <= kShapes; ++j)
        shapes_[j - 1]->runAction(
            qe::sequence(qe::delayTime(j * 0.5f), qe::moveBy(1.0f, slideBy())));
}

void SelectionView::takeJug(qe::Vec2 p) {
    snd.PlayEffect("panal_tap.mp3");
    lockTouch();
    dragging_ = true;
    stage_ = Stage::Dragging;
    Carry jug;
    jug.node = jug_;
    jug.rest = design(kJugRest);
    // Decided during the move: the moment the jug covers the mould, it pours.
    jug.meets = boxContains(jug_, mould_);
    jug.onDrop = [this](int) { pour(); };
    jug.glideTime = jug.unlockAfter = jug.hintDelay = kGlideBack;
    // Back to JugReady so that the jug can be picked up again after a miss. Without this the stage
    // would stay at Dragging, where touchBegan ignores every touch.
    jug.onLetGo = [this](Carry&) { stage_ = Stage::JugReady; };
    jug.hintFrom = design(kJugRest);
    jug.hintTo = design(mouldWaitPoint(View1Shape));
    pickUpTool(std::move(jug));
    jug_->setPosition(p);
}

// Reached from the drag, not from a tap. The stage stays at Pouring afterwards, so the unlock at 4
// s frees the touch without making the jug available again.
void SelectionView::pour() {
    dragging_ = false;
    dropTool();
    stage_ = Stage::Pouring;
    const int n = clampShape(View1Shape);

    Gen.FillAction(jug_, design(kPourPoint), 1, 70.f);
    jugContent_->runAction(qe::sequence(qe::delayTime(0.5f), qe::scaleTo(2.0f, 0.f)));
    // The fill jumps to its starting level, 26 percent for shape 1, and then rises over the same 2
    // s in which the jug's content shrinks to nothing.
    fill_->setPercentage(fillStart(n));
    fill_->runAction(qe::sequence(qe::delayTime(0.5f), qe::progressTo(2.0f, 100.f)));
    // One second after the fill is complete, the mould returns from its waiting place to the
    // middle of the screen.
    mould_->runAction(
        qe::sequence(qe::delayTime(3.5f), qe::moveTo(0.6f, design(384, kShapeStart[n - 1].y))));

    showNextButton(4.0f);
    unlockTouchAfter(4.0f);
    scheduleToolDoneSound(4.0f);
    cueAfter(kCuePour, 0.5f);
}

void SelectionView::showJugHint(float delay) {
    Gen.SetMoveInstruction(this, design(kJugRest), design(mouldWaitPoint(View1Shape)), delay);
}

SceneRecord SelectionView::record() {
    SceneRecord r("SelectionView", &SelectionView::createScene);
    r.frame = usualFrame()
                  .oneNextButton()
                  .levelButtonDoes(LevelButtonMode::ExitCode2)
                  .backKeyPlays(nullptr)
                  .doneWith(DoneEffect::ParticleThenVocal)
                  .doneAt({450, 560});
    r.flow = {{1, [] { return SceneFlow::direct("FridgeView"); }},
              {2, [] { return SceneFlow::viaLoading(RouteCode::LevelScreen, false); }}};
    using K = Invitation::Kind;
    // Any of the three mould shapes once they have slid in; the jug's hint follows.
    r.autoplay = std::vector<Invitation>{
        {K::TapAfter, {}, {}, 3.0, 0, 0, {{134, 517}, {384, 488}, {632, 518}}},
        {K::TapWhenPulsing, kAutoplayNextButton, {}},
    };
    return r;
}
