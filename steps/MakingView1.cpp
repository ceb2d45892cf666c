#include "steps/MakingView1.h"

#include <string>

#include "app/Globals.h"
#include "app/PlaySound.h"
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
    auto sprite = row.file ? qe::Sprite::create(row.file) : qe::Sprite::create();
    qe::Sprite* s = sprite.get();
    s->setAnchorPoint(row.anchor);
    const bool child = parent != this;
    if (row.centre)
        s->setPosition(Gen.GetCenter(parent));
    else
        s->setPosition(child ? row.at : design(row.at));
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
    parent->addChild(std::move(sprite), row.z);
    return s;
}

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
        const std::string file = numbered("V1_Carrot_%d.png", i + 1);
        parts_.slice[i] = add(this, {file.c_str(), kBoardPark, 4, Fit::PerAxis});
    }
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
        parts_.bowlPiece[j]->setVisible(false);
    }
    parts_.bowlWater = add(parts_.bowl, kBowlWater);
    parts_.bowlWater->setOpacity(0);
    parts_.bowlFront = add(parts_.bowl, kBowlFront);
}

void MakingView1::buildBoiling() {
    parts_.stove = add(this, kStove);
    parts_.jug = add(this, kJug);
    parts_.jugWater = add(parts_.jug, kJugChildren[0]);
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
    for (int n = 0; n < kItems; ++n) {
        parts_.shelfItem[n] =
            add(this, {kShelfItemFile[n], {kShelfPoint[n].x, kShelfStartY}, 0, Fit::PerAxis});
    }
    for (const SpriteRow& row : kShelfSugarChildren) add(parts_.shelfItem[1], row);
    for (int n = 0; n < kItems; ++n) {
        parts_.handItem[n] = add(this, {kHandItemFile[n], {}, 0, Fit::PerAxis});
        parts_.handItem[n]->setPosition(kHandItemParkUnscaled);
    }
    parts_.spoonSugar = add(parts_.handItem[1], kSpoonSugar);
    parts_.spoonFront = add(parts_.handItem[1], kSpoonFront);
    parts_.mixerHead = add(parts_.handItem[3], kMixerHead);
}

// ---------------------------------------------------------------------------------------------
// Stage sequencing

void MakingView1::SetViews(float) {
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
            finishWith(3);
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// Touches

void MakingView1::onNextPressed() {
    SetViews();
}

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
    switch (dragging_) {
        case Tool::None:
            break;
        case Tool::Knife:
            knifeMoved(p);
            break;
        case Tool::Jug:
            jugMoved(p);
            break;
        case Tool::KettleToStove:
            kettleToStoveMoved(p);
            break;
        case Tool::KettleToBowl:
            kettleToBowlMoved(p);
            break;
        case Tool::Spoon:
            spoonMoved(p);
            break;
        case Tool::Item1:
            itemMoved(1, p);
            break;
        case Tool::Item2:
            itemMoved(2, p);
            break;
        case Tool::Item3:
            itemMoved(3, p);
            break;
        case Tool::Item4:
            itemMoved(4, p);
            break;
    }
}

void MakingView1::touchEnded(qe::Vec2) {
    if (dragging_ == Tool::None) return;
    const Tool which = dragging_;
    dragging_ = Tool::None;
    release(which);
}

bool MakingView1::pickUp(qe::Sprite* tool, qe::Vec2 p, Tool which) {
    if (toolLock_ || !tool->boundingBox().containsPoint(p)) return false;
    snd.PlayEffect(kPickUpSound);
    toolLock_ = true;
    dragging_ = which;
    // The carried sprite stops its own movement (the knife may still be sliding in).
    const Carried c = carried(which);
    pickUpTool(c.node, c.rest);
    return true;
}

MakingView1::Carried MakingView1::carried(Tool which) const {
    switch (which) {
        case Tool::Knife:
            return {parts_.knife, design(kKnifeHome)};
        case Tool::Jug:
            return {parts_.jug, design(kJugRest)};
        case Tool::KettleToStove:
            return {parts_.kettle, design(kKettleRest)};
        case Tool::KettleToBowl:
            return {parts_.kettle, design(kKettleOffStove)};
        case Tool::Spoon:
            return {parts_.spoon, design(kSpoonRest)};
        case Tool::Item1:
        case Tool::Item2:
        case Tool::Item3:
        case Tool::Item4: {
            const int n = int(which) - int(Tool::Item1);
            return {parts_.handItem[n], design(kShelfPoint[n])};
        }
        case Tool::None:
            break;
    }
    return {nullptr, {}};
}

void MakingView1::glideBack(qe::Sprite* tool, qe::Vec2 rest, qe::Vec2 hintFrom, qe::Vec2 hintTo,
                            qe::ActionPtr then) {
    if (then)
        tool->runAction(qe::sequence(qe::moveTo(kGlideBackTime, rest), std::move(then)));
    else
        tool->runAction(qe::moveTo(kGlideBackTime, rest));
    putToolBack();
    hint(hintFrom, hintTo, kGlideBackTime);
    unlockToolsAfter(kGlideBackTime);
}

// ---------------------------------------------------------------------------------------------
// Effects, cues and locks

void MakingView1::ShowPartical(float) {
    const EffectRow* row = effectRow(effectCase_);
    if (!row) return;
    auto particles = makeParticles(row->particles);
    qe::Node* node = particles.get();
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
    if (row->stopAfter > 0.f) {
        snd.PlayLoop(row->sound);
        scheduleStopSound(row->stopAfter);
    } else {
        snd.PlayEffect(row->sound);
    }
}

qe::Vec2 MakingView1::doneEffectPoint() const {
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
