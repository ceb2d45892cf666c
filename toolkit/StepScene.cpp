/*
 * Runs the frame that a game step is built on: backdrop, the step's own content, the button panel,
 * tool carrying, hints, praise and the way out. pickUpTool stores a tool with its Carry
 * description, followTool moves it and tests for a target, and then the tool is either dropped on
 * a hit or sent home by letGoTool. touchLock_ holds off the level and next buttons while it is
 * non-zero; timed unlocks clear it. finishWith stores the exit code that transition later hands to
 * SceneFlow.
 */
#include "toolkit/StepScene.h"

#include "app/Globals.h"
#include "app/PlaySound.h"
#include "app/SceneFlow.h"
#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/Input.h"
#include "engine/core/Random.h"
#include "engine/core/Sprite.h"
#include "menus/Ad_Popup.h"
#include "platform/HostBridge.h"
#include "toolkit/GeneratorClass.h"
#include "toolkit/Particles.h"
#include "toolkit/SceneActions.h"

namespace {

constexpr const char* kTap = "tapbutton.mp3";

void playChime() {
    snd.PlayEffect(numbered("decosound_%d.mp3", qe::randomInt(1, 7)));
}

}  // namespace

// Looked up once by class name; the panel, the back key, the done effect and the SceneFlow calls
// read their settings from it.
StepScene::StepScene(const std::string& sceneClass) : traits_(stepSceneTraits(sceneClass)) {}

StepScene::~StepScene() = default;

bool StepScene::init() {
    if (!qe::Layer::init()) return false;
    visibleSize_ = qe::Director::instance().visibleSize();

    auto touch = qe::TouchListener::create();
    touch->setSwallowTouches(true);
    touch->onTouchBegan = [this](const qe::Touch& t) {
        // Once the popup is up the scene is paused and this touch's end goes to the popup: a tool
        // picked up now could never be put down, so the tools do not see it.
        if (traits_.hasPanel && panelTouch(t.location)) return true;
        touchBegan(t.location);
        return true;
    };
    touch->onTouchMoved = [this](const qe::Touch& t) { touchMoved(t.location); };
    touch->onTouchEnded = [this](const qe::Touch& t) { touchEnded(t.location); };
    touch->onTouchCancelled = [this](const qe::Touch& t) { touchCancelled(t.location); };
    addTouchListener(std::move(touch));

    buildBackground();
    // Content is built before the panel, so a showNextButton call made in here finds no button and
    // is parked in pendingNext_. A false result ends init before the panel and the back key exist.
    if (!buildContent()) return false;
    setSettingPanel();

    auto keys = qe::KeyListener::create();
    keys->onKeyReleased = [this](qe::KeyCode key) {
        if (key == qe::KeyCode::Back) backKey();
    };
    addKeyListener(std::move(keys));
    return true;
}

void StepScene::buildBackground() {
    bgBack_ = Gen.GetSprite(nullptr, this, 2, "V1_bg_back.png", design(384, 512), 0);

    water_ = Gen.GetSprite(nullptr, this, 2, design(384, 512), 0);
    water_->runAction(qe::repeatForever(
        qe::animate({"V1_bg_water1.png", "V1_bg_water3.png", "V1_bg_water4.png"}, 0.5f)));

    for (qe::Sprite** bird : {&bird1_, &bird2_}) {
        *bird = Gen.GetSprite(nullptr, this, 2, "v1_bird_anim1.png", design(10, 10), 0);
        (*bird)->runAction(qe::repeatForever(
            qe::animate({"v1_bird_anim1.png", "v1_bird_anim2.png", "v1_bird_anim3.png"}, 0.2f)));
    }
    bird1_->setPosition(design(252, 813));
    // Runs beside the wing frames on the same sprite. The round takes 7.2 s of movement and ends
    // where it began, so the repeat shows no jump.
    bird1_->runAction(
        qe::repeatForever(qe::sequence(qe::flipY(false), qe::moveTo(3.2f, design(274, 992)),
                                       qe::flipY(true), qe::moveTo(4.0f, design(252, 813)))));
    bird2_->setPosition(design(479, 805));
    bird2_->runAction(
        qe::repeatForever(qe::sequence(qe::flipY(false), qe::moveTo(4.0f, design(577, 992)),
                                       qe::flipY(true), qe::moveTo(3.8f, design(479, 813)))));

    bgFront_ = Gen.GetSprite(nullptr, this, 2, "V1_bg.png", design(384, 512), 0);
}

void StepScene::setSettingPanel() {
    if (!traits_.hasPanel) return;
    const float uniform = uniformScale();

    moreButton_ = Gen.GetSprite(nullptr, this, 0, "btn_more.png", design(traits_.moreX, 850), 12);
    moreButton_->setScale(uniform);
    if (traits_.morePulse) {
        // Rests 0.8 s, then makes three moves of 0.1 s. The last one returns to the uniform scale,
        // because the per-axis scales before it may differ from each other.
        moreButton_->runAction(qe::repeatForever(qe::sequence(
            qe::delayTime(0.8f), qe::scaleTo(0.1f, SCALE_RATIO_X * 1.1f, SCALE_RATIO_Y * 1.1f),
            qe::scaleTo(0.1f, SCALE_RATIO_X, SCALE_RATIO_Y), qe::scaleTo(0.1f, uniform))));
    }

    levelButton_ = Gen.GetSprite(nullptr, this, 0, "btn_level.png", design(80, 850), 12);
    levelButton_->setScale(uniform);

    nextButton_ = Gen.GetSprite(nullptr, this, 0, "btn_next.png", design(700, 850), 10);
    nextButton_->setScale(0.f);
    if (traits_.secondNext) {
        nextButton2_ = Gen.GetSprite(nullptr, this, 0, "btn_next.png", design(700, 850), 10);
        nextButton2_->setScale(0.f);
    }
    // A negative value means nothing was asked for; 0 is a real request without a wait, hence the
    // >= test.
    if (pendingNext_ >= 0.f) showNextButton(pendingNext_);
    if (pendingNext2_ >= 0.f) showNextButton2(pendingNext2_);
    pendingNext_ = pendingNext2_ = -1.f;
}

// Tests each button in turn and returns true only when the exit popup was opened, which tells the
// touch handler to keep this touch from the tools.
bool StepScene::panelTouch(qe::Vec2 p) {
    bool popupOpened = false;
    // Opacity doubles as the used flag: 255 means not pressed yet. This button does not look at
    // touchLock_.
    if (moreButton_ && moreButton_->boundingBox().containsPoint(p) &&
        moreButton_->opacity() == 255) {
        platform::host().imsShowMoreGames();
        moreButton_->setOpacity(254);  // once per visit
        Gen.PressButton(moreButton_, 1);
        snd.PlayEffect(kTap);
    }
    if (levelButton_ && levelButton_->boundingBox().containsPoint(p) && touchLock_ == 0) {
        Gen.PressButton(levelButton_, 1);
        // openExitPopup plays the tap itself, so ExitPopupOneTap skips this one; another popup
        // mode sounds it here and again there.
        if (traits_.levelButton != LevelButtonMode::ExitPopupOneTap) snd.PlayEffect(kTap);
        if (traits_.levelButton == LevelButtonMode::ExitCode2) {
            // popupOpened stays false on this path, so the same touch still reaches touchBegan.
            finishWith(2);
        } else {
            openExitPopup(kTap);
            popupOpened = true;
        }
    }
    // Scale 0 until the step is done: its box is empty and cannot be hit before.
    if (nextButton_ && nextButton_->boundingBox().containsPoint(p) && touchLock_ == 0) {
        // Locked before anything else, so a second tap during the exit fails the touchLock_ test
        // above.
        lockTouch();
        Gen.PressButton(nextButton_, 0);
        snd.PlayEffect(kTap);
        onNextPressed();
    }
    return popupOpened;
}

// With no backKeySound the key leaves the step at once with exit code 2; otherwise it opens the
// popup with that sound.
void StepScene::backKey() {
    if (!traits_.backKeySound) {
        finishWith(2);
        return;
    }
    openExitPopup(traits_.backKeySound);
}

void StepScene::openExitPopup(const char* tapSound) {
    platform::host().imsHideBannerAds();
    qe::Audio& audio = qe::Audio::instance();
    // Pausing comes first: the other way round, the tap sound would be paused along with the rest.
    audio.pauseAllEffects();
    audio.playEffect(tapSound);
    qe::Director::instance().pushScene(Ad_Popup::createScene());
}

void StepScene::onNextPressed() {
    finishWith(nextExitCode());
}

// End of a timed lock. The lock is already cleared when onTouchUnlocked runs, so that hook may
// lock again; calling unlockTouch directly skips the hook.
void StepScene::TouchEnable(float) {
    unlockTouch();
    onTouchUnlocked();
}

namespace {
constexpr const char* kUnlockKey = "touch unlock";
}

void StepScene::lockTouchFor(float seconds) {
    touchLock_ = 1;
    unlockTouchAfter(seconds);
}

void StepScene::unlockTouchAfter(float seconds) {
    scheduleOnce([this](float dt) { TouchEnable(dt); }, seconds, kUnlockKey);
}

// Locks with no end time. A pending timed unlock is cancelled, or it would end this lock early.
void StepScene::lockTouch() {
    touchLock_ = 1;
    unschedule(kUnlockKey);
}

void StepScene::unlockTouch() {
    unschedule(kUnlockKey);
    touchLock_ = 0;
}

// Fills in only the tool and its resting place; the other Carry fields keep their defaults.
qe::Node* StepScene::pickUpTool(qe::Node* tool, qe::Vec2 rest) {
    Carry carry;
    carry.node = tool;
    carry.rest = rest;
    return pickUpTool(std::move(carry));
}

// The tool must not be null. Its running actions are stopped so that a glide home cannot pull
// against the finger, and the rest position is copied before carry is moved away.
qe::Node* StepScene::pickUpTool(Carry carry) {
    qe::Node* tool = carry.node;
    tool->stopAllActions();
    Gen.ClearInstruction(this);
    carried_ = tool;
    carriedRest_ = carry.rest;
    carry_ = std::move(carry);
    return tool;
}

// Reads the target's position at each call, so a moving target is followed. Both nodes are held as
// plain pointers and must outlive the returned test, and they need the same parent space, since
// nothing is converted.
std::function<int()> StepScene::boxContains(qe::Node* tool, const qe::Node* target) {
    return [tool, target] { return tool->boundingBox().containsPoint(target->position()) ? 1 : 0; };
}

std::function<int()> StepScene::boxContains(qe::Node* tool, qe::Vec2 point) {
    return [tool, point] { return tool->boundingBox().containsPoint(point) ? 1 : 0; };
}

std::function<int()> StepScene::probeMeets(const qe::Node* probe,
                                           std::vector<const qe::Node*> lines) {
    return [probe, lines = std::move(lines)] {
        const qe::Rect box = probe->boundingBox();
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i]->isVisible() && box.intersectsRect(lines[i]->boundingBox()))
                return int(i) + 1;
        return 0;
    };
}

// Levels 1, 2 and 3 come back unchanged; any other value falls back to 1, with a warning once per
// step name.
int StepScene::picturesLevel(const char* step) {
    if (LEVEL == 2 || LEVEL == 3) return LEVEL;
    if (LEVEL != 1)
        qe::warnOnce(std::string("pictures-level:") + step,
                     "%s has no pictures for level %d; showing level 1", step, int(LEVEL));
    return 1;
}

// Moves the tool to the finger and each follower to the same point plus its offset: finger (100,
// 200) with offset (10, -5) gives (110, 195). A non-zero result from meets ends the carry and is
// passed to onDrop.
void StepScene::followTool(qe::Vec2 p) {
    if (!carried_) return;
    carried_->setPosition(p);
    for (const auto& [node, offset] : carry_.followers) node->setPosition(p + offset);
    if (!carry_.meets) return;
    const int target = carry_.meets();
    if (target == 0) return;
    // The description may be replaced by the drop (a tool handed on at once): keep this one.
    const std::function<void(int)> onDrop = std::move(carry_.onDrop);
    // Dropped before the callback, so onDrop may pick up another tool without having it cleared
    // here afterwards.
    dropTool();
    if (onDrop) onDrop(target);
}

// Ends a carry without a hit: glides the tool to its rest, turning it upright if asked, then runs
// the settle action. Touch is unlocked by the description's own unlock function, or else by a
// timed lock.
void StepScene::letGoTool() {
    if (!carried_) return;
    // Moved to a local and reset first, so the callbacks below work on c while carry_ is already
    // blank.
    Carry c = std::move(carry_);
    carry_ = Carry{};
    if (c.hintFromLetGo) c.hintFrom = carried_->position();
    // carried_ is read again after this call, so onLetGo must leave it set.
    if (c.onLetGo) c.onLetGo(c);
    qe::Node* tool = carried_;
    carried_ = nullptr;
    qe::ActionPtr glide = qe::moveTo(c.glideTime, c.rest);
    if (c.upright) glide = qe::spawn(std::move(glide), qe::rotateTo(c.glideTime, 0.f));
    if (c.settle) glide = qe::sequence(std::move(glide), c.settle());
    tool->runAction(std::move(glide));
    if (c.unlock)
        c.unlock(c.unlockAfter);
    else
        lockTouchFor(c.unlockAfter);
    // Equal end points mean that no hint is wanted.
    if (c.hintFrom != c.hintTo) hint(c.hintFrom, c.hintTo, c.hintDelay);
}

// Counts a drop only if a tool was held, so a repeated call does not raise drops_. carry_ is left
// as it is.
void StepScene::dropTool() {
    if (carried_) ++drops_;
    carried_ = nullptr;
}

// Forgets the tool where it stands: no glide, no lock and no counted drop.
void StepScene::putToolBack() {
    carried_ = nullptr;
    carry_ = Carry{};
}

// The plain way home: uses carriedRest_ and a fixed time, and skips the Carry callbacks. Touch
// stays locked for as long as the glide lasts.
void StepScene::glideToolBack(qe::Vec2 hintFrom, qe::Vec2 hintTo) {
    if (!carried_) return;
    carried_->stopAllActions();
    carried_->runAction(qe::moveTo(kGlideBackTime, carriedRest_));
    carried_ = nullptr;
    carry_ = Carry{};
    lockTouchFor(kGlideBackTime);
    if (hintFrom != hintTo) hint(hintFrom, hintTo, kGlideBackTime);
}

void StepScene::touchCancelled(qe::Vec2 p) {
    if (!carried_) return;
    // Treated as a normal release first. If that already let the tool go, glideToolBack finds
    // nothing held and returns; if not, it sends the tool home.
    touchEnded(p);
    glideToolBack();
}

// Both timers read exitCode_ when they fire, not now, so a later call with another code changes
// what they use.
void StepScene::finishWith(int exitCode, float delay) {
    exitCode_ = exitCode;
    scheduleOnce([this](float dt) { transition(dt); }, delay, "transition");
    // The scene it leads to is built in the wait's first frame, not in the one that switches.
    if (delay > 0)
        scheduleOnce([this](float) { SceneFlow::prepare(traits_.name, exitCode_); }, 0.f,
                     "prepare next");
}

void StepScene::scheduleInstuction(float delay) {
    scheduleOnce([this](float dt) { Instuction(dt); }, delay, "");
}

// The cue number changes at once, not after the wait, so Instuction sees the latest number set.
void StepScene::cueAfter(int cue, float seconds) {
    cueNumber_ = cue;
    scheduleInstuction(seconds);
}

void StepScene::hint(qe::Vec2 from, qe::Vec2 to, float delay) {
    hintHand_ = Gen.SetMoveInstruction(this, from, to, delay);
}

void StepScene::scheduleToolDoneSound(float delay) {
    scheduleOnce([this](float dt) { ToolDoneSound(dt); }, delay, "");
}

void StepScene::scheduleStopSound(float delay) {
    scheduleOnce([](float dt) { snd.StopSound(dt); }, delay, "");
}

// The point is in design units, because tool_finish scales it; an already scaled node position
// would be scaled twice.
void StepScene::praiseAfter(float seconds, qe::Vec2 at) {
    runAction(after(seconds, qe::callFunc([this, at] {
                        play_vocal();
                        tool_finish(at.x, at.y);
                    })));
}

// Before the panel exists the delay is only remembered, and setSettingPanel replays it.
void StepScene::showNextButton(float delay) {
    if (nextButton_)
        Gen.PressButton(nextButton_, 1, delay);
    else
        pendingNext_ = delay;  // asked for while building: shown once the panel exists
}

void StepScene::showNextButton2(float delay) {
    if (nextButton2_)
        Gen.PressButton(nextButton2_, 1, delay);
    else
        pendingNext2_ = delay;
}

void StepScene::transition(float) {
    snd.StopSound(0);
    SceneFlow::leave(traits_.name, exitCode_);
}

void StepScene::Instuction(float) {}

// A node's position is already scaled and is returned as it is; only the fixed point from the
// traits goes through design().
qe::Vec2 StepScene::doneEffectPoint() const {
    if (!traits_.doneAtFixedPoint && doneEffectNode_) return doneEffectNode_->position();
    return design(traits_.donePoint);
}

// None does nothing, and ChimeOnly returns before any particles are made. The other forms play
// their sounds in the order of their case and then add the burst.
void StepScene::ToolDoneSound(float) {
    const DoneEffect form = traits_.doneEffect;
    if (form == DoneEffect::None) return;
    if (form == DoneEffect::ChimeOnly) {
        if (qe::randomInt(1, 5) == 3) playChime();
        return;
    }
    const bool music = MUSIC == 1;
    switch (form) {
        case DoneEffect::ChanceChime: {
            int draw = qe::randomInt(1, 5);
            // Two of the drawn values ring the chime here, against one for ChimeOnly.
            if (draw == 3 || draw == 4) playChime();
            if (!traits_.eyeDoneLast) snd.PlayEffect("eyedone.mp3");
            break;
        }
        case DoneEffect::SureChime:
            playChime();
            if (!traits_.eyeDoneLast) snd.PlayEffect("eyedone.mp3");
            break;
        case DoneEffect::VocalThenParticle:
            play_vocal();
            if (music) qe::Audio::instance().playEffect("particle_sound.mp3");
            break;
        case DoneEffect::ParticleThenVocal:
            // Calls that go straight to Audio need this MUSIC test made by hand; play_vocal makes
            // its own.
            if (music) qe::Audio::instance().playEffect("particle_sound.mp3");
            play_vocal();
            break;
        default:
            break;
    }
    auto particles =
        makeParticles(traits_.doneParticles ? traits_.doneParticles : "Level_Comp.plist");
    particles->setScale(SCALE_RATIO_X, SCALE_RATIO_Y);
    particles->setPosition(doneEffectPoint());
    addChild(std::move(particles), kDoneEffectZ);
    // eyeDoneLast moves this sound from the switch to after the burst. The vocal forms do not play
    // it, whatever the flag says.
    if (traits_.eyeDoneLast && (form == DoneEffect::ChanceChime || form == DoneEffect::SureChime))
        snd.PlayEffect("eyedone.mp3");
}

// Takes design units and scales them itself. Unlike ToolDoneSound, it uses a fixed effect file and
// its own z order.
void StepScene::tool_finish(float x, float y) {
    if (MUSIC == 1) qe::Audio::instance().playEffect("particle_sound.mp3");
    auto particles = makeParticles("Level_Comp.plist");
    particles->setScale(SCALE_RATIO_X, SCALE_RATIO_Y);
    particles->setPosition(design(x, y));
    addChild(std::move(particles), kToolFinishZ);
}

void StepScene::play_vocal() {
    if (MUSIC == 1)
        qe::Audio::instance().playEffect(numbered("vac_snd_%d.mp3", qe::randomInt(1, 16)));
}
