// Level one, first scene: the carrot base of the candy in three stages, moved on by the next
// button.
//   1. cutting: the knife across eight cut lines, the done button tips the slices into the bowl;
//   2. boiling: jug into kettle, kettle onto the stove, done button takes it off, hot water
//      into the bowl, the waiting clock, stirring;
//   3. blending: the bowl poured through the strainer into the jar, three ingredients from the
//      shelf (the lemon is squeezed by a tap), the hand mixer.
// After stage 3 the next button leaves with exit code 3 for the mould shape choice.
//
// The stage value picks the touch handler (MakingView1Cutting.cpp, MakingView1Boiling.cpp,
// MakingView1Blending.cpp); the sub-step is the step due inside the stage. Two locks: the
// frame's touch lock (buttons and tools) and the tool lock (picking up a tool).
#pragma once

#include <memory>

#include "engine/core/Action.h"

#include "steps/MakingView1Layout.h"
#include "toolkit/StepScene.h"

namespace qe {
class Node;
class Scene;
class Sprite;
}  // namespace qe

struct SceneRecord;

class MakingView1 : public StepScene {
  public:
    enum class Stage { Start = 0, Cutting = 1, Boiling = 2, Blending = 3 };
    // Sub-steps of the boiling stage.
    enum Boil { PourJug = 1, KettleOnStove = 2, KettleOffStove = 3, PourKettle = 4, Stir = 5 };
    // The tool being dragged (at most one: a tool is picked up only while the tool lock is off).
    enum class Tool {
        None,
        Knife,
        Jug,
        KettleToStove,
        KettleToBowl,
        Spoon,
        Item1,
        Item2,
        Item3,
        Item4
    };

    // Every sprite of the scene; the scene graph owns them.
    struct Parts {
        qe::Sprite* board = nullptr;
        qe::Sprite* slice[mv1::kSlices] = {};  // slice[0] is the end piece the first cut takes
        qe::Sprite* cutLine[mv1::kCuts] = {};
        qe::Sprite* knife = nullptr;
        qe::Sprite* bowl = nullptr;  // the shadow; parent of the bowl layers
        qe::Sprite* bowlBack = nullptr;
        qe::Sprite* bowlPiece[mv1::kBowlPieces] = {};
        qe::Sprite* bowlWater = nullptr;
        qe::Sprite* bowlFront = nullptr;
        qe::Sprite* stove = nullptr;
        qe::Sprite* jug = nullptr;  // the shadow; parent of the jug layers
        qe::Sprite* jugWater = nullptr;
        qe::Sprite* kettle = nullptr;
        qe::Sprite* kettleWater = nullptr;
        qe::Sprite* kettleInside = nullptr;
        qe::Sprite* kettleLid = nullptr;
        qe::Sprite* spoon = nullptr;
        qe::Sprite* strainer = nullptr;
        qe::Sprite* strainedCarrot = nullptr;
        qe::Sprite* jar = nullptr;  // the shadow; parent of the jar layers
        qe::Sprite* jarLayer[mv1::kJarLayers] = {};
        qe::Sprite* shelfItem[mv1::kItems] = {};
        qe::Sprite* handItem[mv1::kItems] = {};  // handItem[2] is the lemon, [3] the mixer
        qe::Sprite* spoonSugar = nullptr;
        qe::Sprite* spoonFront = nullptr;
        qe::Sprite* mixerHead = nullptr;
        qe::Sprite* probe = nullptr;
        qe::Sprite* clock = nullptr;  // made by SetClock
        qe::Sprite* clockFace = nullptr;
        qe::Sprite* clockHand = nullptr;
        qe::Sprite* clockOverlay = nullptr;
        qe::Node* jugStream = nullptr;
    };

    MakingView1();
    static std::shared_ptr<qe::Scene> createScene();
    // Everything the loading screen, the flow, the frame and the autoplay know of the class.
    static SceneRecord record();

    // ---- Call-backs (the float is the scheduler's and is not used) ----
    // Moves on to the next stage; after the last one leaves with exit code 3.
    void SetViews(float dt = 0.f);
    // Brings the shelf items in at the start of blending.
    void SetObject(float dt = 0.f);
    // Shows the waiting clock while the carrot soaks.
    void SetClock(float dt = 0.f);
    // The particle effect of the effect case.
    void ShowPartical(float dt = 0.f);
    // The cue sound of the cue number.
    void Instuction(float dt) override;
    // The tools' touch-unlock call-back (a kept name: glossary in ARCHITECTURE.md).
    void allToolTouchEnable(float dt = 0.f);

    // ---- State, for tests and tools ----
    Stage stage() const { return stage_; }
    int subStep() const { return subStep_; }
    bool toolLock() const { return toolLock_; }
    bool lemonReady() const { return lemonReady_; }
    Tool dragging() const { return dragging_; }
    int effectCase() const { return effectCase_; }
    const Parts& parts() const { return parts_; }
    // Ends a step inside a stage: the frame's second next button.
    qe::Sprite* doneButton() const { return nextButton2(); }

  protected:
    bool buildContent() override;
    void touchBegan(qe::Vec2 p) override;
    void touchMoved(qe::Vec2 p) override;
    void touchEnded(qe::Vec2 p) override;
    // The frame's next button ends a stage: it moves on to the next one (SetViews).
    void onNextPressed() override;
    qe::Vec2 doneEffectPoint() const override;

  private:
    // Building.
    qe::Sprite* add(qe::Node* parent, const mv1::SpriteRow& row);
    void buildCutting();
    void buildBowl();
    void buildBoiling();
    void buildBlending();

    // Stage handlers.
    void beginCutting();
    void beginBoiling();
    void beginBlending();
    void cuttingBegan(qe::Vec2 p);
    void boilingBegan(qe::Vec2 p);
    void blendingBegan(qe::Vec2 p);

    // Stage 1.
    void makeCut(int k);
    void tipIntoBowl();
    // Stage 2.
    void pourJug();
    void kettleOnStove();
    void pourKettle();
    void takeOffStove();
    void stir();
    // Stage 3.
    void useItem(int n);
    void squeezeLemon();
    void squeezeOnce();

    // Shared steps.
    // Picks up `tool` when the tool lock is off and p is in its box: tap sound, tool lock on,
    // hint hand removed. False when nothing was picked up.
    bool pickUp(qe::Sprite* tool, qe::Vec2 p, Tool which);
    // How the tool for `which` is carried: the sprite, where a let-go sends it, its drop and
    // the hint after a let-go; the tool lock (not the touch lock) holds through the glide.
    Carry carry(Tool which);
    void unlockToolsAfter(float seconds);
    void effectAfter(int effectCase, float seconds);
    void finishAndPraiseAfter(qe::Vec2 at, float seconds);

    Parts parts_;
    Stage stage_ = Stage::Start;
    int subStep_ = 1;
    Tool dragging_ = Tool::None;
    bool toolLock_ = false;
    bool lemonReady_ = false;
    int effectCase_ = 0;
};
