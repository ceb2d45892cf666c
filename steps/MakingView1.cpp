/*
 * Builds the scene's sprites from layout rows, switches between its stages and carries tools from
 * pick-up to drop. buildContent makes the sprites of all stages first and then calls SetViews,
 * which starts a stage according to stage_; the next button calls it again. A touch goes to the
 * current stage's handler, then through pickUp to carry, whose record says which sprite moves,
 * what it must meet and which step runs on the drop. toolLock_ stays on from the pick-up until a
 * timer clears it, so each step has to arrange that unlock. effectCase_ selects the particle
 * effect and also the place of the done effect.
 */
#include "steps/MakingView1.h"

#include <string>

#include "app/Globals.h"
#include "app/PlaySound.h"
#include "app/SceneRecord.h"
#include "engine/core/Actions.h"
#include "engine/core/Sprite.h"
#include "engine/render/ParticleSystem.h"
#include "toolkit/GeneratorClass.h"
#include "toolkit/Particles.h"
#include "toolkit/SceneActions.h"
#include "toolkit/SceneFactory.h"

using namespace mv1;

namespace {
constexpr const char* kToolLockKey = "allToolTouchEnable";
constexpr const char* kPickUpSound = "panal_tap.mp3";
}  // namespace

MakingView1::MakingView1() : StepScene("MakingView1") {}

std::shared_ptr<qe::Scene> MakingView1::createScene() {
    return makeScene<MakingView1>("MakingView1");
}

// ---------------------------------------------------------------------------------------------
// Building

qe::Sprite* MakingView1::add(qe::Node* parent, const SpriteRow& row) {
    // A row may have no file; it then makes a sprite without a picture.
    auto sprite = row.file ? qe::Sprite::create(row.file) : qe::Sprite::create();
    qe::Sprite* s = sprite.get();
    s->setAnchorPoint(row.anchor);
    // Positions directly in the scene go through design(); those inside a parent sprite are in the
    // parent's own space, which already carries its scale, so they are used as they stand.
    const bool child = parent != this;
    if (row.centre)
        s->setPosition(Gen.GetCenter(parent));
    else
        s->setPosition(child ? row.at : design(row.at));
    s->setVisible(row.shown);
    // None leaves the scale at 1, and HeightY uses the vertical ratio on both axes so that the
    // picture keeps its proportions. Zero makes the sprite invisible until a scaleTo grows it.
    switch (row.fit) {
        case Fit::None:
            break;
        case Fit::PerAxis:
            perAxisScale(s);
            break;
        case Fit::Mean:
            s->setScale(uniformScale());
            break;
        case Fit::HeightY:
            s->setScale(SCALE_RATIO_Y, SCALE_RATIO_Y);
            break;
        case Fit::Zero:
            s->setScale(0.f);
            break;
    }
    // The move hands the sprite to its parent and empties the local pointer, so s was taken before
    // it and stays valid as long as the parent keeps the child.
    parent->addChild(std::move(sprite), row.z);
    return s;
}

// The sprites of the later stages must exist before play starts, because a stage's begin method
// only animates them. stage_ is still Start here, so SetViews leads to beginCutting, with subStep_
// already at 1.
bool MakingView1::buildContent() {
    buildCutting();
    buildBowl();
    buildBoiling();
    buildBlending();
    parts_.probe = add(this, kProbe);
    subStep_ = 1;
    SetViews();
    return true;
}

void MakingView1::buildCutting() {
    parts_.board = add(this, kBoard);
    for (int i = 0; i < kSlices; ++i) {
        // Files count from 1 and the array from 0, so slice[0] shows V1_Carrot_1.png. The row only
        // borrows the characters, so the string has to live until add returns.
        const std::string file = numbered("V1_Carrot_%d.png", i + 1);
        SpriteRow row = kSlice;
        row.file = file.c_str();
        parts_.slice[i] = add(this, row);
    }
    // The reference writes each new pointer back into the array. All lines come from the same row
    // and so start at the same place.
    for (qe::Sprite*& line : parts_.cutLine) line = add(this, kCutLine);
    parts_.knife = add(this, kKnife);
}

void MakingView1::buildBowl() {
    parts_.bowl = add(this, kBowl);
    parts_.bowlBack = add(parts_.bowl, kBowlBack);
    for (int j = 0; j < kBowlPieces; ++j) {
        SpriteRow row = kBowlPiece;
        row.at = kBowlPieceAt[j];
        parts_.bowlPiece[j] = add(parts_.bowl, row);
        // The bowl starts empty: its pieces are in place but not drawn.
        parts_.bowlPiece[j]->setVisible(false);
    }
    parts_.bowlWater = add(parts_.bowl, kBowlWater);
    // Hidden by opacity and not by the visible flag, so that a fade can act on it; beginBlending
    // fades it back to 0 while the bowl pours.
    parts_.bowlWater->setOpacity(0);
    parts_.bowlFront = add(parts_.bowl, kBowlFront);
}

void MakingView1::buildBoiling() {
    parts_.stove = add(this, kStove);
    parts_.jug = add(this, kJug);
    parts_.jugWater = add(parts_.jug, kJugChildren[0]);
    // No pointer is kept for these two layers; as children they move and tilt with the jug.
    add(parts_.jug, kJugChildren[1]);
    add(parts_.jug, kJugChildren[2]);
    parts_.kettle = add(this, kKettle);
    parts_.kettleWater = add(parts_.kettle, kKettleWater);
    parts_.kettleInside = add(parts_.kettle, kKettleInside);
    parts_.kettleLid = add(parts_.kettle, kKettleLid);
    parts_.spoon = add(this, kSpoon);
}

void MakingView1::buildBlending() {
    parts_.strainer = add(this, kStrainer);
    parts_.strainedCarrot = add(parts_.strainer, kStrainedCarrot);
    parts_.jar = add(this, kJar);
    for (int i = 0; i < kJarLayers; ++i) parts_.jarLayer[i] = add(parts_.jar, kJarLayer[i]);
    // Each item starts at the x of its shelf point but at kShelfStartY, so the later moveTo onto
    // the shelf runs straight up or down.
    for (int n = 0; n < kItems; ++n) {
        parts_.shelfItem[n] =
            add(this, {kShelfItemFile[n], {kShelfPoint[n].x, kShelfStartY}, 0, Fit::PerAxis});
    }
    for (const SpriteRow& row : kShelfSugarChildren) add(parts_.shelfItem[1], row);
    for (int n = 0; n < kItems; ++n) {
        // Hidden until the shelf item is picked up.
        parts_.handItem[n] = add(
            this, {kHandItemFile[n], kShelfPoint[n], 0, Fit::PerAxis, false, {0.5f, 0.5f}, false});
    }
    parts_.spoonSugar = add(parts_.handItem[1], kSpoonSugar);
    parts_.spoonFront = add(parts_.handItem[1], kSpoonFront);
    parts_.mixerHead = add(parts_.handItem[3], kMixerHead);
}

// ---------------------------------------------------------------------------------------------
// Stage sequencing

void MakingView1::SetViews(float) {
    // The case is the stage being left, and the begin method sets the new one: with Boiling,
    // beginBlending runs and sets stage_ to Blending.
    switch (stage_) {
        case Stage::Start:
            beginCutting();
            break;
        case Stage::Cutting:
            beginBoiling();
            break;
        case Stage::Boiling:
            beginBlending();
            break;
        case Stage::Blending:
            // The code must match the key in record()'s flow, which sends 3 to SelectionView.
            finishWith(3);
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// Touches

void MakingView1::onNextPressed() {
    SetViews();
}

// Only the touch lock is tested here. The tool lock is left to pickUp, so a stage handler can
// still answer a plain tap while a tool is in use, as the lemon needs.
void MakingView1::touchBegan(qe::Vec2 p) {
    // The frame has offered the touch to the more, level and next buttons already.
    if (touchLock_ != 0) return;
    switch (stage_) {
        case Stage::Cutting:
            cuttingBegan(p);
            break;
        case Stage::Boiling:
            boilingBegan(p);
            break;
        case Stage::Blending:
            blendingBegan(p);
            break;
        case Stage::Start:
            break;
    }
}

void MakingView1::touchMoved(qe::Vec2 p) {
    if (dragging_ != Tool::None) followTool(p);
}

void MakingView1::touchEnded(qe::Vec2) {
    // A drop can happen with the finger still down; useItem then clears dragging_ itself, and
    // lifting the finger must not send the used tool back.
    if (dragging_ == Tool::None) return;
    dragging_ = Tool::None;
    letGoTool();
}

// For the shelf ingredients `tool` is the shelf picture that is touched, while carry moves the
// matching hand sprite. A refused touch changes nothing.
bool MakingView1::pickUp(qe::Sprite* tool, qe::Vec2 p, Tool which) {
    if (toolLock_ || !tool->isVisible() || !tool->boundingBox().containsPoint(p)) return false;
    snd.PlayEffect(kPickUpSound);
    // Every way on from here has to end in unlockToolsAfter, or no tool can be picked up again.
    toolLock_ = true;
    dragging_ = which;
    // The carried sprite stops its own movement (the knife may still be sliding in).
    pickUpTool(carry(which));
    return true;
}

// The release rule: a tool let go before its step was done glides back in 0.7 s, the hint to
// its target comes back and the same step is due again.
StepScene::Carry MakingView1::carry(Tool which) {
    Parts& s = parts_;
    Carry c;
    c.unlock = [this](float seconds) { unlockToolsAfter(seconds); };
    // Fills in the usual case, a tool taken to another sprite. The hint's end is the target's
    // position at pick-up, so a case that needs another point overwrites it after this call.
    // Capturing c by reference is fine because the helper is not kept.
    const auto into = [&c](qe::Sprite* tool, qe::Vec2 rest, const qe::Node* target) {
        c.node = tool;
        c.rest = rest;
        c.meets = boxContains(tool, target);
        c.hintFrom = rest;
        c.hintTo = target->position();
    };
    switch (which) {
        case Tool::Knife: {
            c.node = s.knife;
            c.rest = c.hintFrom = design(kKnifeHome);
            // Only the due line counts, judged by the probe beside the finger.
            const int k = subStep_;
            c.followers = {{s.probe, design(kProbeOffset)}};
            // Sub-steps count from 1: with subStep_ 3 the probe has to meet cutLine[2] and
            // makeCut(3) runs. The knife may therefore be picked up only while subStep_ is between
            // 1 and kCuts.
            c.meets = probeMeets(s.probe, {s.cutLine[k - 1]});
            c.onDrop = [this, k](int) { makeCut(k); };
            c.hintTo = s.cutLine[k - 1]->position();
            break;
        }
        case Tool::Jug:
            into(s.jug, design(kJugRest), s.kettle);
            c.onDrop = [this](int) { pourJug(); };
            c.onLetGo = [this](Carry& back) {
                // The kettle's lid closes again, and the hand starts level with the jug.
                parts_.kettleLid->runAction(qe::rotateTo(0.2f, 0));
                // Read when the jug is let go, not at pick-up, so the heights are the ones both
                // sprites have at that moment.
                back.hintFrom = {designX(kJugRest.x), parts_.jug->position().y};
                back.hintTo = {designX(kKettleRest.x), parts_.kettle->position().y};
            };
            break;
        // The same kettle sprite serves two tools, which differ in rest place, target and drop
        // step. The target here is a fixed point and not a sprite, so the helper above does not
        // fit.
        case Tool::KettleToStove:
            c.node = s.kettle;
            c.rest = design(kKettleRest);
            c.meets = boxContains(s.kettle, design(kStoveTarget));
            c.onDrop = [this](int) { kettleOnStove(); };
            c.hintFromLetGo = true;
            c.hintTo = design(kStoveTarget);
            break;
        case Tool::KettleToBowl:
            into(s.kettle, design(kKettleOffStove), s.bowl);
            c.onDrop = [this](int) { pourKettle(); };
            c.hintTo = design(kBowlServe);
            break;
        case Tool::Spoon:
            into(s.spoon, design(kSpoonRest), s.bowl);
            c.onDrop = [this](int) { stir(); };
            break;
        case Tool::Item1:
        case Tool::Item2:
        case Tool::Item3:
        case Tool::Item4: {
            // Relies on Item1 to Item4 standing in sequence: Item3 gives n = 2, so handItem[2] is
            // carried and useItem(3) runs.
            const int n = int(which) - int(Tool::Item1);
            into(s.handItem[n], design(kShelfPoint[n]), s.jar);
            c.onDrop = [this, n](int) { useItem(n + 1); };
            // Back onto the shelf, where the shelf picture takes its place again.
            c.hintFrom = s.shelfItem[n]->position();
            c.settle = [] { return qe::hide(); };
            // The 0.7 s equals the glide back, so the shelf picture returns as the hand sprite
            // hides. Until then it is invisible and pickUp refuses it.
            c.onLetGo = [shelf = s.shelfItem[n]](Carry&) {
                shelf->runAction(qe::sequence(qe::delayTime(0.7f), qe::show()));
            };
            break;
        }
        case Tool::None:
            break;
    }
    return c;
}

// ---------------------------------------------------------------------------------------------
// Effects, cues and locks

void MakingView1::ShowPartical(float) {
    // A case without a row shows nothing.
    const EffectRow* row = effectRow(effectCase_);
    if (!row) return;
    auto particles = makeParticles(row->particles);
    qe::Node* node = particles.get();
    // An effect in the jug uses the jug's own coordinates and is its child; the others are placed
    // in design coordinates on the scene.
    if (row->inJug) {
        // The stream pours from the tilted jug and its drops move with it.
        node->setPosition(row->at);
        node->setRotation(kJugStreamRotation);
        if (auto* system = dynamic_cast<qe::ParticleSystem*>(node))
            system->setPositionType(qe::ParticlePositionType::Relative);
        parts_.jug->addChild(std::move(particles), kEffectZ);
        parts_.jugStream = node;
    } else {
        perAxisScale(node);
        node->setPosition(design(row->at));
        addChild(std::move(particles), kEffectZ, row->tag);
    }
    if (row->loop) {
        snd.PlayLoop(row->loop);
        scheduleStopSound(kEffectLoopSeconds);
    }
}

void MakingView1::Instuction(float) {
    const CueRow* row = cueRow(cueNumber_);
    if (!row) return;
    // A cue with a stop time is looped and cut off after it; with 0 it plays once to its end.
    if (row->stopAfter > 0.f) {
        snd.PlayLoop(row->sound);
        scheduleStopSound(row->stopAfter);
    } else {
        snd.PlayEffect(row->sound);
    }
}

qe::Vec2 MakingView1::doneEffectPoint() const {
    // The last effect case tells which vessel was worked on, so a step may set effectCase_ just
    // for this, without showing an effect.
    switch (effectCase_) {
        case 1:
            return parts_.bowl->position();
        case 3:
            return parts_.kettle->position();
        case 5:
            return parts_.jar->position();
        default:
            return StepScene::doneEffectPoint();
    }
}

void MakingView1::allToolTouchEnable(float) {
    toolLock_ = false;
}

void MakingView1::unlockToolsAfter(float seconds) {
    scheduleOnce([this](float dt) { allToolTouchEnable(dt); }, seconds, kToolLockKey);
}

void MakingView1::effectAfter(int effectCase, float seconds) {
    // The case is stored at once but read when the timer fires, so setting another one during the
    // wait changes which effect appears.
    effectCase_ = effectCase;
    scheduleOnce([this](float dt) { ShowPartical(dt); }, seconds, "");
}

void MakingView1::finishAndPraiseAfter(qe::Vec2 at, float seconds) {
    scheduleOnce(
        [this, at](float) {
            tool_finish(at.x, at.y);
            play_vocal();
        },
        seconds, "");
}

SceneRecord MakingView1::record() {
    SceneRecord r("MakingView1", &MakingView1::createScene);
    r.route = RouteCode::LevelStart1;
    r.frame = usualFrame().moreAt(frame::kMoreFar).doneWith(DoneEffect::VocalThenParticle);
    r.flow = {{3, [] { return SceneFlow::direct("SelectionView"); }}};
    return r;
}
