/*
 * Runs the blender step of levels 3 and 4 as a chain of drags and taps: fruit, ice, lid and jar,
 * then the switch on and off, with three ingredient pours put before it in level 4. buildContent
 * fixes the level, the apple pass and the fruit number, which the builders and later stages read.
 * touchBegan accepts only what the current step names; pickUp and carry hand the tool to the base
 * class, and its drop leads to a stage method that animates, hints at the next action and raises
 * stage_. Blending itself is tracked by blendState_ and the switch's opacity, not by stage_.
 */
#include "steps/MixerView.h"

#include <string>
#include <vector>

#include "app/Globals.h"
#include "app/PlaySound.h"
#include "app/SceneRecord.h"
#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/core/Actions.h"
#include "engine/core/Sprite.h"
#include "engine/storage/KeyValueStore.h"
#include "toolkit/GeneratorClass.h"
#include "toolkit/Particles.h"
#include "toolkit/SceneActions.h"
#include "toolkit/SceneFactory.h"

namespace {

using Step = MixerView::Step;
using Tool = MixerView::Tool;
constexpr int kPieces = MixerView::kPieces;
constexpr int kIngredients = MixerView::kIngredients;

// ---- Layout: design coordinates as written ----
constexpr qe::Vec2 kBaseAt{250, 300};
constexpr qe::Vec2 kSwitchAt{245, 265};
constexpr qe::Vec2 kKnobAt{142, 130};  // in the base's coordinates
constexpr qe::Vec2 kJarAt{600, 310};
constexpr qe::Vec2 kJarPlace{277, 553};  // on the base
constexpr qe::Vec2 kFruitBowlAt{200, 680};
constexpr qe::Vec2 kIceBowlAt{530, 670};
constexpr float kAboveTop = 1000;  // level 4: the bowls wait this far up
constexpr qe::Vec2 kLidAbove{384, 1200};
constexpr qe::Vec2 kLidRest{384, 670};
constexpr qe::Vec2 kLidTarget{580, 440};
constexpr qe::Vec2 kJarLidAt{120, 250};  // in the jar front's coordinates
constexpr qe::Vec2 kPourAt{420, 550};
constexpr qe::Vec2 kDoneAt{384, 512};
constexpr qe::Vec2 kFinishPour{583, 300};
constexpr qe::Vec2 kFinishIngredient{575, 306};
constexpr float kJarPieceTurn[kPieces] = {60, 40, -50, -70, 30, -60, 80, 50};
constexpr int kCueStart = 3;
constexpr int kDoneZ = 20;

// Level 4's ingredients: milk, sugar, cream.
struct Ingredient {
    qe::Vec2 above;  // where the panel starts, before it drops by kAboveTop
    qe::Vec2 pourAt;
    int direction;
    float angle;
};
// Row k goes with panel picture k + 1, layer k and pour effect 11 + k, so rows cannot be reordered
// on their own.
constexpr Ingredient kIngredient[kIngredients] = {
    {{633, 1700}, {708, 523}, -1, 80},
    {{381, 1700}, {405, 520}, 1, 60},
    {{160, 1670}, {681, 537}, -1, 60},
};

// Pieces and ice cubes by case: 0 the apple pass, 1 to 6 the fruit number. Jar pieces and ice
// cubes are in the jar back's coordinates, bowl pieces in the fruit bowl's.
constexpr int kCases = 7;
// This table and the two below share their row numbers: FruitPosition reads the same case from all
// three.
constexpr qe::Vec2 kJarPieceAt[kCases][kPieces] = {
    {{44, 45}, {103, 65}, {132, 39}, {160, 53}, {77, 38}, {136, 48}, {82, 46}, {87, 46}},
    {{59, 40}, {102, 32}, {171, 41}, {146, 43}, {108, 53}, {70, 74}, {110, 74}, {155, 76}},
    {{53, 36}, {90, 31}, {126, 37}, {155, 39}, {168, 41}, {73, 55}, {98, 53}, {132, 59}},
    {{52, 31}, {78, 40}, {93, 35}, {117, 35}, {144, 32}, {159, 40}, {174, 41}, {80, 32}},
    {{59, 36}, {99, 33}, {131, 29}, {168, 36}, {78, 57}, {119, 58}, {162, 68}, {52, 72}},
    {{57, 36}, {91, 27}, {126, 28}, {157, 37}, {167, 57}, {71, 55}, {100, 56}, {129, 69}},
    {{52, 30}, {88, 23}, {112, 37}, {137, 36}, {165, 34}, {155, 56}, {91, 50}, {57, 52}},
};
constexpr qe::Vec2 kIceCubeAt[kCases][kPieces] = {
    {{54, 87}, {82, 67}, {106, 91}, {125, 65}, {142, 98}, {181, 90}, {156, 60}, {91, 110}},
    {{56, 78}, {89, 94}, {112, 79}, {133, 104}, {148, 78}, {171, 105}, {175, 78}, {56, 108}},
    {{54, 67}, {87, 73}, {130, 84}, {151, 75}, {174, 78}, {94, 101}, {51, 101}, {146, 106}},
    {{58, 64}, {96, 61}, {132, 69}, {179, 77}, {164, 99}, {116, 96}, {80, 96}, {47, 95}},
    {{49, 96}, {80, 89}, {110, 86}, {146, 86}, {180, 97}, {136, 110}, {88, 113}, {51, 118}},
    {{51, 78}, {84, 77}, {116, 88}, {152, 87}, {174, 82}, {89, 100}, {49, 102}, {136, 99}},
    {{52, 71}, {86, 71}, {123, 73}, {163, 72}, {178, 91}, {138, 98}, {96, 95}, {53, 95}},
};
constexpr qe::Vec2 kBowlPieceAt[kCases][kPieces] = {
    {{163, 48}, {216, 38}, {266, 52}, {127, 79}, {213, 80}, {299, 85}, {115, 97}, {234, 95}},
    {{171, 88}, {246, 77}, {132, 118}, {280, 108}, {189, 111}, {112, 146}, {211, 159}, {311, 143}},
    {{172, 74}, {242, 71}, {291, 99}, {202, 89}, {131, 100}, {110, 131}, {197, 127}, {269, 136}},
    {{167, 76}, {211, 66}, {272, 63}, {136, 99}, {212, 101}, {291, 101}, {109, 131}, {192, 134}},
    {{126, 109}, {165, 95}, {216, 98}, {267, 104}, {104, 139}, {156, 129}, {208, 127}, {249, 129}},
    {{158, 91}, {200, 81}, {250, 79}, {119, 111}, {173, 96}, {224, 92}, {285, 100}, {106, 138}},
    {{301, 100}, {240, 82}, {177, 86}, {132, 110}, {97, 136}, {208, 136}, {273, 133}, {331, 141}},
};

// What ShowPartical shows for each pour effect.
struct PourEffect {
    // Matched by value, not by row: 0 is fruit in the apple pass, 1 any other fruit, 2 ice, and 11
    // to 13 the level 4 ingredients.
    int effect;
    const char* particles;  // %d: the fruit number
    qe::Vec2 at;
    int z;
    const char* loop;
};
constexpr PourEffect kPourEffect[] = {
    {0, "FS_0.plist", {450, 560}, 10, "CandleBlow.mp3"},
    {1, "FS_%d.plist", {450, 560}, 10, "CandleBlow.mp3"},
    {2, "FS_10.plist", {450, 560}, 10, "ISound.mp3"},
    {11, "V4_MilkPartical.plist", {575, 547}, 100, "mix_water.mp3"},
    {12, "V4_SugarPartical.plist", {524, 524}, 100, "mix_suger.mp3"},
    {13, "V4_CreamPartical.plist", {620, 550}, 100, "CreamSound.mp3"},
};
constexpr float kPourSoundLasts = 2.f;

// A scene sprite with the per-axis scale.
qe::Sprite* add(qe::Node* parent, const std::string& file, qe::Vec2 at, int z) {
    return Gen.GetSprite(nullptr, parent, 2, file, at, z);
}

// A child at its own scale, at `at` in the parent's coordinates.
qe::Sprite* addInside(qe::Node* parent, const std::string& file, qe::Vec2 at, int z = 0) {
    return Gen.GetSprite(nullptr, parent, 0, file, at, z);
}

qe::Sprite* addCentred(qe::Sprite* parent, const std::string& file, int z = 0) {
    return addInside(parent, file, Gen.GetCenter(parent), z);
}

}  // namespace

MixerView::MixerView() : StepScene("MixerView") {}

std::shared_ptr<qe::Scene> MixerView::createScene() {
    return makeScene<MixerView>("MixerView");
}

MixerView::Step MixerView::step() const {
    // stage_ counts from 1 in both levels, but level 3 has no ingredient steps, so its count is
    // shifted past them. Its stage 1 gives value 4, the same step level 4 reaches after three
    // pours.
    return Step(levelFour_ ? stage_ : stage_ + kIngredients);
}

// ---- Building ----

bool MixerView::buildContent() {
    // These three members come first because the builders choose pictures, z values and starting
    // places from them.
    levelFour_ = LEVEL == 4;
    // Decided once, so the scene keeps the look it was built with even if IsAppleDone changes
    // later.
    applePass_ = LEVEL == 3 && !IsAppleDone;
    fruit_ = levelFour_ ? View4Fruit : View3Fruit;

    buildBlender();
    buildBowls();
    if (levelFour_) buildPanels();
    buildJarFront();
    // Must follow buildBowls, which creates the pieces and cubes at the origin of their parents
    // and leaves their real places to this call.
    if (LEVEL == 3 || LEVEL == 4) FruitPosition(float(fruit_));

    stage_ = 1;
    blendState_ = 0;
    if (levelFour_) {
        cueAfter(kCueStart, 0.2f);
        // The drop runs from 0.2 s to 0.5 s and takes the first panel from y 1700 to 700.
        for (qe::Sprite* panel : parts_.panel)
            panel->runAction(after(0.2f, qe::moveBy(0.3f, design(0, -kAboveTop))));
        // The panel is still up at this point, so the hint gets the place where it will land
        // rather than its present position.
        hint(design(kIngredient[0].above.x, kIngredient[0].above.y - kAboveTop),
             parts_.jarBack->position(), 3.5f);
    } else {
        hint(parts_.fruitBowl->position(), parts_.jarBack->position(), 0.3f);
    }
    return true;
}

void MixerView::buildBlender() {
    Parts& s = parts_;
    s.base = add(this, "V3_Mixer.png", design(kBaseAt), 0);
    s.toggle = add(this, "V3_M_Off.png", design(kSwitchAt), 0);
    s.toggle->setVisible(false);
    // The opacity doubles as the switch's state: 255 means not yet pressed, and switchOn lowers it
    // to 254.
    s.toggle->setOpacity(255);
    s.knob = addInside(s.base, "mix_button.png", kKnobAt);
    s.jarBack = add(this, "V3_JB.png", design(kJarAt), 0);
}

void MixerView::buildBowls() {
    Parts& s = parts_;
    // In level 4 the fruit bowl starts at y 1680 instead of 680. The last ingredient pour moves
    // both bowls down by the same kAboveTop, so the two uses must stay equal.
    const float up = levelFour_ ? kAboveTop : 0.f;
    s.fruitBowl =
        add(this, "V1_CBB.png", design(kFruitBowlAt.x, kFruitBowlAt.y + up), applePass_ ? 3 : 4);
    s.fruitBowl->setScale(0.6f * SCALE_RATIO_X, 0.6f * SCALE_RATIO_Y);

    const std::string fruitPiece = numbered("V2_Use_Fruit_%d.png", fruit_);
    for (int i = 0; i < kPieces; ++i) {
        s.bowlPiece[i] = addInside(s.fruitBowl, applePass_ ? "V3_CA_2.png" : fruitPiece, {});
        s.bowlPiece[i]->setScale(applePass_ ? 0.5f : 1.f);
    }
    for (int i = 0; i < kPieces; ++i) {
        const char* apple = i % 2 == 0 ? "V3_CA_2.png" : "V3_CA_1.png";
        // In level 4 the pieces get z 2, above the juice at 1 and the ingredient layers at 0.
        // Otherwise they get 0, which puts them below the juice except in the apple pass, where
        // both have 0.
        s.jarPiece[i] =
            addInside(s.jarBack, applePass_ ? apple : fruitPiece, {}, levelFour_ ? 2 : 0);
        s.jarPiece[i]->setScale(applePass_ ? 0.3f : 0.4f);
        s.jarPiece[i]->setRotation(kJarPieceTurn[i]);
        s.jarPiece[i]->setVisible(false);
    }
    // Has the same z as the pieces, so being added after them is all that sets it apart in the
    // order.
    s.fruitBowlFront = addCentred(s.fruitBowl, "V1_CBF.png");

    s.juice = addCentred(s.jarBack, juiceFrame(1), applePass_ ? 0 : 1);
    // Hidden by opacity because switchOn fades it in. The jar pieces and ice cubes use visibility
    // instead, as they appear at once, one after another.
    s.juice->setOpacity(0);

    s.iceBowl = add(this, "V3_Ice_BB.png", design(kIceBowlAt.x, kIceBowlAt.y + up), 2);
    s.iceHeap = addCentred(s.iceBowl, "V3_Ice_BC.png");
    s.iceBowlFront = addCentred(s.iceBowl, "V3_Ice_BF.png");
    for (qe::Sprite*& cube : s.iceCube) {
        cube = addInside(s.jarBack, "Use_Ice.png", {});
        cube->setVisible(false);
    }
}

void MixerView::buildPanels() {
    Parts& s = parts_;
    for (int k = 0; k < kIngredients; ++k) {
        s.layer[k] = addCentred(s.jarBack, numbered("V4_Use_Obj_%d.png", k + 1));
        // Stays transparent until pourIngredient fades in the layer of the ingredient just poured.
        s.layer[k]->setOpacity(0);
    }
    for (int k = 0; k < kIngredients; ++k) {
        s.panel[k] = add(this, numbered("V4_Panal_%d.png", k + 1), design(kIngredient[k].above), 0);
        s.label[k] = addCentred(s.panel[k], numbered("V4_Panal_%d1.png", k + 1));
    }
    // The copies in the hand are hidden until picked up and after they glide back.
    for (int k = 0; k < kIngredients; ++k) {
        s.copy[k] = add(this, numbered("V4_Panal_%d.png", k + 1), design(kIngredient[k].above), 12);
        s.copy[k]->setVisible(false);
    }
}

void MixerView::buildJarFront() {
    Parts& s = parts_;
    // With z 1 it lies over the jar back at 0. Fruit, ice, layers and juice are children of the
    // back, so they show between the two halves.
    s.jarFront = add(this, "V3_JF.png", design(kJarAt), 1);
    // This closed lid is a child of the jar front and travels with the jar. s.lid is a separate
    // sprite that is dragged and then hidden.
    s.jarLid = addInside(s.jarFront, "V3_MT_Use.png", kJarLidAt);
    s.jarLid->setVisible(false);
    s.lid = add(this, "V3_MT_Panal.png", design(kLidAbove), 2);
}

std::string MixerView::juiceFrame(int frame) const {
    // The apple pass always uses picture set 6, whatever fruit_ holds.
    return numbered("V3_J_Ani_%d_%d.png", applePass_ ? 6 : fruit_, frame);
}

void MixerView::FruitPosition(float fruit) {
    const int n = int(fruit);
    const int c = applePass_ ? 0 : n;
    // Row 0 is reserved for the apple pass, which ignores the number given. In a normal pass 0 and
    // 7 are both refused with a warning, and the pieces stay where they were.
    if (c < 0 || c >= kCases || (c == 0 && !applePass_)) {
        qe::warnOnce("mixer-fruit", "the blender has no places for fruit %d", n);
        return;
    }
    for (int i = 0; i < kPieces; ++i) {
        parts_.jarPiece[i]->setPosition(kJarPieceAt[c][i]);
        parts_.iceCube[i]->setPosition(kIceCubeAt[c][i]);
        parts_.bowlPiece[i]->setPosition(kBowlPieceAt[c][i]);
    }
}

// ---- The level button ----

// ---- Call-backs ----

void MixerView::Instuction(float) {
    // Only the cue that buildContent asks for in level 4 has a sound here.
    if (cueNumber_ == kCueStart) snd.PlayEffect("closecamera.mp3");
}

void MixerView::ShowPartical(float) {
    // An effect number without a row shows no particles and starts no sound.
    for (const PourEffect& e : kPourEffect) {
        if (e.effect != pourEffect_) continue;
        auto particles = makeParticles(numbered(e.particles, fruit_));
        particles->setScale(SCALE_RATIO_X, SCALE_RATIO_Y);
        particles->setPosition(design(e.at));
        addChild(std::move(particles), e.z);
        snd.PlayLoop(e.loop);
        scheduleStopSound(kPourSoundLasts);
        return;
    }
}

void MixerView::pourEffectAfter(int effect, float seconds) {
    // Read again when the delayed call fires, so a second request within that time would change
    // what the first one shows. The stages lock touches for longer than the 0.5 s used.
    pourEffect_ = effect;
    scheduleOnce([this](float dt) { ShowPartical(dt); }, seconds, "");
}

// ---- Touches ----

void MixerView::onNextPressed() {
    StepScene::onNextPressed();
    // The flavour is recorded on leaving by the next button, not when the blending ends.
    if (levelFour_) recordFlavour();
}

void MixerView::touchBegan(qe::Vec2 p) {
    if (touchLock_ != 0) return;
    const Parts& s = parts_;
    auto hits = [p](const qe::Sprite* tool) {
        // The box alone is not enough: a hidden sprite still has one.
        return tool->isVisible() && tool->boundingBox().containsPoint(p);
    };
    switch (step()) {
        case Step::Ingredient1:
        case Step::Ingredient2:
        case Step::Ingredient3: {
            const int k = int(step()) - int(Step::Ingredient1);
            // Relies on the ingredient steps and the copies being numbered in the same order, so
            // that step and tool share the offset k.
            if (hits(s.panel[k])) pickUp(Tool(int(Tool::Copy1) + k), p);
            break;
        }
        case Step::Fruit:
            if (hits(s.fruitBowl)) pickUp(Tool::FruitBowl, p);
            break;
        case Step::Ice:
            if (hits(s.iceBowl)) pickUp(Tool::IceBowl, p);
            break;
        case Step::Lid:
            if (hits(s.lid)) pickUp(Tool::Lid, p);
            break;
        case Step::Jar:
            if (hits(s.jarBack)) pickUp(Tool::Jar, p);
            break;
        case Step::Blend:
            // The switch is never drawn (the base shows it): only its box counts.
            if (!s.toggle->boundingBox().containsPoint(p)) break;
            // The first tap finds 255 and starts the blender. Taps in the next 5 s match neither
            // test, as the opacity is 254 and blendState_ still 0. Once switchOff sets it to 2,
            // both tests fail from then on.
            if (s.toggle->opacity() == 255)
                switchOn();
            else if (blendState_ == 1)
                switchOff();
            break;
    }
}

void MixerView::touchMoved(qe::Vec2 p) {
    if (dragging_ != Tool::None) followTool(p);
}

void MixerView::touchEnded(qe::Vec2) {
    // drop clears dragging_, so lifting the finger after a successful drop does not send the tool
    // back.
    if (dragging_ == Tool::None) return;
    dragging_ = Tool::None;
    letGoTool();
}

// ---- Tools ----

qe::Sprite* MixerView::toolSprite(Tool tool) const {
    switch (tool) {
        case Tool::FruitBowl:
            return parts_.fruitBowl;
        case Tool::IceBowl:
            return parts_.iceBowl;
        case Tool::Lid:
            return parts_.lid;
        case Tool::Jar:
            return parts_.jarBack;
        case Tool::Copy1:
        case Tool::Copy2:
        case Tool::Copy3:
            return parts_.copy[int(tool) - int(Tool::Copy1)];
        case Tool::None:
            break;
    }
    return nullptr;
}

void MixerView::pickUp(Tool tool, qe::Vec2 p) {
    snd.PlayEffect("panal_tap.mp3");
    lockTouch();
    dragging_ = tool;
    // A bowl may still be sliding in: it stops under the finger.
    pickUpTool(carry(tool));
    // The copies must be the last values of Tool and follow one another, because this test and the
    // index both depend on it. The other tools are dragged themselves and have no panel to hide.
    if (tool >= Tool::Copy1) parts_.panel[int(tool) - int(Tool::Copy1)]->setVisible(false);
    toolSprite(tool)->setPosition(p);
    toolSprite(tool)->setVisible(true);
    // The jar is two sprites. Only the back counts as the carried node, so the front has to be
    // brought to the finger here too.
    if (tool == Tool::Jar) parts_.jarFront->setPosition(p);
}

StepScene::Carry MixerView::carry(Tool tool) {
    Parts& s = parts_;
    Carry c;
    c.node = toolSprite(tool);
    c.rest = restOf(tool);
    // Decided during the move: the moment the tool's box holds its target it is dropped.
    switch (tool) {
        case Tool::Lid:
            // The lid and the jar are tested against a fixed point, which is also where the hint
            // leads. Bowls and ingredients are tested against the jar itself.
            c.hintTo = design(kLidTarget);
            c.meets = boxContains(c.node, c.hintTo);
            break;
        case Tool::Jar:
            c.hintTo = design(kJarPlace);
            c.meets = boxContains(c.node, c.hintTo);
            // A zero offset keeps the front exactly on the back while the jar is dragged.
            c.followers = {{s.jarFront, {}}};
            // The front glides home for the same time and to the same place as the back, or the
            // jar would come apart. Sprite and place are captured by value because s and c are
            // local to this call.
            c.onLetGo = [front = s.jarFront, rest = c.rest](Carry&) {
                front->runAction(qe::moveTo(kGlideBackTime, rest));
            };
            break;
        default:
            c.hintTo = s.jarBack->position();
            c.meets = boxContains(c.node, s.jarBack);
            break;
    }
    c.onDrop = [this, tool](int) { drop(tool); };
    if (tool >= Tool::Copy1) {
        qe::Sprite* panel = s.panel[int(tool) - int(Tool::Copy1)];
        // The copy hides once it is home, and the panel it stands for shows after the same glide
        // time. A poured ingredient's panel is not shown again.
        c.settle = [] { return qe::hide(); };
        c.onLetGo = [panel](Carry&) { panel->runAction(after(kGlideBackTime, qe::show())); };
    }
    c.hintFrom = c.rest;
    return c;
}

void MixerView::drop(Tool tool) {
    // Cleared before the stage method runs, so further moves of the finger no longer drag the
    // tool.
    dragging_ = Tool::None;
    dropTool();
    switch (tool) {
        case Tool::FruitBowl:
            pourFruit();
            break;
        case Tool::IceBowl:
            pourIce();
            break;
        case Tool::Lid:
            closeJar();
            break;
        case Tool::Jar:
            setJarOnBase();
            break;
        case Tool::Copy1:
        case Tool::Copy2:
        case Tool::Copy3:
            pourIngredient(int(tool) - int(Tool::Copy1));
            break;
        case Tool::None:
            break;
    }
}

qe::Vec2 MixerView::restOf(Tool tool) const {
    switch (tool) {
        case Tool::FruitBowl:
            // Bowls return to fixed places, not to where they were picked up, since one may have
            // been caught halfway through its slide in level 4.
            return design(kFruitBowlAt);
        case Tool::IceBowl:
            return design(kIceBowlAt);
        case Tool::Lid:
            return design(kLidRest);
        case Tool::Jar:
            return design(kJarAt);
        case Tool::Copy1:
        case Tool::Copy2:
        case Tool::Copy3:
            // The copies go back to the panel's current position, which already includes the drop
            // from above.
            return parts_.panel[int(tool) - int(Tool::Copy1)]->position();
        case Tool::None:
            break;
    }
    return {};
}

// ---- Stages ----

void MixerView::pourFruit() {
    Parts& s = parts_;
    Gen.FillAction(s.fruitBowl, design(kPourAt), 1, 60);
    for (int i = 1; i <= kPieces; ++i) {
        // Pieces change over one by one every 0.2 s: at 0.7 s the last bowl piece hides and the
        // first jar piece shows, and at 2.1 s the first bowl piece and the last jar piece do.
        const float at = 0.5f + 0.2f * float(i);
        s.bowlPiece[kPieces - i]->runAction(after(at, qe::hide()));
        s.jarPiece[i - 1]->runAction(after(at, qe::show()));
    }
    pourEffectAfter(applePass_ ? 0 : 1, 0.5f);
    praiseAfter(3.f, kFinishPour);
    hint(s.iceBowl->position(), s.jarBack->position(), 4.f);
    ++stage_;
    // Ends as the hint for the ice bowl starts, so the hand appears when the next drag is
    // possible.
    lockTouchFor(4.f);
}

void MixerView::pourIce() {
    Parts& s = parts_;
    Gen.FillAction(s.iceBowl, design(kPourAt), 1, 60);
    for (int i = 1; i <= kPieces; ++i)
        s.iceCube[i - 1]->runAction(after(0.5f + 0.2f * float(i), qe::show()));
    // The heap shrinks from 0.5 s to 2.5 s while the cubes appear in the jar from 0.7 s to 2.1 s.
    s.iceHeap->runAction(after(0.5f, qe::scaleTo(2.f, 0.f)));
    ++stage_;
    pourEffectAfter(2, 0.5f);
    // The lid comes down between 3.5 s and 4 s. The hint and the end of the touch lock are both
    // set to 4 s, so it is in place when it can be taken.
    s.lid->runAction(after(3.5f, qe::moveTo(0.5f, design(kLidRest))));
    // The lid is put on where its box takes in the lid's target, not over the jar's anchor.
    hint(design(kLidRest), design(kLidTarget), 4.f);
    praiseAfter(3.f, kFinishPour);
    lockTouchFor(4.f);
}

void MixerView::closeJar() {
    Parts& s = parts_;
    // The loose lid hides as its 0.2 s move ends, and the jar's own lid shows at that same time,
    // so one takes over from the other.
    s.lid->runAction(qe::sequence(qe::moveTo(0.2f, design(kLidTarget)), qe::hide()));
    s.jarLid->runAction(after(0.2f, qe::show()));
    hint(s.jarBack->position(), design(kJarPlace), 0.5f);
    ++stage_;
    lockTouchFor(0.5f);
}

void MixerView::setJarOnBase() {
    Parts& s = parts_;
    // Both halves need the same move and duration, as the drop has ended the drag that kept them
    // together.
    s.jarBack->runAction(qe::moveTo(0.2f, design(kJarPlace)));
    s.jarFront->runAction(qe::moveTo(0.2f, design(kJarPlace)));
    Gen.SetScaleInstruction(this, s.toggle->position(), 0.5f);
    ++stage_;
    lockTouchFor(0.5f);
}

void MixerView::switchOn() {
    Parts& s = parts_;
    // Marks the switch as pressed, so the next tap cannot start the blender again.
    s.toggle->setOpacity(254);
    snd.PlayEffect("panal_tap.mp3");
    Gen.ClearInstruction(this);
    s.knob->runAction(qe::rotateTo(0.5f, 180.f));
    // Fruit fades from 1 s to 5 s and ice from 1 s to 3.5 s, so both are gone when the blender may
    // be switched off.
    for (qe::Sprite* piece : s.jarPiece) piece->runAction(after(1.f, qe::fadeOut(4.f)));
    for (qe::Sprite* cube : s.iceCube) cube->runAction(after(1.f, qe::fadeOut(2.5f)));

    std::vector<std::string> frames;
    for (int f = 1; f <= 4; ++f) frames.push_back(juiceFrame(f));
    s.juice->runAction(qe::fadeIn(2.f));
    // Repeats without end, as does the grinder sound, so both last until switchOff stops them.
    s.juice->runAction(after(1.f, qe::repeatForever(qe::animate(std::move(frames), 0.1f))));
    snd.PlayLoop("grinder.mp3");

    // blendState_ becomes 1 only after 5 s. Until then a tap on the switch is ignored, and the new
    // hint marks the moment it works.
    runAction(after(5.f, qe::callFunc([this] {
                        blendState_ = 1;
                        Gen.SetScaleInstruction(this, parts_.toggle->position(), 0.5f);
                    })));
    unlockTouchAfter(5.f);
}

void MixerView::switchOff() {
    Parts& s = parts_;
    Gen.ClearInstruction(this);
    snd.StopSound(0.f);  // ends the grinder
    snd.PlayEffect("panal_tap.mp3");
    // The last state: neither tap test in touchBegan passes any more, and only the next button
    // leads on.
    blendState_ = 2;
    s.knob->runAction(qe::rotateTo(0.5f, 0.f));
    // The juice keeps whatever frame it shows.
    s.juice->stopAllActions();
    snd.PlayEffect("particle_sound.mp3");
    auto done = makeParticles("done.plist");
    done->setScale(SCALE_RATIO_X, SCALE_RATIO_Y);
    done->setPosition(design(kDoneAt));
    addChild(std::move(done), kDoneZ);
    showNextButton(1.f);
}

void MixerView::pourIngredient(int k) {
    Parts& s = parts_;
    const Ingredient& in = kIngredient[k];
    Gen.FillAction(s.copy[k], design(in.pourAt), in.direction, in.angle);
    // The next panel is hinted at until the last ingredient, for which k + 1 would run past the
    // array. That one calls the bowls down instead.
    if (k < kIngredients - 1) {
        hint(s.panel[k + 1]->position(), s.jarBack->position(), 3.5f);
    } else {
        for (qe::Sprite* bowl : {s.fruitBowl, s.iceBowl})
            bowl->runAction(after(3.5f, qe::moveBy(1.f, design(0, -kAboveTop))));
        // Once the bowls have come down (3.5 s to 4.5 s): the hand starts where the bowl is.
        hint(design(kFruitBowlAt), s.jarBack->position(), 4.5f);
    }
    praiseAfter(3.f, kFinishIngredient);
    ++stage_;
    pourEffectAfter(11 + k, 0.5f);
    // The layer fades in from 0.7 s to 2.5 s, while the particles start at 0.5 s, so the jar fills
    // behind the stream.
    s.layer[k]->runAction(after(0.7f, qe::fadeIn(1.8f)));
    lockTouchFor(3.5f);
}

void MixerView::recordFlavour() {
    // The cream machine reads flavours 1 to 6; anything else would write outside the flags.
    if (View4Fruit < 1 || View4Fruit > 6) {
        qe::logf(qe::LogLevel::Warn, "flavour %d is not one the cream machine knows; not kept",
                 int(View4Fruit));
        return;
    }
    // The flag in memory is set before saving, so if the flush fails the flavour still counts for
    // this run and only a warning is logged.
    IsFlavourDone[View4Fruit] = true;
    qe::KeyValueStore& store = qe::KeyValueStore::shared();
    store.setBool(numbered("FlavourDone%d", View4Fruit), true);
    if (!store.flush())
        qe::logf(qe::LogLevel::Warn, "the made flavour %d could not be saved", int(View4Fruit));
}

SceneRecord MixerView::record() {
    SceneRecord r("MixerView", &MixerView::createScene);
    // switchOff shows its own done particles, and the frame is set up here without a done effect.
    r.frame = usualFrame()
                  .moreAt(frame::kMoreFar)
                  .moreStill()
                  .levelButtonDoes(LevelButtonMode::ExitPopupOneTap)
                  .doneWith(frame::kNoDoneEffect)
                  .doneParticlesFrom(nullptr);
    r.flow = {{1, [] {
                   // Globals are read when the exit is asked for, not when the record is made. The
                   // apple case must be tested first: the plain level 3 line would also match it
                   // and skip the trip to FruitCutting.
                   if (!IsAppleDone && LEVEL == 3) {
                       SceneFlow::Exit e = SceneFlow::direct("FruitCutting");
                       e.setsAppleDone = true;
                       return e;
                   }
                   if (LEVEL == 3) return SceneFlow::direct("MakingView3");
                   if (LEVEL == 4) return SceneFlow::direct("FillingView4");
                   return SceneFlow::Exit{};
               }}};
    return r;
}
