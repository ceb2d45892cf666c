// Level four's hub: the cream cup. One scene class, two phases chosen by IsCupDone.
//
// Cup phase (IsCupDone false): eight cups on a carousel; the player swipes, taps the cup in the
// middle and presses next, which stores it in View4Cup, sets IsCupDone and opens this scene
// again (exit code 4).
//
// Machine phase (IsCupDone true): six cream machines, one per flavour, one screen apart. A
// machine whose flavour is not made yet sends the player to make it (exit code 3: fruit cutting,
// then the blender, which marks the flavour as made and comes back here with View4Fruit on it).
// A made machine's button fills the chosen cup with its cream; after a fill the next button
// leads to decoration (exit code 1). Which flavours are made comes from the persistent store
// ("FlavourDone1" .. "FlavourDone6") each time the scene is built.
#pragma once

#include <memory>
#include <string>

#include "toolkit/StepScene.h"

namespace qe {
class KeyValueStore;
class Layer;
class Node;
class ProgressSprite;
class Scene;
class Sprite;
}  // namespace qe

struct SceneRecord;

class FillingView4 : public StepScene {
  public:
    enum class Phase { Cup, Machine };
    static constexpr int kCups = 8;
    static constexpr int kMachines = 6;
    static constexpr int kCueCream = 3;
    static constexpr int kParticleCream = 1;

    FillingView4() : StepScene("FillingView4") {}
    static std::shared_ptr<qe::Scene> createScene();
    // Everything the loading screen, the flow, the frame and the autoplay know of the class.
    static SceneRecord record();

    // The store key of flavour n ("FlavourDone%d").
    static std::string flavourKey(int n);
    // IsFlavourDone[1..6] from the store (absent keys are false).
    static void loadFlavourFlags(const qe::KeyValueStore& store);

    void OffMachine(float dt);
    void ShowPartical(float dt);
    void Instuction(float dt) override;

    // For tests and tools.
    Phase phase() const { return phase_; }
    int currentCup() const { return currentCup_; }
    int currentMachine() const { return currentMachine_; }
    bool moved() const { return moved_; }
    int particleKind() const { return particleKind_; }
    qe::Node* machineStrip() const { return machineStrip_; }
    qe::Node* cupStrip() const { return cupStrip_; }
    qe::Sprite* cup(int u) const { return cups_[u - 1]; }
    qe::ProgressSprite* fillBar(int u) const { return bars_[u - 1]; }
    qe::Sprite* machine(int i) const { return machines_[i - 1]; }
    qe::Sprite* machineButton(int i) const { return buttons_[i - 1]; }
    qe::Sprite* pointingHand() const { return hand_; }
    // Where machine i's button is on screen now.
    qe::Vec2 machineButtonWorld(int i) const;

  protected:
    bool buildContent() override;
    void touchBegan(qe::Vec2 p) override;
    void touchMoved(qe::Vec2 p) override;
    void touchEnded(qe::Vec2 p) override;
    int nextExitCode() const override { return phase_ == Phase::Cup ? 4 : 1; }
    void onNextPressed() override;

  private:
    void buildMachines();
    void buildCups();
    void buildHand();
    void startMachinePhase();

    // The carousels; `d` is +1 for a finger moving right, -1 for left.
    void swipeCups(int d);
    void swipeMachines(int d);
    void tapCup(qe::Vec2 p);
    void tapMachine(qe::Vec2 p);
    void fill(int machine);
    void makeFlavour(int machine);
    void nextPressed();
    // A tapping hint at machine i's button as it will stand once it has moved by `delta`.
    void hintMachine(int i, qe::Vec2 delta, float delay);

    Phase phase_ = Phase::Cup;
    int currentMachine_ = 1;
    int currentCup_ = 2;
    int chosenCup_ = 1;       // the cup shown in the machine phase
    int fillingMachine_ = 0;  // the machine whose button is on
    qe::Vec2 touch_, previousTouch_, movement_;
    bool moved_ = false;
    bool leaving_ = false;  // an exit code has been set
    int particleKind_ = 0;
    qe::Layer* machineStrip_ = nullptr;
    qe::Layer* cupStrip_ = nullptr;
    qe::Sprite* cups_[kCups] = {};
    qe::ProgressSprite* bars_[kCups] = {};
    qe::Sprite* machines_[kMachines] = {};
    qe::Sprite* buttons_[kMachines] = {};
    qe::Sprite* hand_ = nullptr;
};
