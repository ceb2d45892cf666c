#include "steps/EatView.h"

#include <string>

#include "app/Globals.h"
#include "app/PlaySound.h"
#include "app/SceneRecord.h"
#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"
#include "engine/render/GLRenderBackend.h"
#include "engine/render/Image.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/TextureCache.h"
#include "engine/storage/FileSystem.h"
#include "platform/HostBridge.h"
#include "steps/DecorationView.h"
#include "toolkit/GeneratorClass.h"
#include "toolkit/SceneActions.h"
#include "toolkit/SceneFactory.h"

namespace {

constexpr const char* kTap = "tapbutton.mp3";
constexpr int kButtonZ = 8;
constexpr int kCanvasZ = 3;
constexpr int kHiddenZ = -100;
constexpr int kPhotoZ = 100;
constexpr float kPhotoScale = 0.7f;
constexpr float kBiteScale = 1.4f;

// The pieces of the candy drawn beside the picture (under it, or over it at z 8), by level.
// The first row of a level is its main piece: its box decides whether a bite is heard.
struct PieceRow {
    int level;
    const char* picture;
    const int32_t* number;  // the global that numbers the picture, or null
    float y;
    int z;
    float rotation;
};
const PieceRow kPieces[] = {
    {1, "V1_S_%d_0.png", &View1Shape, 530, 0, 0},
    {2, "V2_Stick.png", nullptr, 564, 8, 0},
    {3, "V3_Stick_%d.png", &View3Stick, 530, 0, 180},
    {4, "D_U_4_%d.png", &View4Stick, 400, 0, 0},
    {4, "V4_CS.png", nullptr, 400, 0, 0},
    {4, "V4_CB.png", nullptr, 400, 0, 0},
    {4, "V4_Cup_%d.png", &View4Cup, 400, 8, 0},
};

// A picture the game wrote into the writable folder, read fresh from the disk: the same name
// holds another picture on every visit, so it never stays in the texture cache. It is
// uploaded when first drawn (a run that draws no frame never shows the photo), and with the
// cache's background decoding a worker decodes it, not the frame that builds the scene.
qe::TexturePtr loadWrittenPicture(const std::string& name) {
    std::string path = qe::FileSystem::shared().writablePath(name);
    if (path.empty()) return nullptr;
    auto* cache = dynamic_cast<qe::TextureCache*>(&qe::Director::instance().textureSource());
    if (cache && cache->decodeAhead()) return cache->loadUncached(name, path);
    qe::Image image;
    std::string error;
    if (!qe::loadPngFile(path, image, &error)) return nullptr;
    return qe::TextureCache::createTextureWhenUsed(name, std::move(image));
}

}  // namespace

EatView::EatView() : StepScene("EatView") {}
EatView::~EatView() = default;

std::shared_ptr<qe::Scene> EatView::createScene() {
    auto scene = makeScene<EatView>("EatView");
    // The canvas is filled in a frame before the scene shows (a loading screen's wait), or just
    // before it enters: not in the frame that builds it.
    if (EatView* view = sceneLayer<EatView>(scene.get()))
        scene->addDrawAhead([view](qe::RenderQueue& queue) { view->fillCanvas(queue); });
    return scene;
}

bool EatView::buildContent() {
    addLevelPieces();
    makeCanvas();
    if (!canvas_) return false;

    auto brush = qe::Sprite::create("CloseNormal1.png");
    brush->setScale(uniformScale() * kBiteScale);
    // Where the brush is opaque the canvas keeps (1 - alpha) of its alpha: a bite-shaped hole.
    brush->setBlendFunc({qe::blend::Zero, qe::blend::OneMinusSrcAlpha});
    // Drawn only into the canvas (drawTexture), never with the scene.
    brush->setVisible(false);
    biteBrush_ = brush.get();
    addChild(std::move(brush), kHiddenZ);

    addButtons();
    // The hand taps the candy, where a tap bites and is heard.
    if (mainPiece_) tapHint_->setPosition(mainPiece_->position());
    eatingAllowed_ = true;
    stage_ = Stage::Eating;
    return true;
}

void EatView::addLevelPieces() {
    for (const PieceRow& row : kPieces) {
        if (row.level != LEVEL) continue;
        std::string picture = row.number ? numbered(row.picture, *row.number) : row.picture;
        qe::Sprite* piece = Gen.GetSprite(nullptr, this, 2, picture, design(384, row.y), row.z);
        piece->setRotation(row.rotation);
        if (!mainPiece_) mainPiece_ = piece;
    }
}

void EatView::makeCanvas() {
    auto canvas = qe::RenderTexture::create(int(visibleSize_.width), int(visibleSize_.height));
    if (!canvas) return;
    canvas->setPosition(design(384, 512));
    canvas_ = canvas.get();
    addChild(canvas, kCanvasZ);

    pictureName_ = numbered("screenshot%d.png", SNAP);
    if (qe::TexturePtr picture = loadWrittenPicture(pictureName_)) {
        auto source = qe::Sprite::create(picture);
        source->setPosition(design(384, 512));
        pictureSource_ = source.get();
        addChild(std::move(source), kHiddenZ);
        decoratedPictureShown_ = true;
    } else {
        warnPlainCandy();
    }
}

void EatView::warnPlainCandy() {
    // The data folder lost the picture between the scenes: the child still gets a candy.
    qe::logf(qe::LogLevel::Warn, "eating: decorated picture %s is missing; showing the plain candy",
             pictureName_.c_str());
    decoratedPictureShown_ = false;
}

void EatView::fillCanvas(qe::RenderQueue& queue) {
    if (!canvas_ || canvasFilled_) return;
    canvasFilled_ = true;
    if (pictureSource_) {
        pictureSource_->texture()->ensurePixels();
        if (!pictureSource_->texture()->placeholder) {
            canvas_->begin(queue);
            pictureSource_->visit(queue, qe::Affine::identity());
            canvas_->end(queue);
            return;
        }
        // Its header read, its pixels did not.
        warnPlainCandy();
    }
    auto holder = qe::Node::create();
    LevelCandy plain = DecorationView::addLevelCandy(holder.get(), {SCALE_RATIO_X, SCALE_RATIO_Y});
    if (LEVEL == 4 && plain.back) plain.back->setTexture(numbered("D_U_4_%d.png", View4Stick));
    canvas_->begin(queue);
    holder->visit(queue, qe::Affine::identity());
    canvas_->end(queue);
}

void EatView::addButtons() {
    auto add = [this](const char* picture, int type, float x, float y) {
        return Gen.GetSprite(nullptr, this, type, picture, design(x, y), kButtonZ);
    };
    homeButton_ = add("btn_home.png", 1, 700, 850);
    eatMoreButton_ = add("btn_more.png", 1, 2000, 850);
    tapHint_ = add("tap.png", 1, 384, 150);
    cameraButton_ = add("btn_cam.png", 2, 168, 850);
    photoFrame_ = add("frame.png", 2, 384, 512);
    flash_ = add("flash.png", 2, 384, 512);
    photoFrame_->setVisible(false);
    flash_->setOpacity(0);
}

void EatView::touchBegan(qe::Vec2 p) {
    // Closing the photo allows eating again, so this very touch also bites below.
    if (photo_) photoTouch(p);
    // Hidden while the screenshot is taken; dimmed (254) while they wait.
    auto ready = [p](const qe::Sprite* button) {
        return button->isVisible() && button->opacity() == 255 &&
               button->boundingBox().containsPoint(p);
    };
    if (ready(cameraButton_)) {
        Gen.PressButton(cameraButton_, 1);
        cameraButton_->setOpacity(254);
        snd.PlayEffect(kTap);
        stage_ = Stage::TakingPhoto;
        scheduleOnce([this](float dt) { createScreenshot(dt); }, 0.f, "createScreenshot");
        return;
    }
    if (ready(homeButton_)) {
        Gen.PressButton(homeButton_, 1);
        openExitPopup(kTap);
        return;
    }
    if (ready(eatMoreButton_)) {
        snd.PlayEffect(kTap);
        eatMoreButton_->setOpacity(254);
        platform::host().imsShowMoreGames();
        Gen.PressButton(eatMoreButton_, 1);
        return;
    }
    if (!eatingAllowed_) return;
    bite(p);
}

void EatView::photoTouch(qe::Vec2 p) {
    qe::Vec2 local = photo_->convertToNodeSpace(p);
    if (shareButton_->boundingBox().containsPoint(local)) share();
    if (closeButton_->boundingBox().containsPoint(local)) closePhoto();
}

void EatView::share() {
    if (MUSIC == 1) qe::Audio::instance().playEffect("panalselect.mp3");
    snd.PlayEffect(kTap);
    Gen.PressButton(shareButton_, 1);
    // The decorated picture, not the photo taken here.
    std::string path = qe::FileSystem::shared().writablePath(numbered("screenshot%d.png", SNAP));
    qe::awaitPictureWrite(path);  // the host reads the file
    platform::host().imsShowShare(kShareTitle, kStoreLink, "", "", path);
}

void EatView::closePhoto() {
    setButtonsOpacity(255);
    eatingAllowed_ = true;
    stage_ = Stage::Eating;
    snd.PlayEffect(kTap);
    Gen.PressButton(shareButton_, 0);
    photo_->runAction(
        qe::easeBackOut(qe::moveTo(0.5f, {1500 * SCALE_RATIO_X, photo_->position().y})));
}

void EatView::bite(qe::Vec2 p) {
    tapHint_->runAction(qe::sequence(qe::delayTime(0.8f), qe::scaleTo(0.3f, 0.f)));
    biteBrush_->setPosition(p);
    drawTexture();
    if (!mainPiece_ || !mainPiece_->boundingBox().containsPoint(p)) return;
    ++bites_;
    if (MUSIC == 1) qe::Audio::instance().playEffect("eat_sound.mp3");
}

void EatView::drawTexture() {
    // Textures still queued are held by the queue, so dropping the unused ones is safe here.
    qe::removeUnusedTextures();
    // The brush scales colour and alpha alike. Erasing alpha alone left the full colour in the
    // pixels its soft edge half erased, which the premultiplied canvas then shows as a light rim.
    canvas_->begin();
    biteBrush_->setVisible(true);
    biteBrush_->visit();
    biteBrush_->setVisible(false);
    canvas_->end();  // draws now
}

void EatView::setButtonsOpacity(uint8_t opacity) {
    cameraButton_->setOpacity(opacity);
    eatMoreButton_->setOpacity(opacity);
    homeButton_->setOpacity(opacity);
}

void EatView::setButtonsVisible(bool visible) {
    cameraButton_->setVisible(visible);
    eatMoreButton_->setVisible(visible);
    homeButton_->setVisible(visible);
    tapHint_->setVisible(visible);
}

void EatView::createScreenshot(float) {
    qe::Size window = qe::Director::instance().visibleSize();
    auto target = qe::RenderTexture::create(int(window.width), int(window.height));
    const std::string name = numbered("1screenshot%d.png", SNAP);

    photoFrame_->setVisible(true);
    flash_->setVisible(false);
    setButtonsVisible(false);
    if (target) {
        target->setPosition(window.width * 0.5f, window.height * 0.5f);
        qe::decodePicturesSoon(*scene());
        qe::RenderQueue& queue = qe::Director::instance().renderQueue();
        target->beginWithClear(queue, 0.f, 0.f, 0.f, 0.f);
        scene()->visit(queue, qe::Affine::identity());
        target->end(queue);
        // Saved aside in a fast run: setFrame's read waits for the file.
        target->saveToFile(queue, name, [name] {
            qe::logf(qe::LogLevel::Warn, "eating: photo %s was not saved", name.c_str());
        });
    } else {
        qe::logf(qe::LogLevel::Warn, "eating: no render target for the photo %s", name.c_str());
    }
    lastPhotoTarget_ = target;
    photoFrame_->setVisible(false);
    setButtonsVisible(true);
    flash_->setVisible(true);
    flash_->setOpacity(250);
    flash_->runAction(qe::fadeTo(0.3f, 0));

    setButtonsOpacity(254);
    eatingAllowed_ = false;
    scheduleOnce([this](float dt) { setFrame(dt); }, 0.5f, "setFrame");
}

void EatView::setFrame(float) {
    if (MUSIC == 1) qe::Audio::instance().playEffect("camera_sound.mp3");
    const std::string name = numbered("1screenshot%d.png", SNAP);
    qe::TexturePtr picture = loadWrittenPicture(name);
    if (!picture && lastPhotoTarget_) {
        qe::logf(qe::LogLevel::Warn, "eating: photo %s cannot be read back; showing it as taken",
                 name.c_str());
        picture = lastPhotoTarget_->texture();
    }
    if (!picture)
        picture = qe::Director::instance().textureSource().load(name);  // a visible placeholder

    if (photo_) {
        photo_->setTexture(picture);
        photo_->setPosition(design(384, 512));
    } else {
        auto photo = qe::Sprite::create(picture);
        photo->setPosition(design(384, 512));
        photo_ = photo.get();
        addChild(std::move(photo), kPhotoZ);
        qe::Size size = photo_->contentSize();
        closeButton_ = Gen.GetSprite(nullptr, photo_, 0, "btn_close.png",
                                     {size.width - 40, size.height - 40}, 1);
        closeButton_->setScale(uniformScale());
        shareButton_ = Gen.GetSprite(nullptr, photo_, 0, "SHARE.png", {size.width * 0.5f, 30}, 1);
        shareButton_->setScale(uniformScale());
    }
    photo_->stopAllActions();
    photo_->runAction(qe::easeBackOut(qe::scaleTo(0.3f, kPhotoScale)));
    shareButton_->runAction(qe::repeatForever(qe::sequence(qe::scaleTo(0.5f, SCALE_RATIO),
                                                           qe::scaleTo(0.5f, 1.1f * SCALE_RATIO),
                                                           qe::delayTime(1.0f))));
    stage_ = Stage::PhotoShown;
}

SceneRecord EatView::record() {
    SceneRecord r("EatView", &EatView::createScene);
    r.route = RouteCode::Eating;
    r.frame = usualFrame()
                  .withoutPanel()
                  .oneNextButton()
                  .moreStill()
                  .doneWith(frame::kNoDoneEffect)
                  .doneParticlesFrom(nullptr);
    using K = Invitation::Kind;
    // A few bites, a photo, the share button on the photo, and the level is done.
    r.autoplay = std::vector<Invitation>{
        {K::TapAfter, {384, 560}, {}, 1.5},  {K::TapAfter, {350, 500}, {}, 2.0},
        {K::TapAfter, {420, 620}, {}, 2.5},  {K::TapAfter, {168, 850}, {}, 3.0},
        {K::TapWhenPulsing, {384, 175}, {}}, {K::Done, {}, {}, 0.5},
    };
    return r;
}
