// The freezer in its three levels, driven by touches on the fixed-step clock.
#include "steps/FridgeView.h"

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "engine/render/ProgressSprite.h"
#include "tests/game/GameTestSupport.h"
#include "toolkit/GeneratorClass.h"

using gametest::GameTest;
using gametest::pictureOf;

namespace {

constexpr qe::Vec2 kDrop{550, 430};

bool near(qe::Vec2 a, qe::Vec2 b, float eps = 0.01f) {
    return std::fabs(a.x - b.x) < eps && std::fabs(a.y - b.y) < eps;
}

std::vector<std::string> childPictures(const qe::Node* n) {
    std::vector<std::string> names;
    for (const auto& c : n->children()) names.push_back(pictureOf(c.get()));
    return names;
}

class FridgeViewTest : public GameTest {
  protected:
    FridgeView* view() { return layer<FridgeView>(); }
    qe::Node* hint() { return view()->getChildByTag(GeneratorClass::kHintTag); }

    void start(int level = 1) {
        LEVEL = level;
        gametest::chooseCandy();
        drv.run(FridgeView::createScene());
        ASSERT_NE(view(), nullptr);
    }
    void openDoor() {
        drv.advance(1.0);
        drv.tap(kDrop);
        ASSERT_EQ(view()->stage(), FridgeView::kDoorOpen);
    }
    // Picks the mould up and drags it onto the door; the finger stays down.
    void dragMouldIn() {
        drv.touchDown(view()->mould()->position());
        drv.step();
        drv.touchMove(kDrop);
        drv.step();
    }
    void loadAndWait() {
        openDoor();
        dragMouldIn();
        drv.touchUp(kDrop);
        drv.advance(2.0);
        ASSERT_EQ(view()->stage(), FridgeView::kLoaded);
        ASSERT_EQ(view()->touchLock(), 0);
    }
    void pressFreeze() { drv.tap(view()->freezeButtonWorld()); }
    // Through both presses of the freeze button, until the candy can be tapped.
    void freezeAndWait() {
        loadAndWait();
        pressFreeze();
        drv.advance(6.5);
        pressFreeze();
        drv.advance(0.5 + 2.0);
        ASSERT_EQ(view()->stage(), FridgeView::kCandyOut);
        ASSERT_EQ(view()->touchLock(), 0);
    }
};

TEST_F(FridgeViewTest, DoorTapWaitsForTheFirstSecondAndDoesNotLock) {
    start();
    ASSERT_NE(hint(), nullptr);
    drv.advance(0.6);
    drv.tap(kDrop);
    EXPECT_EQ(view()->stage(), FridgeView::kDoorShut);
    EXPECT_EQ(started("tapbutton.mp3"), 0u);

    drv.advance(0.4);
    drv.tap(kDrop);
    EXPECT_EQ(view()->stage(), FridgeView::kDoorOpen);
    EXPECT_EQ(started("tapbutton.mp3"), 1u);
    EXPECT_FALSE(view()->doorOpen()->isVisible());
    EXPECT_TRUE(view()->doorClose()->isVisible());
    EXPECT_EQ(view()->touchLock(), 0);
    // The tap hint gave way to a drag hint from the mould to the freezer.
    ASSERT_NE(hint(), nullptr);
    drv.advance(0.3);
    EXPECT_TRUE(hint()->isVisible());
}

TEST_F(FridgeViewTest, MouldDropIsDecidedDuringTheMoveAndTheFreezerComesForward) {
    start();
    openDoor();
    drv.touchDown(view()->mould()->position());
    drv.step();
    EXPECT_TRUE(view()->dragging());
    EXPECT_EQ(started("panal_tap.mp3"), 1u);
    EXPECT_EQ(view()->touchLock(), 1);
    drv.touchMove({400, 420});
    drv.step();
    EXPECT_EQ(view()->stage(), FridgeView::kDoorOpen) << "not over the door yet";
    drv.touchMove(kDrop);
    EXPECT_EQ(view()->stage(), FridgeView::kLoaded);
    EXPECT_FALSE(view()->dragging());
    EXPECT_EQ(started("put_tool.mp3"), 1u);
    drv.touchMove({200, 200});
    drv.touchUp({200, 200});

    drv.advance(0.2);
    EXPECT_FALSE(view()->mould()->isVisible())
        << "it went inside: the release after the drop does not bring it back";
    EXPECT_TRUE(view()->innerMould()->isVisible());
    drv.advance(0.5);
    EXPECT_EQ(started("bake_open.mp3"), 1u);
    EXPECT_TRUE(view()->doorOpen()->isVisible());
    EXPECT_FALSE(view()->doorClose()->isVisible());
    drv.advance(1.0);
    EXPECT_TRUE(near(view()->freezer()->position(), {384, 330}));
    EXPECT_FLOAT_EQ(view()->freezer()->scale(), 1.f);
    EXPECT_EQ(view()->touchLock(), 1);
    drv.advance(0.3);
    EXPECT_EQ(view()->touchLock(), 0);
    drv.advance(0.15);
    ASSERT_NE(hint(), nullptr);
    EXPECT_TRUE(hint()->isVisible());
    EXPECT_TRUE(near(hint()->position(), view()->freezeButtonWorld()));
}

TEST_F(FridgeViewTest, MouldLetGoEarlyReturnsTo170x400InLevelOneAndCanBeDraggedAgain) {
    start(1);
    EXPECT_TRUE(near(view()->mould()->position(), {170, 330}));
    openDoor();
    drv.touchDown(view()->mould()->position());
    drv.step();
    drv.touchMove({300, 300});
    drv.step();
    drv.touchUp({300, 300});
    EXPECT_FALSE(view()->dragging());
    ASSERT_NE(hint(), nullptr);

    drv.advance(0.3);
    drv.tap(view()->mould()->position());
    EXPECT_FALSE(view()->dragging()) << "locked while it glides back";
    drv.advance(0.4);
    EXPECT_TRUE(near(view()->mould()->position(), {170, 400}));
    EXPECT_EQ(view()->touchLock(), 0);
    EXPECT_EQ(view()->stage(), FridgeView::kDoorOpen);
    // The hand shows the way again from where the mould was let go.
    for (int f = 0; f < 10 && !hint()->isVisible(); ++f) drv.step();
    ASSERT_TRUE(hint()->isVisible());
    EXPECT_TRUE(near(hint()->position(), {300, 300}, 30.f));

    dragMouldIn();
    EXPECT_EQ(view()->stage(), FridgeView::kLoaded);
}

TEST_F(FridgeViewTest, SecondFreezeTapBeforeSixAndAHalfSecondsIsIgnored) {
    start();
    loadAndWait();
    pressFreeze();
    EXPECT_EQ(view()->stage(), FridgeView::kFreezing);
    EXPECT_EQ(started("bake_button.mp3"), 1u);
    const qe::RecordingBackend::Effect& loop = audio->effects().back();
    EXPECT_EQ(loop.file, "bake_working.mp3");
    EXPECT_TRUE(loop.loop);
    const qe::SoundId loopId = loop.id;
    EXPECT_EQ(pictureOf(view()->freezeButton()), "F_Btn_On.png");
    EXPECT_TRUE(view()->progressFrame()->isVisible());
    EXPECT_TRUE(view()->progressFill()->isVisible());
    EXPECT_TRUE(view()->freezingParticle()->isVisible());

    drv.advance(6.25);
    EXPECT_FLOAT_EQ(view()->progressFill()->percentage(), 100.f) << "full at 6.2 s";
    EXPECT_EQ(view()->freezingParticle()->opacity(), 255);
    pressFreeze();
    EXPECT_EQ(view()->stage(), FridgeView::kFreezing);
    EXPECT_EQ(started("bake_button.mp3"), 1u);
    EXPECT_TRUE(audio->isPlaying(loopId));
    EXPECT_EQ(pictureOf(view()->mould()), "V1_S_2_2.png");

    drv.advance(0.25);
    EXPECT_EQ(view()->touchLock(), 0);
    EXPECT_EQ(pictureOf(view()->mould()), "V1_S_2_3.png") << "frozen look when it unlocks";
    EXPECT_EQ(pictureOf(view()->innerMould()), "V1_S_2_3.png");
    pressFreeze();
    EXPECT_FALSE(audio->isPlaying(loopId));
    EXPECT_EQ(started("bake_button.mp3"), 2u);
    EXPECT_EQ(view()->touchLock(), 1);
    drv.advance(0.5);
    EXPECT_FALSE(view()->freezingParticle()->isVisible());
    EXPECT_EQ(pictureOf(view()->freezeButton()), "F_Btn_Off.png");
    EXPECT_FALSE(view()->progressFrame()->isVisible());
    EXPECT_FALSE(view()->progressFill()->isVisible());
    EXPECT_EQ(view()->stage(), FridgeView::kCandyOut);
}

TEST_F(FridgeViewTest, LevelOneCandyComesOutAndItsCoverFliesOffBeforeTheNextButton) {
    start(1);
    freezeAndWait();
    EXPECT_TRUE(near(view()->mould()->position(), {384, 330}));
    EXPECT_FLOAT_EQ(view()->mould()->scale(), 1.f);
    EXPECT_TRUE(near(view()->freezer()->position(), {384 - 786, 330}));
    EXPECT_FALSE(view()->innerMould()->isVisible());
    EXPECT_EQ(started("bake_open.mp3"), 2u);

    ASSERT_EQ(view()->coverPieces().size(), 1u);
    qe::Node* cover = view()->coverPieces()[0];
    EXPECT_EQ(pictureOf(cover), "V1_S_2_1.png");
    const qe::Vec2 coverStart = cover->position();
    drv.tap({384, 400});
    EXPECT_EQ(view()->stage(), FridgeView::kCoverOff);
    EXPECT_EQ(started("panal_tap.mp3"), 2u);

    drv.advance(1.9);
    EXPECT_TRUE(near(cover->position(), coverStart + qe::Vec2{-600, -120}, 0.5f));
    drv.tap(view()->nextButton()->position());
    EXPECT_EQ(view()->exitCode(), 0) << "the next button is not shown yet";
    drv.tap({384, 400});
    EXPECT_EQ(started("panal_tap.mp3"), 2u) << "no tool answers in the last stage";

    drv.advance(0.15);
    EXPECT_EQ(started("eyedone.mp3"), 1u);
    EXPECT_EQ(startedWithPrefix("decosound_"), 1u);
    ASSERT_NE(view()->getChildByName("Level_Comp.plist"), nullptr);
    EXPECT_TRUE(near(view()->getChildByName("Level_Comp.plist")->position(), {450, 560}));
    drv.advance(0.3);
    ASSERT_GT(view()->nextButton()->scale(), 0.f);
    drv.tap(view()->nextButton()->position());
    EXPECT_EQ(view()->exitCode(), 1);
    EXPECT_EQ(started("tapbutton.mp3"), 2u);
    drv.advance(0.45);
    EXPECT_EQ(running(), "ChocolateView");
}

struct LevelCase {
    int level;
    std::string mould;
    std::vector<std::string> mouldChildren;
    float innerScale;
    float innerY;
    qe::Vec2 mouldStart;
    std::string frozen;
    std::vector<std::string> frozenChildren;
    std::vector<std::string> covers;
    float coverRise;
    qe::Vec2 candyShown;
};

void PrintTo(const LevelCase& c, std::ostream* os) {
    *os << "level " << c.level;
}

class FridgeViewLevels : public FridgeViewTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(FridgeViewLevels, PicturesFollowTheLevelAndTheChoicesMade) {
    const LevelCase& c = GetParam();
    start(c.level);
    EXPECT_EQ(pictureOf(view()->mould()), c.mould);
    // Children come in draw order: negative z first.
    EXPECT_EQ(childPictures(view()->mould()), c.mouldChildren);
    EXPECT_EQ(childPictures(view()->innerMould()), c.mouldChildren);
    EXPECT_FLOAT_EQ(view()->innerMould()->scale(), c.innerScale);
    EXPECT_FLOAT_EQ(view()->innerMould()->position().y, c.innerY);
    EXPECT_TRUE(near(view()->mould()->position(), c.mouldStart));
    if (!c.frozen.empty()) {
        EXPECT_EQ(pictureOf(view()->frozenCandy()), c.frozen);
        EXPECT_EQ(childPictures(view()->frozenCandy()), c.frozenChildren);
        EXPECT_FLOAT_EQ(view()->frozenCandy()->rotation(), 180.f);
    }

    freezeAndWait();
    qe::Sprite* candy = view()->candy();
    EXPECT_TRUE(near(candy->position(), c.candyShown));
    EXPECT_FLOAT_EQ(candy->rotation(), 0.f);
    EXPECT_FLOAT_EQ(candy->scale(), 1.f);

    std::vector<std::string> covers;
    std::vector<qe::Vec2> starts;
    for (qe::Node* n : view()->coverPieces()) {
        covers.push_back(pictureOf(n));
        starts.push_back(n->position());
    }
    EXPECT_EQ(covers, c.covers);
    drv.tap(candy->position());
    EXPECT_EQ(view()->stage(), FridgeView::kCoverOff);
    drv.advance(0.9);
    for (size_t i = 0; i < starts.size(); ++i)
        EXPECT_TRUE(
            near(view()->coverPieces()[i]->position(), starts[i] + qe::Vec2{0, c.coverRise}, 0.5f))
            << covers[i];
}

INSTANTIATE_TEST_SUITE_P(
    FridgeView, FridgeViewLevels,
    ::testing::Values(LevelCase{1,
                                "V1_S_2_2.png",
                                {"V1_S_2_0.png", "V1_S_2_1.png"},
                                0.4f,
                                340.f,
                                {170, 330},
                                "",
                                {},
                                {"V1_S_2_1.png"},
                                380.f,
                                {384, 330}},
                      LevelCase{2,
                                "V2_FC_5.png",
                                {"V2_Set_Fruit_3.png", "V2_CF.png", "V2_CT.png"},
                                0.3f,
                                330.f,
                                {170, 400},
                                "V2_Candy_5.png",
                                {"V2_Set_Fruit_3.png", "V2_CF.png"},
                                {"V2_CF.png"},
                                380.f,
                                {384, 450}},
                      LevelCase{
                          3,
                          "V3_CB.png",
                          {"V3_Stick_6.png", "V3_AC.png", "V3_MC.png", "V3_FC_4.png", "V3_CF.png"},
                          0.3f,
                          330.f,
                          {170, 400},
                          "V3_Candy_4.png",
                          {"V3_CB.png", "V3_Stick_6.png", "V3_CF.png"},
                          {"V3_CF.png", "V3_CB.png"},
                          430.f,
                          {384, 450}}),
    [](const auto& info) { return "Level" + std::to_string(info.param.level); });

TEST_F(FridgeViewTest, LevelThreeMouldShowsItsThreeLayersFilledToTheirHeights) {
    start(3);
    std::vector<float> heights;
    for (const auto& c : view()->mould()->children())
        if (auto* bar = dynamic_cast<qe::ProgressSprite*>(c.get()))
            heights.push_back(bar->percentage());
    EXPECT_EQ(heights, (std::vector<float>{60, 45, 30}));
}

TEST_F(FridgeViewTest, LevelButtonOpensTheExitPopupOnlyWhenUnlocked) {
    start();
    drv.advance(0.5);
    drv.tap(view()->levelButton()->position());
    EXPECT_EQ(drv.director().stackSize(), 1u);
    drv.advance(0.6);
    drv.tap(view()->levelButton()->position());
    EXPECT_EQ(drv.director().stackSize(), 2u);
    EXPECT_EQ(host->count("imsHideBannerAds"), 1u);
}

}  // namespace
