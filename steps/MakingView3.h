// Level three's creamy base: milk, then cream, then vanilla are poured from their panels into
// the mixing bowl, then the hand mixer is dragged in and beats the mixture for 6 s. The scene
// writes no global; its next button leads to the mould filling.
#pragma once

#include <memory>

#include "toolkit/StepScene.h"

namespace qe {
class Scene;
class Sprite;
}  // namespace qe

struct SceneRecord;

class MakingView3 : public StepScene {
  public:
    // The tool that is due; the stage stays at kMixer once the mixer has gone in.
    enum Stage { kMilk = 1, kCream = 2, kVanilla = 3, kMixer = 4 };
    static constexpr int kIngredients = 3;
    static constexpr int kTools = 4;

    MakingView3() : StepScene("MakingView3") {}
    static std::shared_ptr<qe::Scene> createScene();
    // Everything the loading screen, the flow, the frame and the autoplay know of the class.
    static SceneRecord record();

    // The particles and looping sound of the current pour effect.
    void ShowPartical(float dt = 0.f);

    // ---- For tests and tools ----
    int stage() const { return stage_; }
    bool mixingDone() const { return mixingDone_; }
    int pourEffect() const { return pourEffect_; }
    // Tool k (1 to 4) is being dragged.
    bool dragging(int k) const { return dragging_[k - 1]; }
    // Tool k where it rests: ingredient panel k, or the resting mixer for k = 4.
    qe::Sprite* tool(int k) const;
    // What is dragged for tool k: ingredient copy k, or the mixer in hand for k = 4.
    qe::Sprite* copy(int k) const;
    qe::Sprite* label(int k) const { return label_[k - 1]; }
    qe::Sprite* bowlLayer(int k) const { return layer_[k - 1]; }
    qe::Sprite* bowl() const { return bowl_; }
    qe::Sprite* bowlFront() const { return bowlFront_; }
    qe::Sprite* creamTop() const { return creamTop_; }
    qe::Sprite* milkSurface() const { return milk_; }
    qe::Sprite* beaters() const { return beaters_; }
    // Rest place of tool k, design space.
    static qe::Vec2 restPlace(int k);

  protected:
    bool buildContent() override;
    void touchBegan(qe::Vec2 p) override;
    void touchMoved(qe::Vec2 p) override;
    void touchEnded(qe::Vec2 p) override;

  private:
    void buildBowlAndPanels();
    void buildMixer();

    void pickUp(int k, qe::Vec2 p);
    void use(int k);
    void pour(int k);
    void fillBowl(int k);
    void mix();
    void mixingOver();

    void hintFrom(qe::Vec2 designFrom, float delay);
    void praiseAfter(float seconds);
    void unlockAfter(float seconds);

    int stage_ = kMilk;
    bool mixingDone_ = false;
    int pourEffect_ = 0;
    bool dragging_[kTools] = {};
    qe::Sprite* milk_ = nullptr;
    qe::Sprite* panel_[kIngredients] = {};
    qe::Sprite* restingMixer_ = nullptr;
    qe::Sprite* label_[kIngredients] = {};
    qe::Sprite* beaters_ = nullptr;
    qe::Sprite* copy_[kIngredients] = {};
    qe::Sprite* mixerInHand_ = nullptr;
    qe::Sprite* layer_[kIngredients] = {};
    qe::Sprite* creamTop_ = nullptr;
    qe::Sprite* bowl_ = nullptr;
    qe::Sprite* bowlFront_ = nullptr;
};
