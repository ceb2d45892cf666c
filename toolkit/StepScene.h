// The frame every step scene of the cooking flow shares, written once.
//
// A step scene derives from StepScene, passes its class name to the constructor (which picks
// its frame row from the class's record, app/SceneRecord.h) and builds its own content in
// buildContent():
//
//   class FridgeView : public StepScene {
//     public:
//       FridgeView() : StepScene("FridgeView") {}
//       static std::shared_ptr<qe::Scene> createScene() {
//           return makeScene<FridgeView>("FridgeView");
//       }
//     protected:
//       bool buildContent() override;            // sprites, tools, hint hands, first cue
//       void touchBegan(qe::Vec2 p) override;    // the tools; the panel has had its turn
//       void touchMoved(qe::Vec2 p) override;
//       void touchEnded(qe::Vec2 p) override;
//       void Instuction(float) override;         // switch (cueNumber_) { ... }
//   };
//
// init() (final) builds, in this order: the touch listener; the background (back picture,
// water, two birds, front picture); buildContent(); the setting panel (setSettingPanel); the
// key listener. Touch points are in scene space, which is the layer's space.
//
// A touch that begins goes first to the panel (more, level, next: independent checks, in that
// order), then to touchBegan() unless the panel has just opened the exit popup. The touch is
// always claimed, so touchMoved and then touchEnded or touchCancelled see every touch
// touchBegan saw. A touch is cancelled when a scene is pushed over this one (the exit popup) or
// replaces it; the default touchCancelled puts a carried tool back (see "Carrying a tool"). The
// back key opens the exit popup (or, per row, leaves with code 2). While the popup is up the
// scene is paused: no actions, timers or input.
//
// Carrying a tool: when the finger takes a tool the scene describes it in a Carry (the node,
// its rest place, its drop test, what the step does on the drop, how a let-go glides it back
// and the hint after) and calls pickUpTool(carry): the tool's own movement stops there, so a
// tool still sliding in never fights the finger, and the hint hand goes. The scene's
// touchMoved calls followTool(p) (the tool at the finger, the drop decided there) and its
// touchEnded letGoTool() (a tool not yet taken glides back). A cancel is never a drop.
//
// Touch lock: lockTouch() locks until unlockTouch(); lockTouchFor(s) locks and unlocks after s
// seconds. Both replace any unlock still pending, so an earlier short lock never ends a later
// one.
//
// Ending the step: call showNextButton() when the step is done; the panel's next button then
// sets touchLock_ = 1, shrinks away and calls onNextPressed(), which by default sets
// exitCode_ = nextExitCode() and runs transition() 0.4 s later; override onNextPressed() for a
// next press that does more, or something else, first. The default transition stops all
// effects and takes the flow row of its record for exitCode_ (app/SceneFlow.cpp).
// Override transition() only to write globals the row needs first (then call
// StepScene::transition), or to leave some other way.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Layer.h"
#include "toolkit/StepSceneTraits.h"

namespace qe {
class Sprite;
struct Touch;
}  // namespace qe

class StepScene : public qe::Layer {
  public:
    static constexpr float kTransitionDelay = 0.4f;
    // A tool let go before its step was done glides back to its rest place this long.
    static constexpr float kGlideBackTime = 0.7f;
    static constexpr int kDoneEffectZ = 10;
    static constexpr int kToolFinishZ = 20;

    // One carried tool, as the scene describes it at the pick-up.
    struct Carry {
        qe::Node* node = nullptr;  // follows the finger
        qe::Vec2 rest;             // where a let-go glides it back (scene space)
        // Nodes that follow the finger too, each at its offset from it (a cut probe, a front).
        std::vector<std::pair<qe::Node*, qe::Vec2>> followers;
        // Checked after each follow: 0 while the step is not met, else which of the step's
        // targets takes the tool (1, 2, ...); onDrop gets it, the tool no longer carried.
        std::function<int()> meets;
        std::function<void(int)> onDrop;
        // The let-go before the drop: onLetGo first (the scene's own state; it may change the
        // hint), then the glide to `rest` in glideTime (turning upright too when `upright`),
        // `settle` after it, the touch locked for unlockAfter seconds (or `unlock` does the
        // scene's own lock), and the hint from hintFrom (the let-go place when hintFromLetGo)
        // to hintTo after hintDelay, when the two differ.
        float glideTime = kGlideBackTime;
        bool upright = false;
        std::function<qe::ActionPtr()> settle;
        std::function<void(Carry&)> onLetGo;
        float unlockAfter = kGlideBackTime;
        std::function<void(float)> unlock;
        qe::Vec2 hintFrom, hintTo;
        float hintDelay = kGlideBackTime;
        bool hintFromLetGo = false;
    };
    // Drop tests for Carry::meets. The tool's box contains the target's position (read at each
    // test), or a point:
    static std::function<int()> boxContains(qe::Node* tool, const qe::Node* target);
    static std::function<int()> boxContains(qe::Node* tool, qe::Vec2 point);
    // The probe's box meets a line that shows: the first such of `lines`, counted from 1.
    static std::function<int()> probeMeets(const qe::Node* probe,
                                           std::vector<const qe::Node*> lines);
    // The level whose pictures a step drawn only for levels one to three shows: LEVEL 2 and 3 as
    // they are, anything else as 1, with one warning that names `step`.
    static int picturesLevel(const char* step);

    explicit StepScene(const std::string& sceneClass);
    ~StepScene() override;

    bool init() final;

    const StepSceneTraits& traits() const { return traits_; }
    int touchLock() const { return touchLock_; }
    int exitCode() const { return exitCode_; }
    int cueNumber() const { return cueNumber_; }
    // The tool the finger carries now, null when none; and where it goes back to.
    qe::Node* carriedTool() const { return carried_; }
    qe::Vec2 carriedRest() const { return carriedRest_; }
    // How many times a carried tool has been taken by its step (dropTool) in this visit.
    int drops() const { return drops_; }
    qe::Sprite* moreButton() const { return moreButton_; }
    qe::Sprite* levelButton() const { return levelButton_; }
    qe::Sprite* nextButton() const { return nextButton_; }
    qe::Sprite* nextButton2() const { return nextButton2_; }

    // ---- Call-backs (the float is the scheduler's; they can be scheduled as they are) ----
    // Clears the touch lock (and any unlock still pending), then onTouchUnlocked().
    // TouchEnable: the touch-unlock call-back (a kept name: glossary in ARCHITECTURE.md).
    void TouchEnable(float dt = 0.f);
    // The end-of-step celebration of the scene's row, at doneEffectPoint().
    // ToolDoneSound: the end-of-step celebration (a kept name: glossary in ARCHITECTURE.md).
    void ToolDoneSound(float dt = 0.f);
    // Stops all effects and takes the flow table's row for this class and exitCode_.
    virtual void transition(float dt);
    // The cue sound for cueNumber_; the cases are the scene's own. Default: nothing.
    // Instuction: the cue-sound call-back, spelt as kept (glossary in ARCHITECTURE.md).
    virtual void Instuction(float dt);

    // Success burst at design (x, y): "particle_sound.mp3" when MUSIC is 1, and the
    // "Level_Comp.plist" particles (per-axis scale, z 20), which stay in the scene.
    // tool_finish: a mid-step success burst (a kept name: glossary in ARCHITECTURE.md).
    void tool_finish(float x, float y);
    // One of the sixteen "vac_snd_%d.mp3" voices, when MUSIC is 1.
    void play_vocal();

  protected:
    // ---- What a scene provides ----
    // Its own sprites and tools, between the background and the panel. False: building failed
    // (the factory then yields an empty scene).
    virtual bool buildContent() = 0;
    // Touch handling after the panel's checks (scene-space points).
    virtual void touchBegan(qe::Vec2 p) { (void)p; }
    virtual void touchMoved(qe::Vec2 p) { (void)p; }
    virtual void touchEnded(qe::Vec2 p) { (void)p; }
    // The touch was taken away (a scene covers or replaces this one). Default: a carried tool
    // goes back as if let go before its step was done (touchEnded while it is carried), and if
    // the scene's let-go kept it, the frame glides it back (glideToolBack). Nothing else happens:
    // no tap, no drop.
    virtual void touchCancelled(qe::Vec2 p);
    // The touch lock has just been cleared by TouchEnable. Default: nothing.
    virtual void onTouchUnlocked() {}
    // The exit code the panel's next button sets. Default 1.
    virtual int nextExitCode() const { return 1; }
    // The panel's next button has been pressed (before touchBegan sees the same touch).
    // Default: finishWith(nextExitCode()).
    virtual void onNextPressed();
    // Where ToolDoneSound puts its particles (scene space). Default: the row's fixed point when
    // it has one (doneAtFixedPoint), else doneEffectNode_'s position (the fixed point when unset).
    virtual qe::Vec2 doneEffectPoint() const;

    // ---- Helpers for scenes ----
    // The next button pops in with the attention pulse after `delay` seconds (also when asked
    // for from buildContent, before the panel exists).
    void showNextButton(float delay = 0.f);
    void showNextButton2(float delay = 0.f);
    // touchLock_ = 1 now, back to 0 after `seconds` (TouchEnable).
    void lockTouchFor(float seconds);
    // touchLock_ = 1 until unlockTouch(); a pending unlock of lockTouchFor no longer fires.
    void lockTouch();
    void unlockTouch();
    // TouchEnable after `seconds`, replacing any unlock still pending; the lock as it is now.
    void unlockTouchAfter(float seconds);
    // ---- Carrying a tool ----
    // The finger takes `tool`: its actions stop (it stays where it is now), the hint hand goes,
    // and it is the carried tool until dropTool or putToolBack; `rest` (scene space) is where
    // it goes back to. Returns the tool.
    qe::Node* pickUpTool(qe::Node* tool, qe::Vec2 rest);
    // The same for a tool described in full; the frame then follows, drops and glides it.
    qe::Node* pickUpTool(Carry carry);
    // The carried tool (and its followers) at the finger, then its drop test: when it is met
    // the tool is dropped and the carry's onDrop runs. Nothing when no tool is carried.
    void followTool(qe::Vec2 p);
    // A let-go before the drop: the carry's glide back, lock and hint (see Carry). Nothing when
    // no tool is carried.
    void letGoTool();
    // The step took the carried tool (decided during a move): it is no longer carried.
    void dropTool();
    // The scene has started its own glide back: the tool is no longer carried.
    void putToolBack();
    // Glides the carried tool to its rest place in kGlideBackTime (the touch locked meanwhile),
    // then the hint from `hintFrom` to `hintTo` when they differ; it is no longer carried.
    void glideToolBack(qe::Vec2 hintFrom = {}, qe::Vec2 hintTo = {});
    // exitCode_ = code, transition() after `delay` (a second call replaces the first); the
    // scene its row opens directly is built in the next frame (SceneFlow::prepare).
    void finishWith(int exitCode, float delay = kTransitionDelay);
    void scheduleInstuction(float delay);
    // cueNumber_ = cue now, Instuction after `seconds`.
    void cueAfter(int cue, float seconds);
    // A dragging hint hand from `from` to `to` (scene space), shown after `delay`.
    void hint(qe::Vec2 from, qe::Vec2 to, float delay);
    // The hand the last hint() showed; null once it is gone (a newer hand, ClearInstruction,
    // pickUpTool).
    qe::Sprite* hintHand() const { return hintHand_.get(); }
    void scheduleToolDoneSound(float delay);
    // The sound player's stop of all effects after `delay` seconds, on this scene.
    void scheduleStopSound(float delay);
    // play_vocal, then tool_finish at design `at`, `seconds` from now (an action of this layer,
    // so it pauses and stops with the scene's actions).
    void praiseAfter(float seconds, qe::Vec2 at);
    // Hides the banner, pauses all effects, plays `tapSound` on the audio engine (whatever
    // MUSIC says) and pushes the exit popup over this scene.
    void openExitPopup(const char* tapSound);
    // Builds the panel of the row (called by init after buildContent).
    void setSettingPanel();

    // ---- Frame state ----
    const StepSceneTraits& traits_;
    qe::NodeRef<qe::Sprite> hintHand_;
    qe::Size visibleSize_;
    qe::Sprite* bgBack_ = nullptr;
    qe::Sprite* water_ = nullptr;
    qe::Sprite* bird1_ = nullptr;
    qe::Sprite* bird2_ = nullptr;
    qe::Sprite* bgFront_ = nullptr;
    qe::Sprite* moreButton_ = nullptr;
    qe::Sprite* levelButton_ = nullptr;
    qe::Sprite* nextButton_ = nullptr;
    qe::Sprite* nextButton2_ = nullptr;   // only in scenes whose row has a second next button
    qe::Node* doneEffectNode_ = nullptr;  // the sprite the done effect appears at, if the row
                                          // names no fixed point
    int touchLock_ = 0;  // 1: the panel's level and next buttons and the tools ignore touches
    int exitCode_ = 0;   // what transition() does; set once per visit
    int cueNumber_ = 0;  // which cue Instuction plays

  private:
    void buildBackground();
    qe::Node* carried_ = nullptr;
    qe::Vec2 carriedRest_;
    Carry carry_;  // how the carried tool is followed, dropped and put back
    int drops_ = 0;
    float pendingNext_ = -1.f;  // showNextButton asked for before the panel was built
    float pendingNext2_ = -1.f;
    // True when it opened the exit popup.
    bool panelTouch(qe::Vec2 p);
    void backKey();
};
