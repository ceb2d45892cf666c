// A fruit cut on the board and tipped into a bowl, for levels 2, 3 and 4. Levels 2 and 3 choose
// the fruit from six plates on two pages (stored in View2Fruit or View3Fruit); level 4 cuts the
// cream flavour chosen at the machine (View4Fruit). Each half of the fruit takes two cuts, its
// first line before its second, the halves in any order; the done button tips the board. Level 2
// then pours the bowl into a cup of the juice chosen before (View2Flavour) and puts the lid on.
// The next button leads to the freezer in level 2 and to the blender in levels 3 and 4.
#pragma once

#include <memory>

#include "toolkit/StepScene.h"

namespace qe {
class Scene;
class Sprite;
}  // namespace qe

struct SceneRecord;

class FruitCutting : public StepScene {
  public:
    // The step machine; each stage offers one tool (the panel is always there).
    enum class Stage {
        Choosing = 1,  // arrows and plates (levels 2 and 3)
        Cutting = 2,   // the knife over the due cut lines
        Done = 3,      // the done button, after the fourth cut
        Tipped = 4,    // level 2: the bowl dragged onto the cup
        Poured = 5,    // level 2: the lid dragged onto the cup
        Finished = 6,  // only the setting panel (its next button)
    };
    enum Side { kRight = 0, kLeft = 1 };
    static constexpr int kPlates = 6;
    static constexpr int kLayers = 3;
    static constexpr int kBowlPieces = 9;
    static constexpr int kCuts = 4;
    // Effect cases of ShowPartical.
    static constexpr int kEffectBoard = 1;
    static constexpr int kEffectCup = 2;
    static constexpr int kEffectLid = 10;
    static constexpr int kCueTipped = 2;
    // Plate group once all cuts are made: the page change does nothing any more.
    static constexpr int kPlatesDone = 5;

    // Every sprite of the scene; the scene graph owns them.
    struct Parts {
        qe::Sprite* board = nullptr;
        qe::Sprite* knife = nullptr;
        qe::Sprite* selectText = nullptr;
        qe::Sprite* plate[kPlates] = {};
        qe::Sprite* plateFruit[kPlates] = {};
        qe::Sprite* nextArrow = nullptr;
        qe::Sprite* prevArrow = nullptr;
        // [side][0] is the piece the first cut of that half takes off.
        qe::Sprite* layer[2][kLayers] = {};
        qe::Sprite* line[2][2] = {};  // [side][cut step - 1]
        qe::Sprite* cup = nullptr;    // level 2 only: the juice, parent of the cup parts
        qe::Sprite* cupFruit = nullptr;
        qe::Sprite* cupFront = nullptr;
        qe::Sprite* cupBack = nullptr;
        qe::Sprite* cupLid = nullptr;
        qe::Sprite* bowl = nullptr;  // the shadow, parent of the bowl parts
        qe::Sprite* bowlBack = nullptr;
        qe::Sprite* bowlPiece[kBowlPieces] = {};
        qe::Sprite* bowlFront = nullptr;
        qe::Sprite* lidPanel = nullptr;
        qe::Sprite* probe = nullptr;  // follows the finger; what meets the cut lines
    };

    FruitCutting() : StepScene("FruitCutting") {}
    static std::shared_ptr<qe::Scene> createScene();
    // Everything the loading screen, the flow, the frame and the autoplay know of the class.
    static SceneRecord record();

    // The fruit index this level cuts: View2Fruit, View3Fruit or View4Fruit; 1 in any other
    // level.
    static int levelFruit();

    void swap(float dt = 0.f);
    void DotPosition(float dt);
    void KnifeIndi(float dt);
    void ShowPartical(float dt);
    void Instuction(float dt) override;

    // ---- State, for tests and tools ----
    Stage stage() const { return stage_; }
    const Parts& parts() const { return parts_; }
    int plateGroup() const { return plateGroup_; }
    int cutStep(Side side) const { return cutStep_[side]; }
    int cutCount() const { return cutCount_; }
    int effectCase() const { return effectCase_; }
    bool knifeDragging() const { return knifeDragging_; }
    bool bowlDragging() const { return bowlDragging_; }
    bool lidDragging() const { return lidDragging_; }
    // Ends the cutting: the frame's second next button.
    qe::Sprite* doneButton() const { return nextButton2(); }

  protected:
    bool buildContent() override;
    void touchBegan(qe::Vec2 p) override;
    void touchMoved(qe::Vec2 p) override;
    void touchEnded(qe::Vec2 p) override;

  private:
    void buildPlates();
    void buildHalves();
    void buildCup();
    void buildBowl();

    // Choosing.
    void turnPage(qe::Sprite* arrow);
    void choose(int k);
    // Cutting.
    void takeKnife();
    void cut(Side side);
    void lastCut();
    // Into the bowl, and in level 2 into the cup.
    void tip();
    void takeBowl();
    void pourBowl();
    void takeLid();
    void closeLid();

    void dressHalves(int fruit);
    void particlesAfter(const char* file, qe::Vec2 at, float seconds);

    Parts parts_;
    Stage stage_ = Stage::Choosing;
    int plateGroup_ = 1;
    int cutStep_[2] = {1, 1};
    int cutCount_ = 0;
    int effectCase_ = 0;
    bool knifeDragging_ = false;
    bool bowlDragging_ = false;
    bool lidDragging_ = false;
};
