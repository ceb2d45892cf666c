// The level-one preparation scene, played through real touches on the fixed-step clock: cutting,
// boiling and soaking, straining and blending, and the way out to the mould choice.
#include <cmath>
#include <initializer_list>

#include "engine/core/Actions.h"
#include "steps/MakingView1.h"
#include "tests/game/GameTestSupport.h"
#include "toolkit/GeneratorClass.h"

using gametest::GameTest;
using Stage = MakingView1::Stage;
using Tool = MakingView1::Tool;

namespace {

constexpr qe::Vec2 kNextButton{700, 850};
constexpr qe::Vec2 kLevelButton{80, 850};
constexpr qe::Vec2 kKnifeHome{670, 200};
constexpr float kCutX[8] = {526, 493, 460, 424, 385, 340, 287, 217};
constexpr qe::Vec2 kJar{384, 320};
constexpr qe::Vec2 kShelf[4] = {{196, 675}, {399, 661}, {629, 667}, {407, 697}};

#define EXPECT_AT(node, X, Y)                                  \
    do {                                                       \
        EXPECT_NEAR((node)->position().x, (X), 1e-3) << #node; \
        EXPECT_NEAR((node)->position().y, (Y), 1e-3) << #node; \
    } while (0)

class MakingView1Test : public GameTest {
  public:
    void SetUp() override {
        GameTest::SetUp();
        drv.run(MakingView1::createScene());
        view = layer<MakingView1>();
        ASSERT_NE(view, nullptr);
    }

    const MakingView1::Parts& parts() const { return view->parts(); }
    qe::Node* hand() const { return view->getChildByTag(GeneratorClass::kHintTag); }
    int hands() const {
        int n = 0;
        for (const auto& c : view->children()) n += c->tag() == GeneratorClass::kHintTag;
        return n;
    }
    qe::Node* child(const char* name) const { return view->getChildByName(name); }

    // Time from a mark, in whole frames of 1/60 s: runTo(t) stops at the first frame at or
    // after t seconds (a timer or action due at t has run then).
    void mark() { mark_ = drv.director().totalFrames(); }
    void runTo(double seconds) {
        const uint64_t target = mark_ + uint64_t(std::llround(seconds * 60.0));
        while (drv.director().totalFrames() < target) drv.step(1);
    }
    // Drags from `from` towards `to` and marks the frame in which the tool is dropped on its
    // target (the drop is decided during the move); the finger is lifted at `to`.
    void dropOn(qe::Vec2 from, qe::Vec2 to, int steps = 20) {
        drv.touchDown(from);
        bool dropped = false;
        for (int i = 1; i <= steps; ++i) {
            drv.touchMove(from + (to - from) * (float(i) / float(steps)));
            if (!dropped && view->dragging() == Tool::None) {
                dropped = true;
                mark();
            }
            drv.step(1);
        }
        ASSERT_TRUE(dropped);
        drv.touchUp(to);
    }
    // Sprites of the scene showing `file`.
    int showing(const std::string& file) const {
        int n = 0;
        for (const auto& c : view->children()) {
            auto* sprite = dynamic_cast<const qe::Sprite*>(c.get());
            n += sprite && sprite->texture() && sprite->texture()->name == file;
        }
        return n;
    }
    // Down at `points[0]`, through the others (ten frames per leg), and up unless `hold`.
    void path(std::initializer_list<qe::Vec2> points, bool hold = false) {
        auto it = points.begin();
        qe::Vec2 at = *it;
        drv.touchDown(at);
        for (++it; it != points.end(); ++it) {
            for (int i = 1; i <= 10; ++i) {
                drv.touchMove(at + (*it - at) * (float(i) / 10.f));
                drv.step(1);
            }
            at = *it;
        }
        if (!hold) drv.touchUp(at);
    }

    // Down at `from`, moves in `steps` frames to `to`; lifted unless `hold`.
    void drag(qe::Vec2 from, qe::Vec2 to, bool hold = false, int steps = 20) {
        drv.touchDown(from);
        for (int i = 1; i <= steps; ++i) {
            float t = float(i) / float(steps);
            drv.touchMove(from + (to - from) * t);
            drv.step(1);
        }
        if (!hold) drv.touchUp(to);
    }
    // The finger place that puts the knife probe on cut line k.
    static qe::Vec2 cutPoint(int k) { return {kCutX[k - 1] + 60, 370 - 100}; }
    void cut(int k) { drag(parts().knife->position(), cutPoint(k)); }

    // ---- Getting to a stage the way a player does ----
    void waitForKnife() { drv.advance(1.0); }
    void cutCarrot() {
        drv.advance(1.0);
        for (int k = 1; k <= 8; ++k) {
            cut(k);
            drv.advance(1.5);
        }
        drv.advance(0.3);  // the done button has popped in
    }
    void tipIntoBowl() {
        cutCarrot();
        drv.tap(kNextButton);
        drv.advance(7.3);
    }
    void startBoiling() {
        tipIntoBowl();
        drv.tap(kNextButton);
        drv.advance(1.5);
    }
    void fillKettle() {
        startBoiling();
        drag(parts().jug->position(), parts().kettle->position());
        drv.advance(4.0);
    }
    void boilKettle() {
        fillKettle();
        drag(parts().kettle->position(), {290, 410});
        drv.advance(2.4);
    }
    void takeKettleOff() {
        boilKettle();
        drv.tap(kNextButton);
        drv.advance(1.6);
    }
    void soakCarrot() {
        takeKettleOff();
        drag(parts().kettle->position(), parts().bowl->position());
        drv.advance(4.2 + 4.5);
    }
    void stirBowl() {
        soakCarrot();
        drag(parts().spoon->position(), parts().bowl->position());
        drv.advance(8.3);
    }
    void startBlending() {
        stirBowl();
        drv.tap(kNextButton);
        drv.advance(7.5 + 1.0);
    }
    void useItems(int upTo) {
        startBlending();
        for (int n = 1; n <= upTo; ++n) {
            if (n == 4) drv.advance(4.8);  // the mixer comes in after the squeeze
            drag(parts().shelfItem[n - 1]->position(), kJar);
            if (n == 3) {
                drv.advance(0.3);
                drv.tap({384, 590});
            } else {
                drv.advance(3.6);
            }
        }
    }

    MakingView1* view = nullptr;
    uint64_t mark_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Stage 1: cutting

// Stage one shows the board, the carrot and its cut lines; no tool is on screen before it slides
// in (the knife comes down from above), and nothing of the later stages is in sight.
TEST_F(MakingView1Test, BuildsStageOneWithEverythingElseOutOfSight) {
    EXPECT_EQ(view->stage(), Stage::Cutting);
    EXPECT_EQ(view->subStep(), 1);
    EXPECT_FALSE(view->toolLock());
    EXPECT_EQ(view->touchLock(), 0);
    const qe::Rect screen(0, 0, 768, 1024);
    auto inSight = [&](const qe::Sprite* s) {
        return s->isVisible() && s->boundingBox().intersectsRect(screen);
    };
    EXPECT_TRUE(inSight(parts().board));
    for (qe::Sprite* s : parts().slice) EXPECT_TRUE(inSight(s));
    for (qe::Sprite* line : parts().cutLine) {
        EXPECT_TRUE(inSight(line));
        EXPECT_TRUE(parts().board->boundingBox().containsPoint(line->position()))
            << "each cut line lies on the board";
    }
    EXPECT_FALSE(inSight(parts().knife)) << "the knife slides in";
    EXPECT_GT(parts().knife->boundingBox().minY(), 1024.f) << "from above";
    for (qe::Sprite* s :
         {parts().jug, parts().kettle, parts().stove, parts().spoon, parts().strainer, parts().jar,
          parts().shelfItem[0], parts().shelfItem[1], parts().shelfItem[2], parts().shelfItem[3],
          parts().handItem[0], parts().handItem[1], parts().handItem[2], parts().handItem[3]})
        EXPECT_FALSE(inSight(s)) << s->texture()->name;
    EXPECT_EQ(parts().bowlWater->opacity(), 0);
    for (qe::Sprite* piece : parts().bowlPiece) EXPECT_FALSE(piece->isVisible());
    EXPECT_EQ(parts().strainedCarrot->scale(), 0.f);
    EXPECT_EQ(view->doneButton()->scale(), 0.f);
    EXPECT_EQ(view->nextButton()->scale(), 0.f);
}

TEST_F(MakingView1Test, KnifeSlidesHomeWithTheCueAndTheHintToTheFirstLine) {
    mark();
    runTo(0.5 - 1.0 / 60);
    EXPECT_EQ(started("closecamera.mp3"), 0u);
    EXPECT_AT(parts().knife, 670, 1200);
    runTo(0.5);
    EXPECT_EQ(started("closecamera.mp3"), 1u);
    ASSERT_NE(hand(), nullptr);
    EXPECT_FALSE(hand()->isVisible());
    runTo(1.0);
    EXPECT_AT(parts().knife, 670, 200);
    EXPECT_TRUE(hand()->isVisible());
    EXPECT_AT(hand(), 670, 200);
    runTo(1.7);
    EXPECT_AT(hand(), 526, 370);
}

TEST_F(MakingView1Test, EightCutsInOrderSpreadTheSlicesAndShowTheDoneButton) {
    drv.advance(1.0);
    for (int k = 1; k <= 8; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(view->subStep(), k);
        cut(k);
        EXPECT_EQ(view->subStep(), k + 1);
        EXPECT_EQ(started("Cuttur.mp3"), size_t(k));
        EXPECT_EQ(parts().slice[k - 1]->localZOrder(), 2);
        EXPECT_EQ(parts().knife->localZOrder(), 3);
        drv.advance(0.2);
        EXPECT_FALSE(parts().cutLine[k - 1]->isVisible());
        drv.advance(1.3);
        if (k < 8) EXPECT_AT(parts().knife, 670, 200);
    }
    EXPECT_EQ(started("panal_tap.mp3"), 8u);
    // The end piece left for good; each later cut pushed every slice cut so far 12 further.
    EXPECT_FALSE(parts().slice[0]->isVisible());
    for (int i = 2; i <= 8; ++i) EXPECT_AT(parts().slice[i - 1], 384 + 12 * (9 - i), 370);
    EXPECT_AT(parts().slice[8], 384, 370);
    // 1.5 s after the last cut: the praise, the knife leaving right, the done button popping in.
    EXPECT_EQ(startedWithPrefix("vac_snd_"), 1u);
    EXPECT_NE(child("Level_Comp.plist"), nullptr);
    EXPECT_EQ(child("Level_Comp.plist")->localZOrder(), 20);
    EXPECT_AT(child("Level_Comp.plist"), 419, 368);
    EXPECT_EQ(view->doneButton()->scale(), 0.f);
    drv.advance(0.4);
    EXPECT_AT(parts().knife, 1170, 200);
    EXPECT_GT(view->doneButton()->scale(), 0.f);
    EXPECT_EQ(view->nextButton()->scale(), 0.f);
}

TEST_F(MakingView1Test, CutIsDecidedDuringTheMoveAndTheReleaseThatFollowsDoesNothing) {
    drv.advance(1.0);
    drag(kKnifeHome, cutPoint(1), /*hold=*/true);
    EXPECT_EQ(view->subStep(), 2);
    EXPECT_EQ(view->dragging(), Tool::None);
    // The finger goes on moving: the knife no longer follows it.
    drv.touchMove({100, 100});
    drv.step(1);
    EXPECT_GT(parts().knife->position().x, 500.f);
    drv.touchUp({100, 100});
    // The release schedules no return: the tool lock lasts the cut's 1.5 s, not 0.7 s.
    drv.advance(1.0);
    EXPECT_TRUE(view->toolLock());
    EXPECT_EQ(view->subStep(), 2);
    drv.advance(0.5);
    EXPECT_FALSE(view->toolLock());
    EXPECT_AT(parts().knife, 670, 200);
}

TEST_F(MakingView1Test, TheProbeAboveTheFingerIsWhatCutsNotTheKnifeItself) {
    drv.advance(1.0);
    // The knife's own box covers the line here, the probe (60 left, 100 up) does not: come in
    // from above, where the probe passes over the line's top.
    path({kKnifeHome, {670, 420}, {kCutX[0], 420}, {kCutX[0], 370}}, /*hold=*/true);
    EXPECT_TRUE(parts().knife->boundingBox().containsPoint({kCutX[0], 370}));
    EXPECT_EQ(view->subStep(), 1);
    EXPECT_AT(parts().probe, kCutX[0] - 60, 470);
    // Over another line than the due one: nothing either.
    drv.touchMove(cutPoint(3));
    drv.step(1);
    EXPECT_EQ(view->subStep(), 1);
    EXPECT_TRUE(parts().cutLine[2]->isVisible());
    drv.touchMove(cutPoint(1));
    drv.step(1);
    EXPECT_EQ(view->subStep(), 2);
    drv.touchUp(cutPoint(1));
}

TEST_F(MakingView1Test, TouchesDuringTheLockAfterACutReachThePanelButNoTool) {
    drv.advance(1.0);
    cut(1);
    drv.advance(0.8);  // the knife is on its way home
    drv.tap(parts().knife->position());
    EXPECT_EQ(started("panal_tap.mp3"), 1u);
    EXPECT_EQ(view->dragging(), Tool::None);
    drv.tap(kLevelButton);
    EXPECT_EQ(drv.director().stackSize(), 2u);
    EXPECT_EQ(host->count("imsHideBannerAds"), 1u);
}

bool playing(const qe::RecordingBackend* audio, const std::string& file) {
    for (const std::string& f : audio->playingFiles())
        if (f == file) return true;
    return false;
}

TEST_F(MakingView1Test, DoneButtonTipsTheSlicesIntoTheBowlThenTheNextButtonComes) {
    cutCarrot();
    drv.tap(kNextButton);
    mark();
    EXPECT_EQ(view->touchLock(), 1);
    EXPECT_EQ(started("tapbutton.mp3"), 1u);
    // A second tap while the button shrinks: ignored.
    runTo(0.1);
    drv.tap(kNextButton);
    EXPECT_EQ(started("tapbutton.mp3"), 1u);
    // Touches in the 7 s that follow are ignored, the level button too.
    runTo(2.0);
    drv.tap(kLevelButton);
    EXPECT_EQ(drv.director().stackSize(), 1u);

    EXPECT_AT(parts().knife, 670, -400);
    EXPECT_AT(parts().bowl, 300, 300);
    runTo(3.2 - 1.0 / 60);
    EXPECT_EQ(child("CarrotPar.plist"), nullptr);
    runTo(3.2);
    ASSERT_NE(child("CarrotPar.plist"), nullptr);
    EXPECT_AT(child("CarrotPar.plist"), 530, 660);
    EXPECT_EQ(child("CarrotPar.plist")->localZOrder(), 100);
    EXPECT_TRUE(playing(audio, "CandleBlow.mp3"));
    runTo(5.2);  // the loop is stopped 2 s later
    EXPECT_FALSE(playing(audio, "CandleBlow.mp3"));

    // The pieces drop into the bowl one after another: piece j at 5 + 0.1 j s.
    EXPECT_TRUE(parts().bowlPiece[1]->isVisible());
    EXPECT_FALSE(parts().bowlPiece[2]->isVisible());
    runTo(5.3);
    EXPECT_TRUE(parts().bowlPiece[2]->isVisible());
    runTo(6.6);
    for (qe::Sprite* piece : parts().bowlPiece) EXPECT_TRUE(piece->isVisible());
    // The slices have dropped off the board; the board leaves at 7 s.
    for (int i = 2; i <= 9; ++i) EXPECT_FALSE(parts().slice[i - 1]->isVisible());
    EXPECT_GT(parts().board->rotation(), -1.f);

    runTo(7.0 - 1.0 / 60);
    EXPECT_EQ(view->touchLock(), 1);
    runTo(7.0);
    EXPECT_EQ(view->touchLock(), 0);
    EXPECT_FALSE(parts().board->isVisible());
    const size_t vocals = startedWithPrefix("vac_snd_");
    runTo(7.2);  // the done effect at the bowl
    EXPECT_EQ(startedWithPrefix("vac_snd_"), vocals + 1);
    EXPECT_EQ(started("particle_sound.mp3"), 2u);
    bool atBowl = false;
    for (const auto& c : view->children())
        atBowl |= c->name() == "Level_Comp.plist" && c->localZOrder() == 10 &&
                  c->position() == parts().bowl->position();
    EXPECT_TRUE(atBowl);
    runTo(7.25);
    EXPECT_GT(view->nextButton()->scale(), 0.f);
    EXPECT_EQ(view->stage(), Stage::Cutting);
}

// ---------------------------------------------------------------------------------------------
// Stage 2: boiling and soaking

TEST_F(MakingView1Test, NextButtonStartsBoilingAndTheJugFillsTheKettle) {
    tipIntoBowl();
    drv.tap(kNextButton);
    mark();
    EXPECT_EQ(view->stage(), Stage::Boiling);
    EXPECT_EQ(view->subStep(), 1);
    runTo(0.1);
    drv.tap(kNextButton);  // shrinking: a second tap does not start another stage
    EXPECT_EQ(view->stage(), Stage::Boiling);
    EXPECT_EQ(started("tapbutton.mp3"), 2u);
    runTo(0.7);
    EXPECT_AT(parts().bowl, 300 - 768, 300);
    runTo(1.1);
    EXPECT_AT(parts().jug, 190, 410);
    // The touch lock holds until 1.5 s: the jug cannot be taken yet.
    drv.tap(parts().jug->position());
    EXPECT_EQ(view->dragging(), Tool::None);
    runTo(1.4);
    EXPECT_AT(parts().kettle, 600, 410);
    runTo(1.5);
    // Only the jug reacts in this sub-step.
    drv.tap(parts().kettle->position());
    EXPECT_FALSE(view->toolLock());

    drv.touchDown(parts().jug->position());
    EXPECT_EQ(view->dragging(), Tool::Jug);
    EXPECT_EQ(parts().jug->opacity(), 0);  // its shadow; the layers stay
    EXPECT_EQ(hands(), 0);
    drv.advance(0.2);
    EXPECT_FLOAT_EQ(parts().kettleLid->rotation(), 90.f);
    drv.touchMove({470, 410});  // the jug's box now holds the kettle's anchor
    drv.touchUp({470, 410});
    mark();
    EXPECT_EQ(view->subStep(), MakingView1::KettleOnStove);
    EXPECT_EQ(view->dragging(), Tool::None);
    runTo(0.5);
    EXPECT_AT(parts().jug, 430, 730);
    EXPECT_FLOAT_EQ(parts().jug->rotation(), 70.f);
    ASSERT_NE(parts().jugStream, nullptr);
    EXPECT_EQ(parts().jugStream->parent(), parts().jug);
    EXPECT_FLOAT_EQ(parts().jugStream->rotation(), -70.f);
    EXPECT_TRUE(playing(audio, "mix_water.mp3"));
    runTo(2.5);
    EXPECT_FALSE(playing(audio, "mix_water.mp3"));
    EXPECT_EQ(parts().kettleWater->texture()->name, "v1_ketli_water3.png");
    runTo(2.7);
    EXPECT_FALSE(parts().jugWater->isVisible());
    runTo(3.3);
    EXPECT_FLOAT_EQ(parts().kettleLid->rotation(), 0.f);
    runTo(3.8);
    EXPECT_AT(parts().stove, 100, 250);
    EXPECT_TRUE(view->toolLock());
    runTo(4.0);
    EXPECT_FALSE(view->toolLock());
    EXPECT_AT(parts().jug, -300, 730);
    EXPECT_TRUE(hand()->isVisible());
}

TEST_F(MakingView1Test, KettleBoilsOnTheStoveUntilTheDoneButtonTakesItOff) {
    fillKettle();
    drv.tap(parts().spoon->position());  // another sub-step's tool: nothing
    EXPECT_FALSE(view->toolLock());
    dropOn(parts().kettle->position(), {290, 410});
    EXPECT_EQ(view->subStep(), MakingView1::KettleOffStove);
    EXPECT_EQ(started("put_tool.mp3"), 1u);
    runTo(0.2);
    EXPECT_AT(parts().kettle, 290, 410);
    runTo(2.0);
    qe::Node* steam = view->getChildByTag(100);
    ASSERT_NE(steam, nullptr);
    EXPECT_EQ(steam->name(), "SmokePartical.plist");
    EXPECT_AT(steam, 190, 520);
    runTo(2.3);
    EXPECT_GT(view->doneButton()->scale(), 0.f);
    EXPECT_EQ(view->nextButton()->scale(), 0.f);
    const size_t particleSounds = started("particle_sound.mp3");
    runTo(2.5);
    EXPECT_EQ(started("particle_sound.mp3"), particleSounds + 1);
    bool atKettle = false;
    for (const auto& c : view->children())
        atKettle |= c->name() == "Level_Comp.plist" && c->position() == qe::Vec2(290, 410);
    EXPECT_TRUE(atKettle);

    // On the stove the kettle stays put: only the done button takes it off.
    const size_t pickUps = started("panal_tap.mp3");
    drag(parts().kettle->position(), {300, 300});
    EXPECT_EQ(started("panal_tap.mp3"), pickUps);
    EXPECT_AT(parts().kettle, 290, 410);

    drv.tap(kNextButton);
    mark();
    EXPECT_EQ(view->getChildByTag(100), nullptr);
    EXPECT_EQ(view->subStep(), MakingView1::PourKettle);
    EXPECT_TRUE(view->toolLock());
    const size_t taps = started("tapbutton.mp3");
    runTo(0.1);
    drv.tap(kNextButton);
    EXPECT_EQ(started("tapbutton.mp3"), taps);
    runTo(0.8);
    EXPECT_AT(parts().kettle, 630, 450);
    EXPECT_FLOAT_EQ(parts().kettle->scaleX(), 0.7f);
    EXPECT_FLOAT_EQ(parts().kettle->scaleY(), 0.7f);
    runTo(1.0);
    EXPECT_AT(parts().stove, -350, 250);
    EXPECT_EQ(started("closecamera.mp3"), 4u);  // cues: knife, bowl, jug and this one
    runTo(1.6);
    EXPECT_AT(parts().bowl, 300, 300);
    EXPECT_FALSE(view->toolLock());
}

TEST_F(MakingView1Test, HotWaterSoaksTheCarrotAndTheClockKeepsTheToolsLocked) {
    takeKettleOff();
    dropOn(parts().kettle->position(), {300, 300});
    EXPECT_EQ(view->subStep(), MakingView1::Stir);
    runTo(0.5);
    EXPECT_FLOAT_EQ(parts().kettle->rotation(), -70.f);
    EXPECT_NE(child("WaterPartical.plist"), nullptr);
    runTo(1.05);
    EXPECT_EQ(parts().bowlWater->opacity(), 255);
    runTo(3.5);
    EXPECT_AT(parts().kettle, 1050, 550);  // poured and gone to the right
    runTo(3.6);
    EXPECT_AT(parts().bowl, 384, 300);
    EXPECT_EQ(parts().bowlWater->texture()->name, "V1_CBW5.png");

    runTo(4.2);
    ASSERT_NE(parts().clock, nullptr);
    EXPECT_EQ(parts().clockOverlay->localZOrder(), 100);
    EXPECT_EQ(parts().clock->localZOrder(), 101);
    EXPECT_FLOAT_EQ(parts().clock->scale(), SCALE_RATIO);
    EXPECT_EQ(parts().clockHand->parent(), parts().clock);
    EXPECT_AT(parts().clock, 384, 1200);
    runTo(4.8);
    EXPECT_AT(parts().clock, 384, 670);
    runTo(4.9);
    EXPECT_TRUE(playing(audio, "Clock_Sound.mp3"));
    runTo(8.4 - 1.0 / 60);
    EXPECT_TRUE(parts().clockOverlay->isVisible());
    runTo(8.4);
    EXPECT_FALSE(parts().clockOverlay->isVisible());
    // The spoon comes in, but the tool lock holds for the whole clock (4.2 s + 4.5 s).
    runTo(8.6);
    drv.tap(parts().spoon->position());
    EXPECT_EQ(view->dragging(), Tool::None);
    EXPECT_TRUE(view->toolLock());
    runTo(8.7);
    EXPECT_FALSE(view->toolLock());
    EXPECT_AT(parts().spoon, 600, 630);
    EXPECT_AT(parts().clock, 384, 1200);
}

TEST_F(MakingView1Test, StirringDissolvesTheCarrotAndShowsTheNextButton) {
    soakCarrot();
    dropOn(parts().spoon->position(), {384, 300});
    runTo(0.2);
    EXPECT_TRUE(playing(audio, "MIx_sound.mp3"));
    runTo(0.35);
    EXPECT_EQ(parts().spoon->texture()->name, "C_Spoon_1.png");
    runTo(1.2);  // one round of the stir
    EXPECT_AT(parts().spoon, 500, 500);
    runTo(6.0);
    for (qe::Sprite* piece : parts().bowlPiece) EXPECT_EQ(piece->opacity(), 0);
    runTo(7.3);
    EXPECT_EQ(parts().spoon->texture()->name, "C_Spoon.png");
    runTo(8.2);
    EXPECT_AT(parts().spoon, 1000, 600);
    EXPECT_FALSE(view->toolLock());
    EXPECT_EQ(view->effectCase(), 1);
    bool atBowl = false;
    for (const auto& c : view->children())
        atBowl |= c->name() == "Level_Comp.plist" && c->position() == qe::Vec2(384, 300);
    EXPECT_TRUE(atBowl);
    runTo(8.45);
    EXPECT_GT(view->nextButton()->scale(), 0.f);
    EXPECT_EQ(view->stage(), Stage::Boiling);
}

// ---------------------------------------------------------------------------------------------
// Stage 3: straining and blending

TEST_F(MakingView1Test, BowlPoursThroughTheStrainerThenTheShelfFills) {
    stirBowl();
    drv.tap(kNextButton);
    mark();
    EXPECT_EQ(view->stage(), Stage::Blending);
    EXPECT_EQ(parts().bowl->localZOrder(), 2);
    EXPECT_EQ(parts().bowl->opacity(), 0);
    EXPECT_EQ(parts().bowlFront->opacity(), 255);
    for (qe::Sprite* piece : parts().bowlPiece) EXPECT_FALSE(piece->isVisible());
    runTo(0.7);
    EXPECT_AT(parts().jar, 384, 320);
    runTo(1.5);
    EXPECT_AT(parts().strainer, 370, 465);
    runTo(3.0);
    EXPECT_AT(parts().bowl, 240, 690);
    EXPECT_FLOAT_EQ(parts().bowl->rotation(), 60.f);
    EXPECT_NE(child("BowlPArtical.plist"), nullptr);
    runTo(5.0);
    EXPECT_FLOAT_EQ(parts().strainedCarrot->scale(), 1.f);
    EXPECT_EQ(parts().bowlWater->opacity(), 0);
    runTo(6.0);
    EXPECT_FLOAT_EQ(parts().jarLayer[mv1::JarCarrot]->scale(), 1.f);
    // Touches are ignored until 7.5 s.
    EXPECT_EQ(view->touchLock(), 1);
    runTo(7.5);
    EXPECT_EQ(view->touchLock(), 0);
    EXPECT_AT(parts().strainer, 1138, 465);
    EXPECT_EQ(view->subStep(), 1);
    runTo(8.4);
    for (int n = 0; n < 3; ++n) EXPECT_AT(parts().shelfItem[n], kShelf[n].x, kShelf[n].y);
    EXPECT_AT(parts().shelfItem[3], kShelf[3].x, 1200);  // the mixer waits for the lemon
    EXPECT_TRUE(hand()->isVisible());
}

TEST_F(MakingView1Test, IngredientsGoInTheirOrderAndOnlyTheDueOneCanBeTaken) {
    startBlending();
    // The sugar before the first ingredient: nothing.
    drag(kShelf[1], kJar);
    EXPECT_FALSE(view->toolLock());
    EXPECT_EQ(view->subStep(), 1);

    drv.touchDown(kShelf[0]);
    EXPECT_EQ(view->dragging(), Tool::Item1);
    EXPECT_FALSE(parts().shelfItem[0]->isVisible());
    EXPECT_AT(parts().handItem[0], kShelf[0].x, kShelf[0].y);
    drv.touchMove(kJar);
    drv.touchUp(kJar);
    mark();
    EXPECT_EQ(view->subStep(), 2);
    runTo(0.5);
    EXPECT_AT(parts().handItem[0], 243, 581);
    EXPECT_FLOAT_EQ(parts().handItem[0]->rotation(), 70.f);
    EXPECT_NE(child("LCarrotPartical.plist"), nullptr);
    runTo(2.5);
    EXPECT_FLOAT_EQ(parts().jarLayer[mv1::JarFirst]->scale(), 1.f);
    runTo(3.5);
    EXPECT_AT(parts().handItem[0], -300, 581);
    EXPECT_FALSE(view->toolLock());
    bool praised = false;
    for (const auto& c : view->children())
        praised |= c->name() == "Level_Comp.plist" && c->position() == qe::Vec2(389, 334);
    EXPECT_TRUE(praised);

    dropOn(kShelf[1], kJar);
    EXPECT_EQ(view->subStep(), 3);
    runTo(0.5);
    EXPECT_FLOAT_EQ(parts().handItem[1]->rotation(), -70.f);
    EXPECT_NE(child("SugarPartical.plist"), nullptr);
    EXPECT_TRUE(playing(audio, "mix_suger.mp3"));
    runTo(2.5);
    EXPECT_FLOAT_EQ(parts().spoonSugar->scale(), 0.f);
    EXPECT_FLOAT_EQ(parts().jarLayer[mv1::JarSugar]->scale(), 1.f);
    runTo(3.5);
    EXPECT_AT(parts().handItem[1], 1050, 540);
}

TEST_F(MakingView1Test, LemonOverTheJarIsSqueezedOnceByATap) {
    useItems(2);
    dropOn(kShelf[2], kJar);
    EXPECT_TRUE(view->lemonReady());
    EXPECT_EQ(view->subStep(), 3);
    runTo(0.2);
    qe::Sprite* lemon = parts().handItem[2];
    EXPECT_AT(lemon, 384, 590);
    runTo(0.5);
    EXPECT_TRUE(hand()->isVisible());  // the tapping hint
    // The tool lock is still on from placing the lemon, and the tap works all the same.
    EXPECT_TRUE(view->toolLock());
    const size_t taps = started("panal_tap.mp3");
    drv.tap({384, 590});
    mark();
    EXPECT_EQ(started("panal_tap.mp3"), taps + 1);
    EXPECT_FALSE(view->lemonReady());
    EXPECT_EQ(hands(), 1);  // the tapping hint went, the mixer's hint waits
    EXPECT_NE(child("LemonPartical.plist"), nullptr);
    drv.step(1);
    EXPECT_EQ(lemon->texture()->name, "V1_U_O_3.png");
    runTo(0.5);
    EXPECT_EQ(lemon->texture()->name, "V1_P_O_3.png");
    EXPECT_EQ(showing("v1_lemon_drop3.png"), 1);
    // A second tap does not squeeze again.
    drv.tap({384, 590});
    EXPECT_EQ(started("panal_tap.mp3"), taps + 1);
    runTo(1.05);
    EXPECT_EQ(lemon->texture()->name, "V1_U_O_3.png");  // the second squeeze
    EXPECT_EQ(view->subStep(), 4);
    runTo(4.2);
    EXPECT_FALSE(view->toolLock());
    runTo(4.7);
    EXPECT_AT(parts().shelfItem[3], kShelf[3].x, kShelf[3].y);
    EXPECT_GT(lemon->position().y, 1024.f);
}

TEST_F(MakingView1Test, MixerBlendsAndTheNextButtonLeavesForTheMouldChoice) {
    useItems(3);
    drv.advance(4.8);
    dropOn(kShelf[3], kJar);
    EXPECT_EQ(view->subStep(), 5);
    runTo(0.2);
    EXPECT_AT(parts().handItem[3], 440, 500);
    EXPECT_TRUE(playing(audio, "mixrunning.mp3"));
    runTo(1.5);
    EXPECT_EQ(parts().jarLayer[mv1::JarSugar]->opacity(), 0);
    EXPECT_EQ(parts().mixerHead->texture()->name.rfind("V1_Mixer_Ani_", 0), 0u);
    runTo(6.3);
    EXPECT_EQ(parts().mixerHead->texture()->name, "V1_U_O_41.png");
    EXPECT_FALSE(playing(audio, "mixrunning.mp3"));  // stopped after 6 s
    runTo(8.2);
    bool atJar = false;
    for (const auto& c : view->children())
        atJar |= c->name() == "Level_Comp.plist" && c->position() == qe::Vec2(384, 320);
    EXPECT_TRUE(atJar);
    runTo(8.3);
    ASSERT_GT(view->nextButton()->scale(), 0.f);
    EXPECT_EQ(view->exitCode(), 0);

    drv.tap(kNextButton);
    mark();
    EXPECT_EQ(view->exitCode(), 3);
    EXPECT_EQ(view->touchLock(), 1);
    const size_t taps = started("tapbutton.mp3");
    runTo(0.1);
    drv.tap(kNextButton);
    EXPECT_EQ(started("tapbutton.mp3"), taps);
    const int stops = audio->stopAllCount();
    runTo(0.4 - 1.0 / 60);
    EXPECT_EQ(running(), "MakingView1");
    runTo(0.4);
    EXPECT_EQ(audio->stopAllCount(), stops + 1);
    EXPECT_TRUE(drv.director().isFading());
    settle();
    EXPECT_EQ(running(), "SelectionView");
    EXPECT_EQ(RScene, 0);  // directly, not through the loading screen
}

TEST_F(MakingView1Test, IngredientLetGoOffTheJarGoesBackToItsShelfAndVanishes) {
    startBlending();
    drag(kShelf[0], {600, 900});
    mark();
    EXPECT_FALSE(parts().shelfItem[0]->isVisible());
    runTo(0.7 - 1.0 / 60);
    EXPECT_FALSE(parts().shelfItem[0]->isVisible());
    runTo(0.7);
    EXPECT_TRUE(parts().shelfItem[0]->isVisible());
    EXPECT_FALSE(parts().handItem[0]->isVisible()) << "the shelf item shows instead";
    EXPECT_FALSE(view->toolLock());
    EXPECT_AT(hand(), kShelf[0].x, kShelf[0].y);
    // The same ingredient is due again.
    drag(kShelf[0], kJar);
    EXPECT_EQ(view->subStep(), 2);
}

TEST_F(MakingView1Test, LevelButtonAndBackKeyOpenTheExitPopupWithoutAnExitCode) {
    drv.advance(1.0);
    drv.tap(kLevelButton);
    EXPECT_EQ(running(), "Ad_Popup");
    EXPECT_EQ(host->count("imsHideBannerAds"), 1u);
    EXPECT_TRUE(audio->effectsPaused());
    EXPECT_EQ(view->exitCode(), 0);
    drv.director().popScene();
    drv.pressBack();
    EXPECT_EQ(running(), "Ad_Popup");
    EXPECT_EQ(started("Tap Button.mp3"), 1u);
    EXPECT_EQ(view->exitCode(), 0);
}

TEST_F(MakingView1Test, WithSoundOffTheCuesAndPraiseAreSilentButTheParticlesShow) {
    MUSIC = 0;
    cutCarrot();
    EXPECT_TRUE(audio->startedFiles().empty());
    EXPECT_NE(child("Level_Comp.plist"), nullptr);
    drv.tap(kNextButton);
    drv.advance(3.3);
    EXPECT_NE(child("CarrotPar.plist"), nullptr);
    EXPECT_TRUE(audio->startedFiles().empty());
}

TEST_F(MakingView1Test, RandomTouchesNeverBreakTheStageMachine) {
    // A child poking anywhere, dragging tools to random places and to their targets; the
    // level button is left alone (its popup is tested elsewhere).
    const qe::Vec2 targets[] = {cutPoint(1), {600, 410}, {290, 410}, {300, 300},
                                {384, 300},  kJar,       {384, 590}, kNextButton};
    auto randomPoint = [] {
        return qe::Vec2(float(qe::randomInt(0, 767)), float(qe::randomInt(0, 1023)));
    };
    int lastStage = int(view->stage());
    for (int round = 0; round < 1500 && running() == "MakingView1"; ++round) {
        qe::Sprite* tools[] = {parts().knife,        parts().jug,          parts().kettle,
                               parts().spoon,        parts().shelfItem[0], parts().shelfItem[1],
                               parts().shelfItem[2], parts().shelfItem[3], parts().handItem[2]};
        qe::Vec2 from =
            qe::randomInt(0, 2) == 0 ? randomPoint() : tools[qe::randomInt(0, 8)]->position();
        qe::Vec2 to = qe::randomInt(0, 1) ? randomPoint() : targets[qe::randomInt(0, 7)];
        if (qe::Rect(20, 790, 120, 120).containsPoint(from)) continue;
        if (qe::randomInt(0, 3) == 0)
            drv.tap(from);
        else
            drag(from, to, false, qe::randomInt(1, 12));
        drv.advance(qe::randomInt(0, 30) / 10.0);
        ASSERT_EQ(drv.director().stackSize(), 1u);
        if (running() != "MakingView1") break;
        ASSERT_GE(int(view->stage()), lastStage);
        lastStage = int(view->stage());
        ASSERT_GE(view->subStep(), 1);
        ASSERT_LE(view->subStep(), 9);
    }
    EXPECT_GE(lastStage, int(Stage::Boiling)) << "random play gets past the cutting";
}

// ---------------------------------------------------------------------------------------------
// The release rule, for every tool of the scene

struct ReleaseCase {
    const char* name;
    void (MakingView1Test::*reach)();  // to the moment the tool can be picked up
    qe::Sprite* MakingView1::Parts::*tool;
    qe::Vec2 rest;
    // Where the hint drag starts (when `hintFromLetGo`, at the rest x and the let-go height, or
    // at the let-go point itself for the kettle) and where it ends.
    qe::Vec2 hintFrom;
    qe::Vec2 hintTo;
    int dueSubStep;
    int doneSubStep;  // once the step is done (stirring keeps the sub-step)
};

void PrintTo(const ReleaseCase& c, std::ostream* os) {
    *os << c.name;
}

class MakingView1Release : public MakingView1Test,
                           public ::testing::WithParamInterface<ReleaseCase> {};

constexpr qe::Vec2 kLetGo{700, 950};  // away from every target and cut line

TEST_P(MakingView1Release, ToolLetGoEarlyGlidesBackAndTheSameStepIsDueAgain) {
    const ReleaseCase& c = GetParam();
    (this->*c.reach)();
    qe::Sprite* tool = parts().*c.tool;
    ASSERT_FALSE(view->toolLock());
    EXPECT_AT(tool, c.rest.x, c.rest.y);
    const size_t taps = started("panal_tap.mp3");
    drag(tool->position(), kLetGo);
    EXPECT_EQ(started("panal_tap.mp3"), taps + 1);
    EXPECT_EQ(view->dragging(), Tool::None);
    EXPECT_TRUE(view->toolLock());
    EXPECT_EQ(hands(), 1);
    mark();
    runTo(0.7 - 1.0 / 60);
    EXPECT_GT(tool->position().distance(c.rest), 1.f);
    EXPECT_TRUE(view->toolLock());
    EXPECT_FALSE(hand()->isVisible());
    runTo(0.7);
    EXPECT_AT(tool, c.rest.x, c.rest.y);
    EXPECT_FALSE(view->toolLock());
    EXPECT_TRUE(hand()->isVisible());
    EXPECT_AT(hand(), c.hintFrom.x, c.hintFrom.y);
    runTo(1.4);
    EXPECT_AT(hand(), c.hintTo.x, c.hintTo.y);
    EXPECT_EQ(view->subStep(), c.dueSubStep);
    // The same step, done properly now.
    drag(tool->position(), c.hintTo);
    EXPECT_EQ(view->subStep(), c.doneSubStep);
    EXPECT_TRUE(view->toolLock());
}

INSTANTIATE_TEST_SUITE_P(EveryTool, MakingView1Release,
                         ::testing::Values(ReleaseCase{"Knife",
                                                       &MakingView1Test::waitForKnife,
                                                       &MakingView1::Parts::knife,
                                                       kKnifeHome,
                                                       kKnifeHome,
                                                       {kCutX[0], 370},
                                                       1,
                                                       2},
                                           ReleaseCase{"Jug",
                                                       &MakingView1Test::startBoiling,
                                                       &MakingView1::Parts::jug,
                                                       {190, 410},
                                                       {190, kLetGo.y},
                                                       {600, 410},
                                                       1,
                                                       2},
                                           ReleaseCase{"KettleToStove",
                                                       &MakingView1Test::fillKettle,
                                                       &MakingView1::Parts::kettle,
                                                       {600, 410},
                                                       kLetGo,
                                                       {290, 410},
                                                       2,
                                                       3},
                                           ReleaseCase{"KettleToBowl",
                                                       &MakingView1Test::takeKettleOff,
                                                       &MakingView1::Parts::kettle,
                                                       {630, 450},
                                                       {630, 450},
                                                       {300, 300},
                                                       4,
                                                       5},
                                           ReleaseCase{"Spoon",
                                                       &MakingView1Test::soakCarrot,
                                                       &MakingView1::Parts::spoon,
                                                       {600, 630},
                                                       {600, 630},
                                                       {384, 300},
                                                       5,
                                                       5}),
                         [](const ::testing::TestParamInfo<ReleaseCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

// The knife slides in from 0.5 s to 1.0 s; caught on its way it stops under the finger instead
// of sliding on under it, then follows the finger.
TEST_F(MakingView1Test, AKnifeCaughtWhileItSlidesInStopsUnderTheFinger) {
    drv.advance(0.75);
    const qe::Vec2 caught = parts().knife->position();
    ASSERT_GT(caught.y, 300.f) << "still on its way";
    drv.touchDown(caught);
    EXPECT_EQ(parts().knife->localZOrder(), 5) << "held above the carrot and the board";
    drv.advance(0.5);
    EXPECT_EQ(view->dragging(), Tool::Knife);
    EXPECT_AT(parts().knife, caught.x, caught.y);
    drv.touchMove(caught + qe::Vec2{0, 30});
    drv.step();
    EXPECT_AT(parts().knife, caught.x, caught.y + 30);
    drv.touchUp(caught + qe::Vec2{0, 30});
    drv.advance(0.75);
    EXPECT_AT(parts().knife, 670, 200);
}

// The jug opens the kettle's lid when it is taken; let go before it pours, the lid closes again.
TEST_F(MakingView1Test, TheKettleLidClosesWhenTheJugIsLetGo) {
    startBoiling();
    drv.touchDown(parts().jug->position());
    drv.advance(0.3);
    ASSERT_EQ(view->dragging(), Tool::Jug);
    EXPECT_FLOAT_EQ(parts().kettleLid->rotation(), 90.f);
    drv.touchMove(parts().jug->position() + qe::Vec2{0, 60});
    drv.step();
    drv.touchUp(parts().jug->position());
    drv.advance(0.25);
    EXPECT_FLOAT_EQ(parts().kettleLid->rotation(), 0.f);
}

// The board tips over the bowl and the slices slide off it one after another, 0.2 s apart.
TEST_F(MakingView1Test, TheSlicesDropOffTheBoardOneAfterAnother) {
    cutCarrot();
    drv.tap(kNextButton);
    mark();
    for (int i = 2; i <= mv1::kSlices; ++i) {
        SCOPED_TRACE(i);
        const double at = 3.2 + 0.2 * i;  // ride, wait, come back, tip, then 0.2 s per slice
        runTo(at - 0.05);
        EXPECT_TRUE(parts().slice[i - 1]->isVisible()) << "not yet";
        if (i < mv1::kSlices) {
            EXPECT_TRUE(parts().slice[i]->isVisible());
        }
        runTo(at + 0.02);
        EXPECT_FALSE(parts().slice[i - 1]->isVisible()) << "off the board";
        if (i < mv1::kSlices) {
            EXPECT_TRUE(parts().slice[i]->isVisible()) << "the next waits";
        }
    }
}
