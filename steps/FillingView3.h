// Level three's mould filling: the fruit juice, the beaten cream and the apple juice are poured
// into the mould in turn, each raising the layered filling; then six sticks slide in on a shelf
// and one is dragged into the mould. Reads View3Fruit for the fruit juice and its layer, and
// writes View3Stick, the stick picked up last, which the later steps show. The next button leads
// to the freezer.
#pragma once

#include <memory>

#include "toolkit/StepScene.h"

namespace qe {
class ProgressSprite;
class Scene;
class Sprite;
}  // namespace qe

struct SceneRecord;

class FillingView3 : public StepScene {
  public:
    // The tool that is due.
    enum Stage { kFruitJuice = 1, kCream = 2, kAppleJuice = 3, kStick = 4 };
    // The four things that can be dragged, in the order of the stages.
    enum Tool { kFruitJar = 0, kCreamBowl = 1, kAppleJar = 2, kDraggedStick = 3 };
    static constexpr int kTools = 4;
    static constexpr int kPours = 3;
    static constexpr int kSticks = 6;
    // The layer bars in draw order: each later one covers the earlier ones where they overlap.
    enum Layer { kAppleLayer = 0, kCreamLayer = 1, kFruitLayer = 2 };
    static constexpr int kLayers = 3;

    // Far points of the dragged stick (unscaled): placed in the mould, or back on the shelf.

    FillingView3() : StepScene("FillingView3") {}
    static std::shared_ptr<qe::Scene> createScene();
    // Everything the loading screen, the flow, the frame and the autoplay know of the class.
    static SceneRecord record();

    // The particles and looping sound of the current pour effect.
    void ShowPartical(float dt = 0.f);
    // "closecamera.mp3" while the cue number is 0 (the sticks sliding in).
    void Instuction(float dt) override;

    // ---- For tests and tools ----
    int stage() const { return stage_; }
    bool stickPlaced() const { return stickPlaced_; }
    int pourEffect() const { return pourEffect_; }
    bool dragging(Tool t) const { return dragging_[t]; }
    // The fruit-juice jar, the cream bowl, the apple-juice jar or the dragged stick.
    qe::Sprite* tool(Tool t) const;
    qe::ProgressSprite* layerBar(Layer l) const { return layer_[l]; }
    qe::ProgressSprite* fruitJuice() const { return fruitJuice_; }
    qe::ProgressSprite* appleJuice() const { return appleJuice_; }
    qe::Sprite* cream() const { return cream_; }
    qe::Sprite* mouldBack() const { return mouldBack_; }
    qe::Sprite* mouldFront() const { return mouldFront_; }
    qe::Sprite* mouldStick() const { return mouldStick_; }
    qe::Sprite* shelfStick(int i) const { return shelf_[i - 1]; }
    // Design places: where tool 1 to 3 rests, and where shelf stick i ends up.
    static qe::Vec2 restPlace(int stage);
    static qe::Vec2 shelfPlace(int i);

  protected:
    bool buildContent() override;
    void touchBegan(qe::Vec2 p) override;
    void touchMoved(qe::Vec2 p) override;
    void touchEnded(qe::Vec2 p) override;

  private:
    void buildMould();
    void buildCreamBowl();
    qe::Sprite* buildJar(qe::Vec2 rest, int z, qe::ProgressSprite*& juice, qe::Sprite*& front,
                         int fruit);
    void buildShelf();

    void pickUp(Tool t);
    void pickStick(int i, qe::Vec2 p);
    void pour(int stage);
    void slideSticksIn();
    void placeStick();
    // A tool carried to the mould: used there, or let go and glided back to `rest` with the
    // hint from `hintFrom` (design units) to the mould.
    Carry intoMould(qe::Sprite* held, qe::Vec2 rest, qe::Vec2 hintFrom,
                    std::function<void(int)> use) const;
    void showShelf();

    void hintFrom(qe::Vec2 designFrom, float delay);
    void unlockAfter(float seconds);

    int stage_ = kFruitJuice;
    bool stickPlaced_ = false;
    int pourEffect_ = 0;
    bool dragging_[kTools] = {};
    qe::Sprite* cream_ = nullptr;
    qe::Sprite* creamBowl_ = nullptr;
    qe::Sprite* bowlFront_ = nullptr;
    qe::Sprite* appleJar_ = nullptr;
    qe::Sprite* appleJarFront_ = nullptr;
    qe::Sprite* fruitJar_ = nullptr;
    qe::Sprite* fruitJarFront_ = nullptr;
    qe::ProgressSprite* appleJuice_ = nullptr;
    qe::ProgressSprite* fruitJuice_ = nullptr;
    qe::ProgressSprite* layer_[kLayers] = {};
    qe::Sprite* mouldStick_ = nullptr;
    qe::Sprite* mouldBack_ = nullptr;
    qe::Sprite* mouldFront_ = nullptr;
    qe::Sprite* draggedStick_ = nullptr;
    qe::Sprite* shelf_[kSticks] = {};
};
