// Level one, second step: the player picks one of three mould shapes (stored in View1Shape),
// the chosen mould comes down and the player drags the jug onto it to pour the mixture in.
// The next button leads to the freezer; the level button and the back key leave straight for
// the level screen (exit code 2) without the exit popup.
#pragma once

#include <memory>

#include "toolkit/StepScene.h"

namespace qe {
class Node;
class ProgressSprite;
class Scene;
class Sprite;
}  // namespace qe

struct SceneRecord;

class SelectionView : public StepScene {
  public:
    enum class Stage {
        ShapesArriving,  // shapes slide in, then wait for a tap on one of them
        MouldArriving,   // the mould and the jug come in (locked)
        JugReady,        // waiting for the jug to be picked up
        Dragging,        // the jug follows the finger
        Pouring,         // the mould fills; the next button follows
    };

    static constexpr int kShapes = 3;

    SelectionView() : StepScene("SelectionView") {}
    static std::shared_ptr<qe::Scene> createScene();
    // Everything the loading screen, the flow, the frame and the autoplay know of the class.
    static SceneRecord record();

    // For tests and tools.
    Stage stage() const { return stage_; }
    bool dragging() const { return dragging_; }
    qe::Sprite* shape(int n) const { return shapes_[n - 1]; }
    qe::Sprite* mould() const { return mould_; }
    qe::ProgressSprite* fill() const { return fill_; }
    qe::Sprite* jug() const { return jug_; }
    qe::Sprite* jugContent() const { return jugContent_; }
    qe::Sprite* prompt() const { return prompt_; }
    // Design point where the mould waits for the jug, for the chosen shape.
    static qe::Vec2 mouldWaitPoint(int shape);
    // Design point at which shape n rests once it has slid in.
    static qe::Vec2 shapeShownPoint(int shape);
    // The percentage the fill jumps to when pouring starts.
    static float fillStart(int shape);

    void Instuction(float dt) override;

  protected:
    bool buildContent() override;
    void touchBegan(qe::Vec2 p) override;
    void touchMoved(qe::Vec2 p) override;
    void touchEnded(qe::Vec2 p) override;

  private:
    void buildShapes();
    void buildMould();
    void buildJug();
    void slideShapesLeft();

    void chooseShape(int n);
    void takeJug(qe::Vec2 p);
    void pour();
    void showJugHint(float delay);

    Stage stage_ = Stage::ShapesArriving;
    bool dragging_ = false;
    qe::Sprite* prompt_ = nullptr;
    qe::Node* shelf_ = nullptr;
    qe::Sprite* shapes_[kShapes] = {};
    qe::Sprite* mould_ = nullptr;
    qe::Sprite* mouldFront_ = nullptr;
    qe::Sprite* mouldShadow_ = nullptr;
    qe::ProgressSprite* fill_ = nullptr;
    qe::Sprite* jug_ = nullptr;
    qe::Sprite* jugContent_ = nullptr;
};
