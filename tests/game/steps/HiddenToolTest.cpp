// Sprites a scene needs later, or has used up, wait hidden where they stand, so a finger can
// reach their place: a touch there must do what it does with them away. One row per scene that
// hides such a sprite under a finger's reach; each row drives its scene to the moment and says
// what must (not) have happened.
#include "app/Globals.h"
#include "steps/AppleView.h"
#include "steps/FruitCutting.h"
#include "tests/game/GameTestSupport.h"

using gametest::GameTest;

namespace {

template <typename T>
T* start(qe::TestDriver& drv, int level) {
    LEVEL = level;
    drv.run(T::createScene());
    return sceneLayer<T>(drv.director().runningScene());
}

void drag(qe::TestDriver& drv, qe::Vec2 from, qe::Vec2 to) {
    drv.touchDown(from);
    drv.step();
    drv.touchMove(to);
    drv.step();
}

struct Row {
    const char* what;
    // Drives the scene; "" when the touch did what it must, else what went wrong.
    std::string (*check)(qe::TestDriver&);
};

const Row kRows[] = {
    {"FruitCutting: the knife over a cut line still hidden (before the lines are placed) cuts "
     "nothing",
     [](qe::TestDriver& drv) -> std::string {
         View4Fruit = 3;
         FruitCutting* v = start<FruitCutting>(drv, 4);
         drv.advance(1.3);  // the knife is home; the lines come at 1.5 s
         const qe::Sprite* line = v->parts().line[FruitCutting::kRight][0];
         if (line->isVisible()) return "the line shows before it is placed";
         // The probe sits at (-60, +100) from the finger: put it on the hidden line.
         drag(drv, {670, 200}, line->position() - qe::Vec2{-60, 100});
         if (v->carriedTool() == nullptr) return "the knife was not taken";
         return v->cutCount() == 0 ? "" : "a hidden line was cut";
     }},
    {"AppleView: the peeler, hidden in its panel after a let-go, shows only at the finger",
     [](qe::TestDriver& drv) -> std::string {
         AppleView* v = start<AppleView>(drv, 3);
         drv.advance(0.8);
         drag(drv, {370, 685}, {600, 300});  // away from every stroke
         drv.touchUp({600, 300});
         drv.advance(1.0);
         const qe::Sprite* peeler = v->parts().peeler;
         if (peeler->isVisible()) return "the peeler shows after gliding home";
         drv.touchDown({370, 685});
         drv.step();
         if (!v->peelerActive()) return "the panel did not give the peeler again";
         if (peeler->isVisible()) return "the peeler shows before the finger moves";
         drv.touchMove({650, 900});
         drv.step();
         if (!peeler->isVisible()) return "the carried peeler is hidden";
         return gametest::near(peeler->position(), {650, 900}) ? ""
                                                               : "the peeler is not at the finger";
     }},
};

class HiddenToolTest : public GameTest {};

TEST_F(HiddenToolTest, ATouchWhereAHiddenSpriteWaitsDoesWhatItDoesWithoutIt) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.what);
        startFresh();
        EXPECT_EQ(row.check(drv), "");
    }
}

}  // namespace
