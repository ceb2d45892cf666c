// The last scene of every level: the decorated candy saved by the decoration scene is eaten bite
// by bite (each tap erases a bite-shaped hole from the picture), a camera button takes a photo
// of the scene and shows it framed with a close and a share button, and sharing hands the
// decorated picture to the host. There is no next step: the home button and the back key open
// the exit popup.
//
// Stages: Eating (taps bite) -> TakingPhoto (buttons inactive, no bites) -> PhotoShown (close
// and share react) -> close -> Eating. The touch that closes the photo also bites, since eating
// is allowed again before the bite step is reached.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Geometry.h"
#include "toolkit/StepScene.h"

namespace qe {
class RenderQueue;
class RenderTexture;
class Scene;
class Sprite;
}  // namespace qe

struct SceneRecord;

class EatView : public StepScene {
  public:
    enum class Stage { Eating, TakingPhoto, PhotoShown };

    // Passed to the host's share call with the picture.
    static constexpr const char* kShareTitle = "Quillamon";
    static constexpr const char* kStoreLink =
        "https://play.google.com/store/apps/details?id=org.quillamon.icecandy";

    EatView();
    ~EatView() override;
    static std::shared_ptr<qe::Scene> createScene();
    // Everything the loading screen, the flow, the frame and the autoplay know of the class.
    static SceneRecord record();

    void createScreenshot(float dt);
    void setFrame(float dt);
    void drawTexture();

    // ---- For tests and tools ----
    Stage stage() const { return stage_; }
    bool eatingAllowed() const { return eatingAllowed_; }
    // Bites taken out of the candy (taps on its main piece while eating) in this visit.
    int bites() const { return bites_; }
    qe::RenderTexture* canvas() const { return canvas_; }
    qe::Sprite* mainPiece() const { return mainPiece_; }
    qe::Sprite* homeButton() const { return homeButton_; }
    qe::Sprite* eatMoreButton() const { return eatMoreButton_; }
    qe::Sprite* cameraButton() const { return cameraButton_; }
    qe::Sprite* tapHint() const { return tapHint_; }
    qe::Sprite* photoFrame() const { return photoFrame_; }
    qe::Sprite* flash() const { return flash_; }
    qe::Sprite* photo() const { return photo_; }
    qe::Sprite* closeButton() const { return closeButton_; }
    qe::Sprite* shareButton() const { return shareButton_; }
    qe::Sprite* biteBrush() const { return biteBrush_; }
    // False when the decorated picture could not be read and the plain candy stands in.
    bool decoratedPictureShown() const { return decoratedPictureShown_; }

  protected:
    bool buildContent() override;
    void touchBegan(qe::Vec2 p) override;

  private:
    void addLevelPieces();
    void makeCanvas();
    // Queues the decorated picture (or the plain candy when it cannot be read) into the canvas;
    // once.
    void fillCanvas(qe::RenderQueue& queue);
    void warnPlainCandy();
    void addButtons();
    void photoTouch(qe::Vec2 p);
    void share();
    void closePhoto();
    void bite(qe::Vec2 p);
    void setButtonsOpacity(uint8_t opacity);
    void setButtonsVisible(bool visible);

    Stage stage_ = Stage::Eating;
    qe::Sprite* mainPiece_ = nullptr;
    qe::Sprite* pictureSource_ = nullptr;
    qe::RenderTexture* canvas_ = nullptr;
    qe::Sprite* biteBrush_ = nullptr;
    qe::Sprite* homeButton_ = nullptr;
    qe::Sprite* eatMoreButton_ = nullptr;
    qe::Sprite* cameraButton_ = nullptr;
    qe::Sprite* tapHint_ = nullptr;
    qe::Sprite* photoFrame_ = nullptr;
    qe::Sprite* flash_ = nullptr;
    qe::Sprite* photo_ = nullptr;
    qe::Sprite* closeButton_ = nullptr;
    qe::Sprite* shareButton_ = nullptr;
    std::shared_ptr<qe::RenderTexture>
        lastPhotoTarget_;  // stands in if the photo file is unreadable
    bool eatingAllowed_ = false;
    int bites_ = 0;
    bool decoratedPictureShown_ = false;
    bool canvasFilled_ = false;
    std::string pictureName_;
};
