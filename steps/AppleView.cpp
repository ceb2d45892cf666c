#include "steps/AppleView.h"

#include <string>

#include "app/Globals.h"
#include "app/PlaySound.h"
#include "app/SceneRecord.h"
#include "engine/core/Actions.h"
#include "engine/core/Sprite.h"
#include "toolkit/GeneratorClass.h"
#include "toolkit/SceneActions.h"
#include "toolkit/SceneFactory.h"

namespace {

// ---- Layout: design coordinates as written ----
constexpr qe::Vec2 kBoardAt{384, 300};
constexpr qe::Vec2 kKnifeAbove{670, 1300};
constexpr qe::Vec2 kKnifeHome{670, 200};
constexpr qe::Vec2 kAppleAt{384, 440};
constexpr qe::Vec2 kPanelAbove{370, 1685};
constexpr qe::Vec2 kPanelHome{370, 685};
constexpr qe::Vec2 kDotLineAt{384, 400};
constexpr qe::Vec2 kHalfAt[2] = {{250, 340}, {510, 350}};
constexpr qe::Vec2 kCutMarkAt[2] = {{250, 380}, {510, 390}};
constexpr qe::Vec2 kBowlOut{-200, 300};
constexpr qe::Vec2 kBowlIn{384, 300};
constexpr qe::Vec2 kFinishAt{388, 402};

// Stroke k: the point the peeler must cover, and where its hint drag ends.
struct Stroke {
    qe::Vec2 target;
    qe::Vec2 marker;
};
constexpr Stroke kStroke[AppleView::kStrokes] = {
    {{436, 540}, {310, 540}}, {{401, 521}, {271, 512}}, {{381, 458}, {249, 457}},
    {{383, 387}, {251, 386}}, {{406, 318}, {278, 319}},
};

// The probe's place relative to the finger: the knife is held upright for the halving cut and
// across the halves for the quarter cuts.
constexpr qe::Vec2 kProbeHalving{-60, 100};
constexpr qe::Vec2 kProbeQuarter{-100, -60};

// The knife's stroke through the apple.
constexpr qe::Vec2 kHalvingStart{445, 475};
constexpr qe::Vec2 kHalvingStroke{0, -250};
constexpr qe::Vec2 kQuarterStart[2] = {{200, 440}, {500, 450}};
constexpr qe::Vec2 kQuarterStroke{260, 0};
constexpr float kDoneButtonDelay[2] = {1.5f, 2.2f};  // after the last cut, by the half it cut
constexpr qe::Vec2 kUpperOpens{0, 15};
constexpr qe::Vec2 kKnifeLeaves{300, 0};

// Into the bowl: [0] left upper, [1] left lower, [2] right upper, [3] right lower.
struct Flight {
    float turn;
    qe::Vec2 to;
};
constexpr Flight kFlight[4] = {
    {420, {289, 253}}, {440, {415, 274}}, {310, {491, 243}}, {290, {395, 278}}};
constexpr qe::Vec2 kLift{0, 400};
constexpr qe::Vec2 kPutAway{800, 0};

enum Cue { kCuePeel = 1, kCueCut = 2, kCueCamera = 3, kCueBlow = 4 };

qe::Sprite* add(qe::Node* parent, const char* file, qe::Vec2 at, int z, bool shown = true) {
    qe::Sprite* s = Gen.GetSprite(nullptr, parent, 2, file, at, z);
    s->setVisible(shown);
    return s;
}

}  // namespace

AppleView::AppleView() : StepScene("AppleView") {}

std::shared_ptr<qe::Scene> AppleView::createScene() {
    return makeScene<AppleView>("AppleView");
}

// ---- Building ----

bool AppleView::buildContent() {
    Parts& s = parts_;
    s.board = add(this, "V1_Wood.png", design(kBoardAt), 0);
    s.knife = add(this, "V1_Knife.png", design(kKnifeAbove), 5);
    buildApple();

    s.peelerPanel = add(this, "Razor_Panel.png", design(kPanelAbove), 0);
    // Shown once the finger carrying it moves (touchMoved).
    s.peeler = add(this, "Razor_Use.png", design(kPanelHome), 5, false);
    buildCutPieces();

    s.bowlBack = add(this, "V1_CBS.png", design(kBowlOut), 0);
    s.bowlBase = add(this, "V1_CBB.png", design(kBowlOut), 0);
    s.bowlFront = add(this, "V1_CBF.png", design(kBowlOut), 2);
    // Only its box counts: it follows the knife and is never drawn.
    s.probe = Gen.GetSprite(nullptr, this, 0, "CloseNormal.png", design(kKnifeHome), -5);
    s.probe->setScale(uniformScale());
    s.probe->setVisible(false);
    doneEffectNode_ = s.board;

    stage_ = Stage::Peeling;
    cutStep_ = 1;
    s.peelerPanel->runAction(after(0.3f, qe::moveTo(0.5f, design(kPanelHome))));
    // The hand ends where the peeler's box takes in the stroke's target, which is what counts.
    hint(design(kPanelHome), design(kStroke[0].target), 0.8f);
    return true;
}

void AppleView::buildApple() {
    Parts& s = parts_;
    s.appleBack = add(this, "F_Apple_1.png", design(kAppleAt), 0);
    s.appleFront = add(this, "F_Apple_2.png", design(kAppleAt), 0);
    for (int k = 0; k < kStrokes; ++k) {
        const std::string strip = "V3_Apple_" + std::to_string(k + 1) + ".png";
        s.strip[k] = add(this, strip.c_str(), design(kAppleAt), 0);
        s.marker[k] = Gen.GetSprite(nullptr, this, 2, "CloseNormal.png", qe::Vec2{}, -10);
        s.marker[k]->setPosition(design(kStroke[k].marker));
        s.marker[k]->setVisible(false);
    }
}

void AppleView::buildCutPieces() {
    Parts& s = parts_;
    s.dotLine = add(this, "V1_Dot_Line.png", design(kDotLineAt), 4, false);
    for (int side = 0; side < 2; ++side) {
        s.halfBase[side] = add(this, "V3_CA_0.png", design(kHalfAt[side]), 0, false);
        s.upper[side] = add(this, "V3_CA_2.png", design(kHalfAt[side]), 1, false);
        s.lower[side] = add(this, "V3_CA_1.png", design(kHalfAt[side]), 1, false);
    }
    for (int side = 0; side < 2; ++side)
        s.cutMark[side] = add(this, "V3_Dot.png", design(kCutMarkAt[side]), 4, false);
}

// ---- Call-backs ----

void AppleView::Instuction(float) {
    switch (cueNumber_) {
        case kCuePeel:
            snd.PlayEffect("potato_clean.mp3");
            break;
        case kCueCut:
            snd.PlayEffect("Cuttur.mp3");
            break;
        case kCueCamera:
            snd.PlayEffect("closecamera.mp3");
            cueAfter(kCueBlow, 1.1f);
            break;
        case kCueBlow:
            snd.PlayEffect("CandleBlow.mp3");
            break;
        default:
            break;
    }
}

qe::Sprite* AppleView::firstVisibleCutLine() const {
    for (qe::Sprite* line : {parts_.dotLine, parts_.cutMark[0], parts_.cutMark[1]})
        if (line->isVisible()) return line;
    return nullptr;
}

// ---- Touches: one handler per stage ----

void AppleView::touchBegan(qe::Vec2 p) {
    if (touchLock_ != 0) return;
    switch (stage_) {
        case Stage::Peeling:
            // The panel is hidden while its peeler is out.
            if (parts_.peelerPanel->isVisible() &&
                parts_.peelerPanel->boundingBox().containsPoint(p))
                takePeeler();
            break;
        case Stage::Halving:
        case Stage::Quarters:
            if (parts_.knife->isVisible() && parts_.knife->boundingBox().containsPoint(p))
                takeKnife();
            break;
        case Stage::Bowl:
            // Scale 0 until the last cut: its box is empty before.
            if (doneButton() && doneButton()->boundingBox().containsPoint(p)) intoBowl();
            break;
        case Stage::Next:
            break;
    }
}

void AppleView::touchMoved(qe::Vec2 p) {
    if (peelerActive_) parts_.peeler->setVisible(true);
    if (peelerActive_ || knifeActive_) followTool(p);
}

void AppleView::touchEnded(qe::Vec2) {
    if (!peelerActive_ && !knifeActive_) return;
    peelerActive_ = knifeActive_ = false;
    letGoTool();
}

// ---- Peeling ----

void AppleView::takePeeler() {
    snd.PlayEffect("panal_tap.mp3");
    lockTouch();
    peelerActive_ = true;
    Carry peeler;
    peeler.node = parts_.peeler;
    peeler.rest = parts_.peelerPanel->position();
    // Decided during the move, and only the stroke that is due counts.
    const int k = cutStep_;
    peeler.meets = boxContains(parts_.peeler, design(kStroke[k - 1].target));
    peeler.onDrop = [this, k](int) { strokeDone(k); };
    // Let go early, the peeler goes back into its panel, which shows again.
    peeler.settle = [] { return qe::hide(); };
    peeler.onLetGo = [panel = parts_.peelerPanel](Carry&) {
        panel->runAction(after(kGlideBackTime, qe::show()));
    };
    peeler.hintFrom = peeler.rest;
    peeler.hintTo = design(kStroke[k - 1].target);
    peeler.hintDelay = 0.8f;
    pickUpTool(std::move(peeler));
    parts_.peelerPanel->setVisible(false);
}

void AppleView::strokeDone(int k) {
    Parts& s = parts_;
    peelerActive_ = false;
    dropTool();
    s.peeler->runAction(qe::sequence(qe::moveTo(0.2f, design(kStroke[k - 1].target)),
                                     qe::delayTime(0.5f), qe::moveBy(0.8f, design(600, 0))));
    cueAfter(kCuePeel, 0.5f);
    qe::Sprite* strip = s.strip[k - 1];
    strip->setLocalZOrder(1);
    strip->runAction(after(1.3f, qe::moveBy(0.7f, design(0, -700))));
    cutStep_ = k + 1;

    if (cutStep_ <= kStrokes) {
        s.peelerPanel->runAction(after(2.f, qe::show()));
        hint(s.peelerPanel->position(), design(kStroke[cutStep_ - 1].target), 2.f);
    } else {
        // Peeled: the panel goes out of reach for good and the knife comes down.
        s.peelerPanel->stopAllActions();
        s.peelerPanel->setVisible(false);
        praiseAfter(2.f, kFinishAt);
        cutStep_ = 1;
        stage_ = Stage::Halving;
        s.knife->runAction(after(2.4f, qe::moveTo(0.6f, design(kKnifeHome))));
        s.dotLine->runAction(after(3.f, qe::show()));
        hint(design(kKnifeHome), knifeHintEnd(s.dotLine), 3.f);
    }
    lockTouchFor(2.f);
}

// ---- Cutting ----

void AppleView::takeKnife() {
    lockTouch();
    knifeActive_ = true;
    snd.PlayEffect("panal_tap.mp3");
    // A knife caught while it is still coming down stays in the hand.
    Parts& s = parts_;
    Carry knife;
    knife.node = s.knife;
    knife.rest = design(kKnifeHome);
    // The cut is judged by a probe beside the finger, which sits where it does by stage.
    const qe::Vec2 offset = stage_ == Stage::Halving ? kProbeHalving : kProbeQuarter;
    knife.followers = {{s.probe, design(offset)}};
    knife.meets = probeMeets(s.probe, {s.dotLine, s.cutMark[0], s.cutMark[1]});
    knife.onDrop = [this](int line) {
        if (line == 1)
            halve();
        else
            cutQuarter(line - 2);
    };
    knife.upright = true;
    knife.onLetGo = [this](Carry& c) {
        // Caught before the dotted line showed up, the knife still points at it.
        qe::Sprite* line = stage_ == Stage::Halving ? parts_.dotLine : firstVisibleCutLine();
        if (!line) return;
        c.hintFrom = design(kKnifeHome);
        c.hintTo = knifeHintEnd(line);
    };
    pickUpTool(std::move(knife));
    if (stage_ == Stage::Quarters) parts_.knife->runAction(qe::rotateBy(0.3f, -90.f));
}

qe::Vec2 AppleView::knifeHintEnd(const qe::Sprite* mark) const {
    // The cut is judged by the probe beside the finger: the hand ends where the finger puts the
    // probe on the mark, not on the mark itself.
    const qe::Vec2 offset = stage_ == Stage::Halving ? kProbeHalving : kProbeQuarter;
    return mark->position() - design(offset);
}

void AppleView::halve() {
    Parts& s = parts_;
    knifeActive_ = false;
    dropTool();
    s.knife->runAction(qe::sequence(qe::moveTo(0.2f, design(kHalvingStart)),
                                    qe::moveBy(0.8f, design(kHalvingStroke)),
                                    qe::moveTo(0.5f, design(kKnifeHome))));
    // The knife passes between the two layers of the apple.
    s.appleBack->setLocalZOrder(1);
    s.knife->setLocalZOrder(2);
    s.appleFront->setLocalZOrder(3);
    cueNumber_ = kCueCut;
    Instuction(0.f);

    for (qe::Sprite* whole : {s.appleBack, s.appleFront}) whole->runAction(after(1.3f, qe::hide()));
    for (int side = 0; side < 2; ++side)
        for (qe::Sprite* piece : {s.halfBase[side], s.upper[side], s.lower[side]})
            piece->runAction(after(1.3f, qe::show()));
    s.dotLine->runAction(after(1.f, qe::hide()));
    for (qe::Sprite* mark : s.cutMark) mark->runAction(after(1.5f, qe::show()));
    stage_ = Stage::Quarters;

    lockTouchFor(1.5f);
    hint(design(kKnifeHome), knifeHintEnd(s.cutMark[0]), 1.5f);
}

void AppleView::cutQuarter(int side) {
    Parts& s = parts_;
    const int other = 1 - side;
    knifeActive_ = false;
    dropTool();
    s.knife->runAction(qe::sequence(
        qe::moveTo(0.2f, design(kQuarterStart[side])), qe::moveBy(0.8f, design(kQuarterStroke)),
        qe::spawn(qe::moveTo(0.5f, design(kKnifeHome)), qe::rotateTo(0.5f, 0.f))));
    s.upper[side]->setLocalZOrder(1);
    s.knife->setLocalZOrder(2);
    s.lower[side]->setLocalZOrder(3);
    cueNumber_ = kCueCut;
    Instuction(0.f);
    ++cutStep_;

    s.upper[side]->runAction(after(1.3f, qe::moveBy(0.2f, design(kUpperOpens))));
    s.cutMark[side]->runAction(after(1.f, qe::hide()));

    if (cutStep_ == 3) {
        // Both halves cut: the quarters go behind the knife, and later inside the bowl.
        for (int i = 0; i < 2; ++i)
            for (qe::Sprite* q : {s.upper[i], s.lower[i]}) q->setLocalZOrder(1);
        stage_ = Stage::Bowl;
        showNextButton2(kDoneButtonDelay[side]);
        scheduleToolDoneSound(1.5f);
        s.knife->runAction(after(1.5f, qe::moveBy(0.4f, design(kKnifeLeaves))));
    }
    if (s.cutMark[other]->isVisible())
        hint(design(kKnifeHome), knifeHintEnd(s.cutMark[other]), 1.5f);
    lockTouchFor(1.5f);
}

// ---- Into the bowl ----

void AppleView::intoBowl() {
    Parts& s = parts_;
    lockTouch();
    snd.PlayEffect("tapbutton.mp3");
    stage_ = Stage::Next;

    auto lift = [] { return after(0.3f, qe::moveBy(0.7f, design(kLift))); };
    // Once the pieces have flown off it, the board is put away: left lifted, it hung in front
    // of the window for the rest of the step.
    s.board->runAction(
        qe::sequence(lift(), qe::delayTime(1.f), qe::moveBy(0.6f, design(kPutAway))));
    for (qe::Sprite* base : s.halfBase)
        base->runAction(qe::sequence(lift(), qe::delayTime(1.f), qe::hide()));
    for (qe::Sprite* part : {s.bowlBack, s.bowlBase, s.bowlFront})
        part->runAction(after(1.f, qe::moveTo(0.6f, design(kBowlIn))));

    qe::Sprite* quarters[4] = {s.upper[0], s.lower[0], s.upper[1], s.lower[1]};
    for (int i = 0; i < 4; ++i) {
        quarters[i]->runAction(lift());
        quarters[i]->runAction(after(
            2.f,
            qe::spawn(qe::rotateBy(0.7f, kFlight[i].turn), qe::moveTo(0.7f, design(kFlight[i].to)),
                      qe::scaleTo(0.7f, 0.6f * SCALE_RATIO_X, 0.6f * SCALE_RATIO_Y))));
    }
    praiseAfter(2.2f, kFinishAt);
    cueAfter(kCueCamera, 1.f);

    Gen.PressButton(doneButton(), 0);
    showNextButton(2.7f);
    lockTouchFor(2.7f);
}

SceneRecord AppleView::record() {
    SceneRecord r("AppleView", &AppleView::createScene);
    r.route = RouteCode::LevelStart3;
    r.frame = usualFrame().moreAt(frame::kMoreFar).moreStill().backKeyPlays("tapbutton.mp3");
    r.flow = {{1, [] { return SceneFlow::direct("MixerView"); }}};
    return r;
}
