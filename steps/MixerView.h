// The blender, in levels 3 and 4. The bowl of cut pieces is poured into the jar, then the bowl
// of ice; the lid goes on, the jar onto the base, the switch runs the blender for 5 s and a
// second tap stops it. Level 4 first pours milk, sugar and cream from three panels.
//
// Level 3 comes here twice: first with the apple (IsAppleDone still false; leaving sets it and
// goes to fruit cutting), then with the chosen fruit (on to milk and cream). Level 4 blends the
// cream of View4Fruit and records that flavour as made, in IsFlavourDone and in the persistent
// store ("FlavourDone%d"), before the cream machine.
//
// The stage is 1 to 5 in level 3 and 1 to 8 in level 4; step() names what it waits for.
#pragma once

#include <memory>
#include <string>

#include "toolkit/StepScene.h"

namespace qe {
class Scene;
class Sprite;
}  // namespace qe

struct SceneRecord;

class MixerView : public StepScene {
  public:
    // What a stage waits for. Level 3 starts at Fruit.
    enum class Step { Ingredient1 = 1, Ingredient2, Ingredient3, Fruit, Ice, Lid, Jar, Blend };
    // The tool being dragged (one at most: a pick-up sets the touch lock).
    enum class Tool { None, FruitBowl, IceBowl, Lid, Jar, Copy1, Copy2, Copy3 };
    static constexpr int kPieces = 8;
    static constexpr int kIngredients = 3;

    // Every sprite of the scene; the scene graph owns them.
    struct Parts {
        qe::Sprite* base = nullptr;    // the blender base
        qe::Sprite* toggle = nullptr;  // never shown: its box is the switch, its opacity the state
        qe::Sprite* knob = nullptr;    // child of the base
        qe::Sprite* jarBack = nullptr;
        qe::Sprite* fruitBowl = nullptr;
        qe::Sprite* bowlPiece[kPieces] = {};  // children of the fruit bowl
        qe::Sprite* jarPiece[kPieces] = {};   // children of the jar back
        qe::Sprite* fruitBowlFront = nullptr;
        qe::Sprite* juice = nullptr;  // child of the jar back
        qe::Sprite* iceBowl = nullptr;
        qe::Sprite* iceHeap = nullptr;
        qe::Sprite* iceBowlFront = nullptr;
        qe::Sprite* iceCube[kPieces] = {};  // children of the jar back
        // Level 4 only.
        qe::Sprite* layer[kIngredients] = {};  // children of the jar back
        qe::Sprite* panel[kIngredients] = {};  // resting on the table
        qe::Sprite* label[kIngredients] = {};  // children of the panels
        qe::Sprite* copy[kIngredients] = {};   // what is dragged and poured
        qe::Sprite* jarFront = nullptr;
        qe::Sprite* jarLid = nullptr;  // the lid on the jar, child of the jar front
        qe::Sprite* lid = nullptr;     // the lid the player drags
    };

    MixerView();
    static std::shared_ptr<qe::Scene> createScene();
    // Everything the loading screen, the flow, the frame and the autoplay know of the class.
    static SceneRecord record();

    // ---- Call-backs (the float is the scheduler's and is not used) ----
    // Places the pieces and ice cubes of the fruit number (the apple in the apple pass).
    void FruitPosition(float fruit);
    // The particles and looping sound of the current pour effect.
    void ShowPartical(float dt = 0.f);
    void Instuction(float dt) override;

    // ---- State, for tests and tools ----
    int stage() const { return stage_; }
    Step step() const;
    int blendState() const { return blendState_; }
    int pourEffect() const { return pourEffect_; }
    Tool dragging() const { return dragging_; }
    // Where a let-go sends `tool` back to (scene space).
    qe::Vec2 restOf(Tool tool) const;
    bool levelFour() const { return levelFour_; }
    bool applePass() const { return applePass_; }
    const Parts& parts() const { return parts_; }

  protected:
    bool buildContent() override;
    void touchBegan(qe::Vec2 p) override;
    void touchMoved(qe::Vec2 p) override;
    void touchEnded(qe::Vec2 p) override;
    // Level four keeps the made flavour, then the scene leaves as the frame does.
    void onNextPressed() override;

  private:
    void buildBlender();
    void buildBowls();
    void buildPanels();
    void buildJarFront();

    // Picture `frame` (1 to 4) of the juice animation: the apple's juice is number 6.
    std::string juiceFrame(int frame) const;
    qe::Sprite* toolSprite(Tool tool) const;
    void pickUp(Tool tool, qe::Vec2 p);
    // True when the dragged tool's drop condition holds.
    // How `tool` is carried: its target, its rest place, the hint after a let-go.
    Carry carry(Tool tool);
    void drop(Tool tool);

    void pourFruit();
    void pourIce();
    void closeJar();
    void setJarOnBase();
    void switchOn();
    void switchOff();
    void pourIngredient(int k);
    void recordFlavour();

    void pourEffectAfter(int effect, float seconds);

    Parts parts_;
    int stage_ = 1;
    int blendState_ = 0;  // 0 not run yet, 1 the run is over (tap to stop), 2 stopped
    int pourEffect_ = 0;
    Tool dragging_ = Tool::None;
    bool levelFour_ = false;
    bool applePass_ = false;
    int fruit_ = 0;  // View3Fruit or View4Fruit
};
