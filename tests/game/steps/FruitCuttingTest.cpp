// Fruit cutting in levels 2, 3 and 4, driven by touches on the fixed-step clock: the plates,
// the four cuts, the board tipped into the bowl, and in level 2 the bowl into the cup and the
// lid on it.
#include "steps/FruitCutting.h"

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "tests/game/GameTestSupport.h"
#include "toolkit/GeneratorClass.h"

using gametest::centreOf;
using gametest::GameTest;
using gametest::near;
using gametest::pictureOf;
using Side = FruitCutting::Side;
using Stage = FruitCutting::Stage;

namespace {

constexpr qe::Vec2 kKnifeHome{670, 200};
constexpr qe::Vec2 kNextArrow{708, 740};
constexpr qe::Vec2 kPrevArrow{60, 740};
constexpr qe::Vec2 kPlateAt[6] = {{158, 641}, {389, 647}, {616, 644},
                                  {159, 642}, {390, 647}, {618, 645}};
constexpr qe::Vec2 kCupWaits{530, 400};
constexpr qe::Vec2 kBowlSmallAt{150, 350};
constexpr qe::Vec2 kLidPanelHome{630, 280};
constexpr qe::Vec2 kLidTarget{384, 631};
constexpr qe::Vec2 kAway{600, 600};
// The probe sits at (-60, +100) from the finger.
constexpr qe::Vec2 kProbeOffset{-60, 100};

// Cut lines x (right 1, right 2, left 1, left 2) by fruit.
constexpr float kLinesX[6][4] = {{515, 430, 275, 190}, {509, 439, 269, 202}, {513, 440, 273, 201},
                                 {506, 437, 261, 192}, {520, 440, 282, 200}, {536, 447, 298, 204}};

class FruitCuttingTest : public GameTest {
  protected:
    // The scene started last (kept alive after it has been replaced).
    FruitCutting* view() { return scene_; }
    const FruitCutting::Parts& parts() { return view()->parts(); }
    qe::Node* hint() { return view()->getChildByTag(GeneratorClass::kHintTag); }

    void start(int level, int fruit4 = 3) {
        LEVEL = level;
        View2Flavour = 6;
        View2Fruit = 1;
        View3Fruit = 1;
        View4Fruit = fruit4;
        held_ = FruitCutting::createScene();
        scene_ = sceneLayer<FruitCutting>(held_.get());
        ASSERT_NE(scene_, nullptr);
        drv.run(held_);
        drv.advance(level == 4 ? 1.6 : 1.0);  // the arrows have popped in
        ASSERT_EQ(running(), "FruitCutting");
    }
    // Plate k tapped (turning the page first when it is on the other one), and the knife home.
    void choose(int k) {
        if ((k <= 3) != (view()->plateGroup() == 1)) {
            drv.tap(kNextArrow);
            drv.advance(0.55);
        }
        drv.tap(kPlateAt[k - 1]);
        ASSERT_EQ(view()->stage(), Stage::Cutting);
        drv.advance(1.05);
    }
    qe::Sprite* line(Side side, int n) { return parts().line[side][n - 1]; }
    // The finger point whose probe lies on the middle of the line.
    static qe::Vec2 fingerFor(const qe::Sprite* line) { return line->position() - kProbeOffset; }
    // Knife picked up at home and moved to `to` (no frame after the move: timings count from
    // the cut); the finger stays down.
    void knifeTo(qe::Vec2 to) {
        drv.touchDown(kKnifeHome);
        drv.step();
        drv.touchMove(to);
    }
    void cut(Side side, int n) {
        const qe::Vec2 at = fingerFor(line(side, n));
        knifeTo(at);
        drv.touchUp(at);
        drv.advance(view()->cutCount() == 4 ? 2.05 : 1.55);
    }
    void cutAll() {
        cut(FruitCutting::kRight, 1);
        cut(FruitCutting::kRight, 2);
        cut(FruitCutting::kLeft, 1);
        cut(FruitCutting::kLeft, 2);
        ASSERT_EQ(view()->stage(), Stage::Done);
    }
    void tapDone() { drv.tap(view()->doneButton()->position()); }
    // Level 2 through the tipping, until the bowl can be dragged.
    void tipLevel2() {
        choose(4);
        cutAll();
        tapDone();
        drv.advance(9.05);
        ASSERT_EQ(view()->touchLock(), 0);
    }
    void dragBowlTo(qe::Vec2 to) {
        drv.touchDown(kBowlSmallAt);
        drv.step();
        drv.touchMove(to);
        drv.step();
    }
    void pourIntoCup() {
        tipLevel2();
        dragBowlTo(kCupWaits);
        drv.touchUp(kCupWaits);
        drv.advance(4.55);
        ASSERT_EQ(view()->stage(), Stage::Poured);
    }
    size_t effects(const std::string& name) {
        size_t n = 0;
        for (const auto& c : view()->children()) n += c->name() == name;
        return n;
    }
    size_t playing(const std::string& file) {
        size_t n = 0;
        for (const std::string& f : audio->playingFiles()) n += f == file;
        return n;
    }
    std::vector<int> shownPlates() {
        std::vector<int> shown;
        for (int k = 1; k <= 6; ++k)
            if (parts().plate[k - 1]->scale() > 0.f) shown.push_back(k);
        return shown;
    }

    std::shared_ptr<qe::Scene> held_;
    FruitCutting* scene_ = nullptr;
};

TEST_F(FruitCuttingTest, FirstPageShowsPlatesFourToSixAndTheArrowsFlipBetweenTheGroups) {
    LEVEL = 2;
    held_ = FruitCutting::createScene();
    scene_ = sceneLayer<FruitCutting>(held_.get());
    ASSERT_NE(scene_, nullptr);
    drv.run(held_);
    EXPECT_TRUE(shownPlates().empty());
    EXPECT_EQ(view()->plateGroup(), 2) << "the page change ran while building";
    EXPECT_TRUE(near(parts().selectText->position(), {384, 770}));
    EXPECT_TRUE(near(parts().knife->position(), {670, 1300}));
    EXPECT_TRUE(parts().nextArrow->isFlippedX());
    EXPECT_EQ(hint(), nullptr) << "no hint for the choice";
    drv.advance(0.55);
    EXPECT_EQ(shownPlates(), (std::vector<int>{4, 5, 6}));
    EXPECT_EQ(parts().nextArrow->scale(), 0.f);
    drv.advance(0.35);
    EXPECT_GT(parts().nextArrow->scale(), 0.f);
    EXPECT_GT(parts().prevArrow->scale(), 0.f);

    for (qe::Vec2 arrow : {kNextArrow, kPrevArrow}) {
        drv.tap(arrow);
        drv.advance(0.55);
        EXPECT_EQ(shownPlates(), (std::vector<int>{1, 2, 3})) << "both arrows flip";
        drv.tap(arrow);
        drv.advance(0.55);
        EXPECT_EQ(shownPlates(), (std::vector<int>{4, 5, 6}));
    }
    EXPECT_EQ(started("tapbutton.mp3"), 4u);

    drv.tap(kNextArrow);
    drv.advance(0.3);
    drv.tap(kNextArrow);
    drv.tap(kPlateAt[0]);
    drv.advance(0.25);
    EXPECT_EQ(shownPlates(), (std::vector<int>{1, 2, 3})) << "taps inside the lock do nothing";
    EXPECT_EQ(view()->stage(), Stage::Choosing);
}

TEST_F(FruitCuttingTest, APlatePicksTheLevelsFruitAndBringsTheKnifeToItsLines) {
    struct Case {
        int level;
        int plate;
    };
    for (Case c : {Case{2, 5}, Case{3, 2}}) {
        SCOPED_TRACE(c.level);
        start(c.level);
        audio->clear();
        const int k = c.plate;
        if (k <= 3) {
            drv.tap(kNextArrow);
            drv.advance(0.55);
        }
        drv.tap(kPlateAt[k - 1]);
        EXPECT_EQ(view()->touchLock(), 1);
        EXPECT_EQ(c.level == 2 ? View2Fruit : View3Fruit, k);
        EXPECT_EQ(c.level == 2 ? View3Fruit : View2Fruit, 1) << "the other level's is untouched";
        EXPECT_EQ(started("panal_tap.mp3"), 1u);
        EXPECT_EQ(started("put_tool.mp3"), 1u);
        const std::string f = std::to_string(k);
        for (int side : {0, 1})
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(pictureOf(parts().layer[side][i]),
                          "V2_U_F_" + f + "_" + std::to_string(3 - i) + ".png");
        EXPECT_EQ(pictureOf(parts().bowlPiece[8]), "V2_Use_Fruit_" + f + ".png");
        if (c.level == 2) {
            EXPECT_EQ(pictureOf(parts().cupFruit), "V2_Set_Fruit_" + f + ".png");
            EXPECT_EQ(pictureOf(parts().cup), "V2_FC_6.png");
        } else {
            EXPECT_EQ(parts().cup, nullptr);
        }

        drv.advance(0.5);
        EXPECT_TRUE(shownPlates().empty());
        EXPECT_EQ(parts().selectText->scale(), 0.f);
        EXPECT_EQ(parts().nextArrow->scale(), 0.f);
        EXPECT_GT(parts().layer[1][2]->scale(), 0.f);
        const float* x = kLinesX[k - 1];
        EXPECT_TRUE(near(line(FruitCutting::kRight, 1)->position(), {x[0], 350}));
        EXPECT_TRUE(near(line(FruitCutting::kRight, 2)->position(), {x[1], 350}));
        EXPECT_TRUE(near(line(FruitCutting::kLeft, 1)->position(), {x[2], 370}));
        EXPECT_TRUE(near(line(FruitCutting::kLeft, 2)->position(), {x[3], 370}));
        EXPECT_EQ(view()->touchLock(), 1);
        drv.advance(0.5);
        EXPECT_TRUE(near(parts().knife->position(), kKnifeHome));
        EXPECT_EQ(view()->touchLock(), 0);
        drv.advance(0.15);
        ASSERT_NE(hint(), nullptr);
        EXPECT_TRUE(hint()->isVisible());
        drv.advance(0.7);
        EXPECT_TRUE(near(hint()->position(), {x[0], 350})) << "to the first due line";
    }
}

TEST_F(FruitCuttingTest, EachHalfTakesItsFirstLineBeforeItsSecondAndTheHalvesInAnyOrder) {
    start(3);
    choose(1);
    // The left half's second line is not due yet.
    knifeTo(fingerFor(line(FruitCutting::kLeft, 2)));
    EXPECT_TRUE(view()->knifeDragging());
    EXPECT_EQ(view()->cutCount(), 0);
    drv.touchMove(fingerFor(line(FruitCutting::kLeft, 1)));
    EXPECT_FALSE(view()->knifeDragging());
    EXPECT_EQ(view()->cutCount(), 1);
    EXPECT_EQ(view()->cutStep(FruitCutting::kLeft), 2);
    EXPECT_EQ(view()->cutStep(FruitCutting::kRight), 1);
    drv.touchUp({0, 0});
    drv.advance(1.55);

    cut(FruitCutting::kRight, 1);
    cut(FruitCutting::kLeft, 2);
    EXPECT_EQ(view()->stage(), Stage::Cutting);
    cut(FruitCutting::kRight, 2);
    EXPECT_EQ(view()->cutCount(), 4);
    EXPECT_EQ(view()->stage(), Stage::Done);
    EXPECT_EQ(started("Cuttur.mp3"), 4u);
    for (int side : {0, 1})
        for (int n : {0, 1}) EXPECT_FALSE(parts().line[side][n]->isVisible());
}

TEST_F(FruitCuttingTest, ACutStrokesDownFromItsHalfsHeightAndMovesTheCutSlicesApart) {
    struct Case {
        Side side;
        float strokeY;
    };
    for (Case c : {Case{FruitCutting::kRight, 370}, Case{FruitCutting::kLeft, 400}}) {
        SCOPED_TRACE(c.strokeY);
        start(4, 2);
        qe::Sprite* const* layers = parts().layer[c.side];
        const qe::Vec2 slice = layers[0]->position();
        const float lineX = line(c.side, 1)->position().x;

        knifeTo(fingerFor(line(c.side, 1)));
        EXPECT_EQ(layers[0]->localZOrder(), 1);
        EXPECT_EQ(parts().knife->localZOrder(), 2);
        EXPECT_EQ(layers[1]->localZOrder(), 3);
        EXPECT_EQ(layers[2]->localZOrder(), 3);
        drv.touchUp({0, 0});
        drv.advance(0.2);
        EXPECT_TRUE(near(parts().knife->position(), {lineX + 60, c.strokeY}));
        drv.advance(0.8);
        EXPECT_TRUE(near(parts().knife->position(), {lineX + 60, c.strokeY - 190}));
        EXPECT_TRUE(line(c.side, 1)->isVisible() == false);
        EXPECT_TRUE(near(layers[0]->position(), slice));
        drv.advance(0.2);
        EXPECT_TRUE(near(layers[0]->position(), slice + qe::Vec2{12, 0}));
        EXPECT_TRUE(near(layers[1]->position(), slice));
        EXPECT_EQ(view()->touchLock(), 1);
        drv.advance(0.35);
        EXPECT_TRUE(near(parts().knife->position(), kKnifeHome));
        EXPECT_EQ(view()->touchLock(), 0);

        // The second cut takes the next slice, and the first one with it.
        knifeTo(fingerFor(line(c.side, 2)));
        EXPECT_EQ(layers[1]->localZOrder(), 1);
        EXPECT_EQ(layers[2]->localZOrder(), 3);
        drv.touchUp({0, 0});
        drv.advance(1.25);
        EXPECT_TRUE(near(layers[0]->position(), slice + qe::Vec2{24, 0}));
        EXPECT_TRUE(near(layers[1]->position(), slice + qe::Vec2{12, 0}));
        EXPECT_TRUE(near(layers[2]->position(), slice));
    }
}

TEST_F(FruitCuttingTest, AKnifeLetGoBeforeALineGlidesHomeAndTheSameCutIsDue) {
    start(2);
    choose(6);
    knifeTo(kAway);
    EXPECT_EQ(hint(), nullptr);
    EXPECT_EQ(view()->touchLock(), 1);
    drv.touchUp(kAway);
    EXPECT_FALSE(view()->knifeDragging());
    drv.advance(0.35);
    drv.touchDown(parts().knife->position());
    EXPECT_FALSE(view()->knifeDragging()) << "locked while it glides home";
    drv.touchUp(parts().knife->position());
    drv.advance(0.4);
    EXPECT_TRUE(near(parts().knife->position(), kKnifeHome));
    EXPECT_EQ(view()->touchLock(), 0);
    EXPECT_EQ(hint(), nullptr) << "no hint again after a miss";
    EXPECT_EQ(view()->cutCount(), 0);
    EXPECT_EQ(parts().knife->localZOrder(), 4) << "the z of the knife in the hand";
    cut(FruitCutting::kRight, 1);
    EXPECT_EQ(view()->cutCount(), 1);
}

// After its second cut a half's last line stays the one due, hidden: going over its place
// again, or over the first line's, cuts nothing more.
TEST_F(FruitCuttingTest, AHiddenLineCannotBeCutAgain) {
    start(4, 5);
    const qe::Vec2 first = fingerFor(line(FruitCutting::kRight, 1));
    const qe::Vec2 second = fingerFor(line(FruitCutting::kRight, 2));
    cut(FruitCutting::kRight, 1);
    cut(FruitCutting::kRight, 2);
    ASSERT_FALSE(line(FruitCutting::kRight, 2)->isVisible());
    for (qe::Vec2 at : {second, first}) {
        knifeTo(at);
        drv.step();
        EXPECT_TRUE(view()->knifeDragging());
        EXPECT_EQ(view()->cutCount(), 2);
        drv.touchUp(at);
        drv.advance(0.75);
    }
}

// Level four's knife hint comes 1.5 s in. A knife taken before it shows no hand while it is
// held, and after each cut there is one hand, never two.
TEST_F(FruitCuttingTest, LevelFourShowsOneKnifeHintAtATime) {
    LEVEL = 4;
    View4Fruit = 3;
    drv.run(FruitCutting::createScene());
    auto hands = [this] {
        int n = 0;
        for (const auto& c : layer<FruitCutting>()->children())
            n += c->tag() == GeneratorClass::kHintTag;
        return n;
    };
    drv.advance(1.3);
    drv.touchDown(kKnifeHome);
    drv.step();
    ASSERT_TRUE(layer<FruitCutting>()->knifeDragging());
    drv.advance(0.5);
    EXPECT_EQ(hands(), 0) << "no hint while the knife is in the hand";
    const qe::Vec2 at = fingerFor(layer<FruitCutting>()->parts().line[FruitCutting::kRight][0]);
    drv.touchMove(at);
    drv.touchUp(at);
    for (int f = 0; f < 240; ++f) {
        drv.step();
        ASSERT_LE(hands(), 1) << "frame " << f << " after the first cut";
    }
    EXPECT_EQ(hands(), 1);
}

TEST_F(FruitCuttingTest, TheFourthCutBringsTheDoneButtonAtOnceAndSendsTheKnifeAway) {
    start(4, 1);
    cut(FruitCutting::kRight, 1);
    cut(FruitCutting::kLeft, 1);
    cut(FruitCutting::kLeft, 2);
    knifeTo(fingerFor(line(FruitCutting::kRight, 2)));
    drv.touchUp({0, 0});
    EXPECT_EQ(view()->stage(), Stage::Done);
    EXPECT_EQ(view()->plateGroup(), FruitCutting::kPlatesDone);
    for (int side : {0, 1})
        for (int i = 0; i < 3; ++i) EXPECT_EQ(parts().layer[side][i]->localZOrder(), 0);
    EXPECT_EQ(hint(), nullptr);
    drv.advance(0.4);
    qe::Sprite* done = view()->doneButton();
    EXPECT_FLOAT_EQ(done->scale(), 1.f) << "popped in without waiting";
    EXPECT_EQ(done->numberOfRunningActions(), 0u) << "and does not pulse";
    EXPECT_EQ(view()->nextButton()->scale(), 0.f);
    EXPECT_EQ(effects("done.plist"), 0u);
    drv.advance(0.15);
    EXPECT_EQ(effects("done.plist"), 1u);
    EXPECT_EQ(started("particle_sound.mp3"), 1u);
    drv.advance(1.4);  // 1.95 s
    EXPECT_GT(parts().knife->position().x, kKnifeHome.x + 300) << "leaving from home at 1.5 s";
    EXPECT_EQ(view()->touchLock(), 1);
    drv.advance(0.05);
    EXPECT_TRUE(near(parts().knife->position(), kKnifeHome + qe::Vec2{400, 0}));
    EXPECT_EQ(view()->touchLock(), 0);
    EXPECT_EQ(hint(), nullptr);
}

TEST_F(FruitCuttingTest, LevelFourCutsTheMachinesFlavourWithoutAChoice) {
    start(4, 4);
    EXPECT_EQ(view()->stage(), Stage::Cutting);
    EXPECT_FALSE(parts().selectText->isVisible());
    EXPECT_EQ(pictureOf(parts().layer[0][0]), "V2_U_F_4_3.png");
    EXPECT_EQ(pictureOf(parts().layer[1][2]), "V2_U_F_4_1.png");
    EXPECT_EQ(pictureOf(parts().bowlPiece[0]), "V2_Use_Fruit_4.png");
    EXPECT_GT(parts().layer[0][0]->scale(), 0.f);
    EXPECT_TRUE(near(parts().knife->position(), kKnifeHome));
    EXPECT_TRUE(near(line(FruitCutting::kRight, 1)->position(), {506, 350}));
    drv.advance(0.15);
    ASSERT_NE(hint(), nullptr);
    EXPECT_TRUE(hint()->isVisible());
    drv.tap(kNextArrow);
    drv.tap(kPlateAt[4]);
    EXPECT_TRUE(shownPlates().empty()) << "the plates and arrows never come";
    EXPECT_EQ(parts().nextArrow->scale(), 0.f);
    EXPECT_EQ(started("tapbutton.mp3") + started("put_tool.mp3"), 0u);
}

TEST_F(FruitCuttingTest, AFruitIndexOutsideOneToSixLeavesTheLinesHidden) {
    start(4, 7);
    for (Side side : {FruitCutting::kRight, FruitCutting::kLeft})
        for (int n : {1, 2}) EXPECT_FALSE(line(side, n)->isVisible()) << side << " " << n;
    for (qe::Vec2 finger : {qe::Vec2{566, 250}, qe::Vec2{335, 270}, qe::Vec2{490, 250}}) {
        knifeTo(finger);
        drv.touchUp(finger);
        drv.advance(0.75);
    }
    EXPECT_EQ(view()->cutCount(), 0);
}

TEST_F(FruitCuttingTest, TheDoneButtonTipsTheBoardIntoTheBowlInLevelsThreeAndFour) {
    for (int level : {3, 4}) {
        SCOPED_TRACE(level);
        start(level, 2);
        if (level == 3) choose(2);
        cutAll();
        audio->clear();
        tapDone();
        EXPECT_EQ(started("tapbutton.mp3"), 1u);
        EXPECT_EQ(view()->touchLock(), 1);
        tapDone();
        EXPECT_EQ(started("tapbutton.mp3"), 1u) << "only once";
        const FruitCutting::Parts& s = parts();

        drv.advance(1.0);
        EXPECT_TRUE(near(s.board->position(), {1152, 300}));
        EXPECT_TRUE(near(s.bowl->position(), {300, 300}));
        EXPECT_TRUE(near(s.knife->position(), {670, -400}));
        drv.advance(1.7);  // 2.7 s
        EXPECT_TRUE(near(s.board->position(), {580, 650}));
        EXPECT_TRUE(near(s.layer[0][0]->position(), {490 + 176 + 24, 710}));
        drv.advance(0.5);  // 3.2 s
        EXPECT_FLOAT_EQ(s.board->rotation(), -25.f);
        ASSERT_EQ(effects("FB_2.plist"), 1u);
        EXPECT_EQ(view()->getChildByName("FB_2.plist")->localZOrder(), 100);
        EXPECT_TRUE(near(view()->getChildByName("FB_2.plist")->position(), {520, 690}));
        EXPECT_EQ(started("CandleBlow.mp3"), 2u) << "the tipped board and the cue";
        drv.advance(0.35);  // 3.55 s: the last slice has dropped off
        EXPECT_FALSE(s.layer[1][2]->isVisible());
        EXPECT_TRUE(s.layer[0][0]->isVisible());
        drv.advance(1.0);  // 4.55 s: and the first
        EXPECT_FALSE(s.layer[0][0]->isVisible());
        EXPECT_FALSE(s.bowlPiece[0]->isVisible());
        EXPECT_EQ(playing("CandleBlow.mp3"), 2u);
        drv.advance(0.7);  // 5.25 s
        EXPECT_EQ(playing("CandleBlow.mp3"), 0u) << "the cue stops every effect after 2 s";
        EXPECT_TRUE(s.bowlPiece[0]->isVisible());
        EXPECT_FALSE(s.bowlPiece[1]->isVisible());
        drv.advance(1.6);  // 6.85 s
        EXPECT_TRUE(s.bowlPiece[8]->isVisible());
        EXPECT_FLOAT_EQ(s.board->rotation(), 0.f);
        EXPECT_EQ(view()->touchLock(), 1);
        EXPECT_EQ(effects("Level_Comp.plist"), 0u);
        drv.advance(0.7);  // 7.55 s
        EXPECT_FALSE(s.board->isVisible());
        EXPECT_EQ(view()->touchLock(), 0);
        EXPECT_EQ(view()->stage(), Stage::Finished);
        ASSERT_EQ(effects("Level_Comp.plist"), 1u);
        EXPECT_TRUE(near(view()->getChildByName("Level_Comp.plist")->position(), {315, 321}));
        EXPECT_EQ(started("particle_sound.mp3"), 1u);
        EXPECT_EQ(started("eyedone.mp3"), 0u) << "no done chime without a cup";

        drv.advance(0.5);
        ASSERT_GT(view()->nextButton()->scale(), 0.f);
        drv.tap(view()->nextButton()->position());
        EXPECT_EQ(view()->exitCode(), 1);
        drv.advance(0.45);
        EXPECT_EQ(running(), "MixerView");
    }
}

TEST_F(FruitCuttingTest, LevelTwoBringsTheSmallBowlAndTheCupAfterNineSeconds) {
    start(2);
    choose(4);
    cutAll();
    // Before the tipping the bowl waits at the left edge, a finger's width inside the screen:
    // it is no tool yet.
    drv.tap({5, 300});
    EXPECT_FALSE(view()->bowlDragging());
    tapDone();
    const FruitCutting::Parts& s = parts();
    drv.advance(8.2);
    EXPECT_TRUE(near(s.bowl->position(), kBowlSmallAt));
    EXPECT_NEAR(s.bowl->scaleX(), 0.7f, 1e-4f);
    EXPECT_TRUE(near(s.cup->position(), {530, 1530}));
    drv.tap(kBowlSmallAt);
    EXPECT_FALSE(view()->bowlDragging()) << "locked until the cup is in";
    drv.advance(0.75);
    EXPECT_EQ(view()->touchLock(), 1);
    drv.advance(0.1);
    EXPECT_TRUE(near(s.cup->position(), kCupWaits));
    EXPECT_EQ(view()->nextButton()->scale(), 0.f);
    EXPECT_EQ(view()->touchLock(), 0);
    EXPECT_EQ(view()->stage(), Stage::Tipped);
    ASSERT_NE(hint(), nullptr);
    EXPECT_TRUE(hint()->isVisible());
    EXPECT_EQ(effects("Level_Comp.plist"), 0u);
}

TEST_F(FruitCuttingTest, TheBowlLetGoBeforeTheCupGoesBackAndPoursOnceItCoversTheCup) {
    start(2);
    tipLevel2();
    const FruitCutting::Parts& s = parts();
    dragBowlTo({300, 300});
    EXPECT_TRUE(view()->bowlDragging());
    EXPECT_EQ(s.bowl->opacity(), 0) << "its shadow stays on the table";
    EXPECT_EQ(s.bowlBack->opacity(), 255);
    EXPECT_EQ(hint(), nullptr);
    drv.touchUp({300, 300});
    drv.advance(0.35);
    drv.tap(kBowlSmallAt);
    EXPECT_FALSE(view()->bowlDragging());
    drv.advance(0.4);
    EXPECT_TRUE(near(s.bowl->position(), kBowlSmallAt));
    EXPECT_EQ(s.bowl->opacity(), 255);
    EXPECT_EQ(view()->touchLock(), 0);

    // The 0.7-scale bowl (294 x 182) covers (530, 400) from x 383 on.
    dragBowlTo({382, 400});
    EXPECT_EQ(view()->stage(), Stage::Tipped);
    drv.touchMove({384, 400});
    EXPECT_EQ(view()->stage(), Stage::Poured);
    EXPECT_FALSE(view()->bowlDragging());
    drv.touchUp({384, 400});
    drv.advance(0.2);
    EXPECT_TRUE(near(s.bowl->position(), {330, 770}));
    drv.advance(0.3);
    EXPECT_FLOAT_EQ(s.bowl->rotation(), 60.f);
    EXPECT_EQ(effects("FS_4.plist"), 1u);
    EXPECT_TRUE(near(view()->getChildByName("FS_4.plist")->position(), {400, 740}));
    EXPECT_FALSE(s.bowlPiece[8]->isVisible()) << "the last piece leaves first";
    EXPECT_TRUE(s.bowlPiece[7]->isVisible());
    drv.advance(1.25);  // 1.75 s
    EXPECT_FALSE(s.bowlPiece[0]->isVisible());
    EXPECT_GT(s.cupFruit->scale(), 0.f);
    drv.advance(0.25);
    EXPECT_FLOAT_EQ(s.cupFruit->scale(), 1.f);
    drv.advance(2.0);  // 4.0 s
    EXPECT_TRUE(near(s.cup->position(), {384, 400}));
    EXPECT_TRUE(near(s.bowl->position(), {-300, 770}));
    EXPECT_EQ(view()->touchLock(), 1);
    drv.advance(0.55);
    EXPECT_TRUE(near(s.lidPanel->position(), kLidPanelHome));
    EXPECT_EQ(view()->touchLock(), 0);
    ASSERT_NE(hint(), nullptr);
    drv.advance(0.7);
    EXPECT_TRUE(near(hint()->position(), kLidTarget)) << "from the panel to the rim";
}

TEST_F(FruitCuttingTest, TheLidPanelDroppedOnTheRimClosesTheCupAndTheNextButtonLeadsToTheFreezer) {
    start(2);
    pourIntoCup();
    const FruitCutting::Parts& s = parts();
    // The cup's parts sit inside it: its fruit in the juice, its lid on the rim where the panel
    // is dropped.
    const qe::Rect fruit = s.cupFruit->boundingBox();  // in the cup's own coordinates
    const qe::Size cup = s.cup->contentSize();
    EXPECT_TRUE(fruit.minX() >= 0 && fruit.maxX() <= cup.width && fruit.minY() >= 0 &&
                fruit.maxY() <= cup.height)
        << fruit.minX() << " " << fruit.minY() << " " << fruit.maxX() << " " << fruit.maxY();
    EXPECT_TRUE(near(centreOf(s.cupLid), {384, 630}));

    drv.touchDown(kLidPanelHome);
    drv.step();
    drv.touchMove(kAway);
    drv.touchUp(kAway);
    EXPECT_FALSE(view()->lidDragging());
    drv.advance(0.75);
    EXPECT_TRUE(near(s.lidPanel->position(), kLidPanelHome));
    EXPECT_EQ(view()->stage(), Stage::Poured);

    audio->clear();
    drv.touchDown(kLidPanelHome);
    drv.step();
    // The 200 x 160 panel holds (384, 631) from y 552 on.
    drv.touchMove({384, 550});
    EXPECT_EQ(view()->stage(), Stage::Poured);
    drv.touchMove({384, 552});
    EXPECT_EQ(view()->stage(), Stage::Finished);
    EXPECT_EQ(view()->effectCase(), FruitCutting::kEffectLid);
    EXPECT_EQ(started("put_tool.mp3"), 1u);
    drv.touchUp({384, 552});
    EXPECT_FALSE(s.cupLid->isVisible());
    drv.advance(0.2);
    EXPECT_FALSE(s.lidPanel->isVisible());
    EXPECT_TRUE(s.cupLid->isVisible());
    drv.advance(0.35);
    EXPECT_EQ(effects("done.plist"), 2u) << "the cuts' and the lid's";
    EXPECT_EQ(started("particle_sound.mp3"), 1u);
    EXPECT_EQ(started("eyedone.mp3"), 0u);
    drv.advance(0.5);
    EXPECT_EQ(started("eyedone.mp3"), 1u);
    qe::Node* praise = view()->getChildByName("Level_Comp.plist");
    ASSERT_NE(praise, nullptr);
    EXPECT_TRUE(near(praise->position(), {384, 400})) << "at the cup";
    EXPECT_EQ(praise->localZOrder(), 10);
    EXPECT_EQ(view()->touchLock(), 0);

    ASSERT_GT(view()->nextButton()->scale(), 0.f);
    drv.tap(view()->nextButton()->position());
    EXPECT_EQ(view()->exitCode(), 1);
    drv.advance(0.45);
    EXPECT_EQ(running(), "FridgeView");
    EXPECT_EQ(View2Fruit, 4);
}

TEST_F(FruitCuttingTest, TheLevelButtonWaitsForTheLockAndTheBackKeyOpensThePopup) {
    start(3);
    drv.tap(kPlateAt[3]);
    drv.tap(scene_->levelButton()->position());
    EXPECT_EQ(drv.director().stackSize(), 1u);
    drv.advance(1.05);
    drv.tap(scene_->levelButton()->position());
    EXPECT_EQ(drv.director().stackSize(), 2u);
    EXPECT_EQ(scene_->exitCode(), 0);
    EXPECT_EQ(host->count("imsHideBannerAds"), 1u);
}

TEST_F(FruitCuttingTest, ThePraiseChimeComesInTwoOfFiveDrawsAndEyedoneAlways) {
    start(2);
    const int calls = 500;
    for (int n = 0; n < calls; ++n) view()->ToolDoneSound(0.f);
    EXPECT_EQ(started("eyedone.mp3"), size_t(calls));
    EXPECT_NEAR(double(startedWithPrefix("decosound_")) / calls, 0.4, 0.07);
}

}  // namespace
