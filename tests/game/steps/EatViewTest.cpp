// The eating scene on a headless GPU: bites read back from the canvas, the photo and the share
// call, and a decorated picture that has gone missing.
#include "steps/EatView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "FinishingGpu.h"
#include "app/LoadingScreen.h"
#include "app/SceneFlow.h"
#include "engine/core/Input.h"
#include "engine/core/Sprite.h"
#include "engine/render/RenderTexture.h"
#include "engine/ui/Button.h"
#include "steps/DecorationView.h"

namespace {

using finishing_test::centreOf;
using finishing_test::readPng;

// An untouched canvas pixel equals this in all four channels, so comparing with kPicture shows
// there was no bite, while an alpha of 0 shows there was one.
constexpr qe::Color4B kPicture{40, 160, 220, 255};

// A test puts the picture file in place, runs the scene and steps once before it looks at
// anything, because the scene takes LEVEL, SNAP and the data folder as its input. Bites are judged
// by reading canvas pixels back, sounds by the recorded file names.
class Eating : public finishing_test::SceneFixture {
  protected:
    // The decoration scene's picture, as it would have saved it: one opaque colour, so every
    // pixel of the canvas starts at alpha 255.
    void writeDecorated(int snap) {
        qe::Image image(768, 1024);
        for (int y = 0; y < 1024; ++y)
            for (int x = 0; x < 768; ++x) image.setPixel(x, y, kPicture);
        // The ASSERT returns from this helper only, so the caller goes on to run the scene even
        // when the write failed; the failure is still recorded.
        ASSERT_TRUE(
            qe::savePngFile(data().file("screenshot" + std::to_string(snap) + ".png"), image));
    }
    // LEVEL and SNAP are set before the scene is created. With SNAP at 3 the decorated picture is
    // screenshot3.png and the photo is 1screenshot3.png. Pass false for withPicture to keep the
    // data folder as the test has prepared it.
    EatView* start(int level, bool withPicture = true) {
        LEVEL = level;
        SNAP = 3;
        if (withPicture) writeDecorated(3);
        driver().run(EatView::createScene());
        driver().step();
        return view();
    }
    // Looked up again on each call, because a second start() in the same test runs a new scene and
    // a pointer from the first one must not be used after that.
    EatView* view() { return layer<EatView>(); }
    // Scene points serve as canvas pixels without any conversion, y counted from the bottom.
    // Fractions are cut off, so 300.9 reads pixel 300.
    qe::Color4B canvasAt(qe::Vec2 p) { return view()->canvas()->readPixel(int(p.x), int(p.y)); }
    void tapAt(qe::Vec2 p) {
        driver().tap(p);
        driver().step();
    }
    // The first 0.5 s cover the flash and the wait for the photo to appear, the other 0.35 s its
    // growth to scale 0.7. After this photo() and its buttons are there to use.
    void takePhoto() {
        tapAt(centreOf(view()->cameraButton()));
        driver().advance(0.5 + 0.35);
    }
};

TEST_F(Eating, CanvasShowsTheDecoratedPictureOverTheLevelPieces) {
    struct Case {
        int level;
        const char* mainPiece;
        float y;
        int z;
        float rotation;
    } cases[] = {
        {1, "V1_S_1_0.png", 530, 0, 0},
        {2, "V2_Stick.png", 564, 8, 0},
        {3, "V3_Stick_1.png", 530, 0, 180},
        {4, "D_U_4_1.png", 400, 0, 0},
    };
    for (const Case& c : cases) {
        EatView* v = start(c.level);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->mainPiece()->texture()->name, c.mainPiece);
        EXPECT_EQ(v->mainPiece()->position(), qe::Vec2(384, c.y));
        EXPECT_EQ(v->mainPiece()->localZOrder(), c.z);
        EXPECT_EQ(v->mainPiece()->rotation(), c.rotation);
        EXPECT_TRUE(v->decoratedPictureShown());
        EXPECT_EQ(canvasAt({384, 512}), kPicture) << "level " << c.level;
        // A pixel near the top left corner as well as the middle: the picture has to cover the
        // whole canvas, not just the candy.
        EXPECT_EQ(canvasAt({5, 1020}), kPicture);
    }
    EatView* v = view();
    EXPECT_EQ(v->canvas()->localZOrder(), 3);
    EXPECT_FALSE(v->photoFrame()->isVisible());
    EXPECT_EQ(v->flash()->opacity(), 0);
    EXPECT_EQ(v->homeButton()->position(), qe::Vec2(700, 850));
    EXPECT_EQ(v->cameraButton()->position(), qe::Vec2(168, 850));
    EXPECT_EQ(v->eatMoreButton()->position(), qe::Vec2(2000, 850));
    EXPECT_TRUE(v->eatingAllowed());
    // The log has not been cleared since the first pass, so this covers all four levels.
    EXPECT_EQ(log().warnings(), 0u);
}

// A tap erases the canvas's alpha under the brush; the eating sound belongs to the main
// piece's box only.
TEST_F(Eating, TapBitesAHoleAndSoundsOnlyOverTheMainPiece) {
    EatView* v = start(1);
    keepFrame("eat_start.png");
    qe::Rect box = v->mainPiece()->boundingBox();
    struct Case {
        const char* what;
        qe::Vec2 p;
        size_t sounds;
    } cases[] = {
        {"on the candy", {384, 600}, 1},
        {"outside the main piece", {150, 300}, 0},
    };
    for (const Case& c : cases) {
        // Checks the table itself: if the main piece were moved or resized, a point could change
        // sides and the sound counts below would be wrong for the wrong reason.
        ASSERT_EQ(box.containsPoint(c.p), c.sounds == 1) << c.what;
        audio->clear();
        tapAt(c.p);
        EXPECT_EQ(canvasAt(c.p).a, 0) << c.what << ": a hole";
        EXPECT_EQ(canvasAt(c.p + qe::Vec2(0, 120)), kPicture) << c.what << ": only a bite";
        EXPECT_EQ(started("eat_sound.mp3"), c.sounds) << c.what;
    }
    keepFrame("eat_bitten.png");
    EXPECT_GT(v->tapHint()->scale(), 0.f);
    driver().advance(1.2);
    EXPECT_EQ(v->tapHint()->scale(), 0.f) << "the hint shrinks away after the first bites";
}

// On every level the tap hint shows on the candy: a tap where it taps bites the candy there and
// is heard.
TEST_F(Eating, TheTapHintTapsTheCandy) {
    for (int level = 1; level <= 4; ++level) {
        SCOPED_TRACE(level);
        EatView* v = start(level);
        const qe::Vec2 at = v->tapHint()->position();
        ASSERT_GT(v->tapHint()->scale(), 0.f);
        EXPECT_TRUE(v->mainPiece()->boundingBox().containsPoint(at));
        audio->clear();
        tapAt(at);
        EXPECT_EQ(canvasAt(at).a, 0) << "a bite where the hand taps";
        EXPECT_EQ(started("eat_sound.mp3"), 1u);
    }
}

// Around a bite on a dark picture the canvas is never lighter than the picture: a pixel the
// brush's soft edge half erased keeps half the picture's colour, not all of it, so over a dark
// background the hole has no light rim. (The canvas holds premultiplied colour; the screen
// shows min(colour, alpha) over what lies beneath.)
TEST_F(Eating, BiteEdgesLeaveNoLightFringe) {
    const qe::Color4B dark{70, 40, 30, 255};
    qe::Image image(768, 1024);
    for (int y = 0; y < 1024; ++y)
        for (int x = 0; x < 768; ++x) image.setPixel(x, y, dark);
    ASSERT_TRUE(qe::savePngFile(data().file("screenshot3.png"), image));
    // Passing false keeps start() from writing kPicture over the dark file saved above.
    EatView* v = start(1, false);
    tapAt({384, 600});
    qe::Image canvas = v->canvas()->readPixels();
    int partial = 0, light = 0;
    for (int y = 0; y < canvas.height; ++y) {
        for (int x = 0; x < canvas.width; ++x) {
            qe::Color4B c = canvas.pixel(x, y);
            // Full alpha means untouched. Fully erased pixels go on to the check but cannot count
            // as light, since min(colour, 0) is 0.
            if (c.a == 255) continue;
            if (c.a > 0) ++partial;
            const uint8_t shown[3] = {std::min(c.r, c.a), std::min(c.g, c.a), std::min(c.b, c.a)};
            const uint8_t picture[3] = {dark.r, dark.g, dark.b};
            // The limit is the picture's colour scaled by the alpha that is left, plus 2 for
            // rounding. At alpha 128 red may be at most 70 * 128 / 255 + 2 = 37; a red left at 70
            // would show as min(70, 128) = 70 and count. One pixel can add up to three.
            for (int k = 0; k < 3; ++k)
                if (shown[k] > picture[k] * c.a / 255 + 2) ++light;
        }
    }
    EXPECT_GT(partial, 20) << "the brush's edge is soft, so the check sees half-erased pixels";
    EXPECT_EQ(light, 0) << "channels of half-erased pixels lighter than the picture there";
}

TEST_F(Eating, DragBitesOnlyWhereItBegan) {
    start(1);
    qe::Vec2 from{300, 600}, to{500, 400};
    driver().drag(from, to, 10);
    driver().step();
    EXPECT_EQ(canvasAt(from).a, 0);
    // Halfway along the straight drag from (300, 600) to (500, 400).
    EXPECT_EQ(canvasAt({400, 500}), kPicture);
    EXPECT_EQ(canvasAt(to), kPicture);
}

TEST_F(Eating, SoundOffStillBitesAndPhotographsSilently) {
    MUSIC = 0;
    EatView* v = start(1);
    tapAt({384, 600});
    EXPECT_EQ(canvasAt({384, 600}).a, 0);
    takePhoto();
    // The camera sound comes with the photo, so the silence below means something only once the
    // photo is up.
    ASSERT_NE(v->photo(), nullptr);
    EXPECT_TRUE(audio->startedFiles().empty());
}

TEST_F(Eating, CameraSavesAPhotoAndShowsItFramed) {
    EatView* v = start(1);
    tapAt({384, 600});  // a bite before the photo
    qe::Image screen = frame();

    tapAt(centreOf(v->cameraButton()));
    // An opacity of 254 goes with the time eating is off; closing the photo brings 255 back.
    EXPECT_EQ(v->cameraButton()->opacity(), 254);
    EXPECT_EQ(v->homeButton()->opacity(), 254);
    EXPECT_EQ(v->eatMoreButton()->opacity(), 254);
    EXPECT_FALSE(v->eatingAllowed());
    EXPECT_TRUE(v->flash()->isVisible());
    EXPECT_EQ(v->flash()->opacity(), 250);
    EXPECT_TRUE(v->cameraButton()->isVisible()) << "shown again after the shot";
    EXPECT_FALSE(v->photoFrame()->isVisible());

    // The file is already written after the tap's single step, well before the photo appears in
    // the scene, so it can be read here.
    qe::Image shot = readPng(data().file("1screenshot3.png"));
    ASSERT_EQ(shot.width, 768);
    ASSERT_EQ(shot.height, 1024);
    // PNG rows run from the top while scene y runs from the bottom: y 600 is row 1023 - 600 = 423.
    auto png = [&](qe::Vec2 p) { return shot.pixel(int(p.x), 1023 - int(p.y)); };
    qe::Vec2 camera = centreOf(v->cameraButton());
    qe::Color4B shotCam = png(camera), screenCam = at(screen, camera.x, camera.y);
    EXPECT_FALSE(shotCam.r == screenCam.r && shotCam.g == screenCam.g && shotCam.b == screenCam.b)
        << "no camera button in the photo";
    qe::Color4B bitten = png({384, 600}), kept = png({384, 720});
    EXPECT_FALSE(bitten.r == kept.r && bitten.g == kept.g && bitten.b == kept.b)
        << "the bite shows in the photo";

    tapAt({500, 300});
    EXPECT_EQ(canvasAt({500, 300}), kPicture) << "no bites while the photo is taken";

    // Counted from the camera tap, 0.3 s is after the flash but before the photo, and 0.25 s more
    // is past its arrival. The camera sound comes with the photo, not with the tap.
    driver().advance(0.3);
    EXPECT_EQ(v->flash()->opacity(), 0);
    EXPECT_EQ(v->photo(), nullptr);
    EXPECT_EQ(started("camera_sound.mp3"), 0u);
    driver().advance(0.25);
    ASSERT_NE(v->photo(), nullptr);
    EXPECT_EQ(started("camera_sound.mp3"), 1u);
    EXPECT_EQ(v->photo()->position(), qe::Vec2(384, 512));
    EXPECT_EQ(v->photo()->localZOrder(), 100);
    EXPECT_EQ(v->closeButton()->parent(), v->photo());
    // This is in the photo's own space, since the button is its child. Taps therefore go to
    // centreOf() and not to position().
    EXPECT_EQ(v->closeButton()->position(), qe::Vec2(768 - 40, 1024 - 40));
    EXPECT_EQ(v->shareButton()->position(), qe::Vec2(384, 30));
    driver().advance(0.35);
    EXPECT_FLOAT_EQ(v->photo()->scale(), 0.7f);
    keepFrame("eat_photo.png");
    keepFile("1screenshot3.png");

    size_t taps = started("tapbutton.mp3");
    tapAt(camera);
    // Long enough for a second photo and its sound to come, so unchanged counts show that the tap
    // was ignored.
    driver().advance(0.6);
    EXPECT_EQ(started("tapbutton.mp3"), taps) << "the camera is off while the photo is shown";
    EXPECT_EQ(started("camera_sound.mp3"), 1u);
}

// The share button hands the host the decoration scene's picture, not the photo.
TEST_F(Eating, ShareSendsTheFullPathOfTheDecoratedPicture) {
    EatView* v = start(1);
    takePhoto();
    ASSERT_NE(v->shareButton(), nullptr);
    driver().advance(0.5);  // the share button's pulse has grown it
    tapAt(centreOf(v->shareButton()));
    const platform::HostCall* call = host->last("imsShowShare");
    ASSERT_NE(call, nullptr);
    // This is the file start() wrote; the photo would be 1screenshot3.png. The arguments are
    // compared as a whole list, so a changed order or a bare file name fails too.
    const std::string path = data().file("screenshot3.png");
    EXPECT_EQ(call->args,
              (std::vector<std::string>{"Quillamon", EatView::kStoreLink, "", "", path}));
    EXPECT_TRUE(std::ifstream(path).good());
    EXPECT_EQ(started("panalselect.mp3"), 1u);
    EXPECT_GE(started("tapbutton.mp3"), 2u);
}

// Closing the photo brings the buttons and eating back; that very touch bites too. A new photo
// comes up in the same sprite, in the middle at 0.7.
TEST_F(Eating, ClosingThePhotoBitesAndANewPhotoComesBack) {
    EatView* v = start(1);
    takePhoto();
    qe::Sprite* photo = v->photo();
    ASSERT_NE(photo, nullptr);
    // Worked out before the tap, because the photo then slides away to x 1500 and takes the button
    // with it.
    qe::Vec2 close = centreOf(v->closeButton());
    tapAt(close);
    EXPECT_TRUE(v->eatingAllowed());
    EXPECT_EQ(v->cameraButton()->opacity(), 255);
    EXPECT_EQ(v->homeButton()->opacity(), 255);
    EXPECT_EQ(v->eatMoreButton()->opacity(), 255);
    EXPECT_EQ(canvasAt(close).a, 0) << "the closing touch bites";
    driver().advance(0.55);
    EXPECT_EQ(photo->position().x, 1500.f);
    EXPECT_EQ(v->shareButton()->scale(), 0.f);

    takePhoto();
    EXPECT_EQ(v->photo(), photo);
    EXPECT_EQ(photo->position(), qe::Vec2(384, 512));
    EXPECT_FLOAT_EQ(photo->scale(), 0.7f);
    driver().advance(0.5);
    EXPECT_GT(v->shareButton()->scale(), 0.f) << "the share button pulses again";
}

// A data folder wiped between the scenes: the candy is drawn from the level's pictures, one
// warning says so, and biting works.
TEST_F(Eating, MissingOrBrokenDecoratedPictureStillShowsTheCandy) {
    for (bool broken : {false, true}) {
        // Both passes run in one test, so the log is cleared to count the warnings of this pass
        // alone.
        log().clear();
        if (broken) {
            // The stream is a temporary that closes at the end of the statement, so the text is in
            // the file before the scene opens it.
            std::ofstream(data().file("screenshot3.png")) << "not a picture";
        } else {
            std::remove(data().file("screenshot3.png").c_str());
        }
        EatView* v = start(1, false);
        ASSERT_NE(v, nullptr);
        EXPECT_FALSE(v->decoratedPictureShown());
        EXPECT_EQ(log().warnings(), 1u) << (broken ? "broken" : "missing");
        qe::Vec2 candy{384, 650};
        EXPECT_GT(canvasAt(candy).a, 200) << "the plain candy is in the canvas";
        EXPECT_EQ(canvasAt({100, 900}).a, 0) << "and nothing else";
        tapAt(candy);
        EXPECT_EQ(canvasAt(candy).a, 0);
        if (!broken) keepFrame("eat_missing_picture.png");
    }
}

TEST_F(Eating, HomeButtonAndBackKeyOpenTheExitPopup) {
    struct Case {
        bool backKey;
        const char* sound;
    } cases[] = {{false, "tapbutton.mp3"}, {true, "Tap Button.mp3"}};
    for (const Case& c : cases) {
        EatView* v = start(1);
        host->clear();
        audio->clear();
        if (c.backKey)
            driver().pressBack();
        else
            tapAt(centreOf(v->homeButton()));
        // The popup is pushed on top of the eating scene, which stays on the stack below, so v and
        // its canvas can still be read.
        EXPECT_EQ(director().stackSize(), 2u);
        EXPECT_EQ(host->count("imsHideBannerAds"), 1u);
        EXPECT_TRUE(audio->effectsPaused());
        EXPECT_EQ(started(c.sound), 1u);
        qe::Vec2 home = centreOf(v->homeButton());
        EXPECT_EQ(v->canvas()->readPixel(int(home.x), int(home.y)), kPicture)
            << "the home button does not bite";
        director().popScene();
    }
}

// Level one from decorating to eating: the canvas shows what the decoration scene saved.
TEST_F(Eating, DecoratedCandyArrivesFromTheDecorationScene) {
    LEVEL = 1;
    // Both scenes go by SNAP: the decoration scene saves its picture under this number and the
    // eating scene loads it by the same one.
    SNAP = 2;
    // The override is static and outlives the scenes, hence the second call with nullptr once the
    // route has been taken.
    SceneFlow::overrideFactory("EatView", &EatView::createScene);
    driver().run(DecorationView::createScene());
    driver().advance(0.9);
    auto* deco = layer<DecorationView>();
    driver().tap(centreOf(deco->itemButton(1, 1)));
    driver().step();
    // A point in the candy's own space turned into a screen point. The same spot serves for
    // placing the decoration, reading the canvas and biting, because canvas and screen share their
    // coordinates.
    qe::Vec2 spot = deco->candy().candy->convertToWorldSpace({90, 380});
    tapAt(spot);
    ASSERT_EQ(deco->decorations().size(), 1u);
    qe::Color4B decorated = at(frame(), spot.x, spot.y);
    driver().advance(1.0);
    tapAt(centreOf(deco->nextButton()));
    driver().advance(0.4 + LoadingScreen::kRouteAt + 1.1);
    SceneFlow::overrideFactory("EatView", nullptr);
    ASSERT_EQ(running(), "EatView");
    EatView* v = view();
    EXPECT_TRUE(v->decoratedPictureShown());
    qe::Color4B c = canvasAt(spot);
    // Each channel may be off by up to 3, as the colour has gone through a saved picture and been
    // drawn again.
    EXPECT_NEAR(c.r, decorated.r, 3);
    EXPECT_NEAR(c.g, decorated.g, 3);
    EXPECT_NEAR(c.b, decorated.b, 3);
    keepFrame("eat_from_decoration.png");
    tapAt(spot);
    EXPECT_EQ(canvasAt(spot).a, 0);
    EXPECT_EQ(started("eat_sound.mp3"), 1u);
}

}  // namespace
