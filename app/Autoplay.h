// The game playing itself like a child who follows the hint hand.
//
// It only looks at the screen (the running scene's nodes: which are visible, where they are,
// which one carries the hint tag, which one pulses) and acts through the Director's touch
// entry, the same path a finger takes. It never calls scene code or reads a scene's fields.
//
// Each frame, after the update:
//  - a new running scene prints "scene NAME";
//  - while a gesture is being played, its next touch events are sent;
//  - else, after a short pause at a child's pace (random, from the seed), it watches: a hint
//    hand that moves is followed (press where it starts, drag along its path, let go where it
//    ends), a hand that taps is tapped; with no hand, the scene's row of the invitation table
//    (AutoplayPlan) says what the screen invites (a pulsing button, a level button, ...).
// When it leaves a scene it prints "left NAME seconds=S taps=T drags=D hints=H placed=P bites=B"
// (placed: decorations seen on the candy; bites: the bites the eating scene counts); at the end
// "pictures: ..." names the pictures saved in the data folder. It stops with "autoplay: done ..."
// when the plan says the level is finished, or with
// "autoplay: stuck in NAME" when for 60 s of game time the scene has not changed and nothing
// new was done (the same gesture again and again is no progress).
//
// Given a number of rounds, it plays its levels that many times over in the one process and
// after each round's last level prints "round N rss_kb=R peak_kb=P": the memory resident then
// and the most resident so far, so that memory which grows from round to round shows.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/AutoplayPlan.h"
#include "engine/core/Geometry.h"
#include "engine/core/Input.h"

namespace qe {
class Node;
class Scene;
}  // namespace qe

class Autoplay {
  public:
    static constexpr double kStuckSeconds = 60.0;
    static constexpr int kHintTag = 101;

    // rounds 0: play the levels once and print no round lines.
    Autoplay(std::vector<int> levels, uint32_t seed, std::FILE* out = stdout, int rounds = 0);

    // Once per frame, after the update, with the game time.
    void tick(double gameSeconds);
    bool finished() const { return finished_; }
    int exitCode() const { return exitCode_; }
    int currentLevel() const { return levels_.empty() ? 0 : levels_[levelIndex_]; }

  private:
    struct TouchEvent {
        double at;  // game time
        qe::TouchPhase phase;
        qe::Vec2 point;
    };
    struct HandSample {
        double at;
        qe::Vec2 point;
        float scale;
    };

    void onSceneChanged(const std::string& name, double now);
    // "left NAME seconds=S taps=T drags=D hints=H placed=P bites=B" for the scene being left.
    void reportScene(double now);
    // "pictures: screenshotN.png ..." (the pictures in the data folder) at the end.
    void reportPictures();
    void playPending(double now);
    void observe(double now);
    bool followHand(double now);
    bool followInvitation(double now);
    void trackPulses(double now);
    // Something drawn at `point` calls for a tap: it is pulsing, or it popped in and stays.
    bool pulsingAt(qe::Vec2 point, double now) const;
    void queueTap(qe::Vec2 p, double now);
    void queueDrag(qe::Vec2 from, qe::Vec2 to, double seconds, double now);
    void pauseLikeAChild(double now);
    void finish(int code, const std::string& line);
    // "round N rss_kb=R peak_kb=P" when the level just done ends a round.
    void reportRound();
    void note(const std::string& what);

    std::vector<int> levels_;
    size_t levelIndex_ = 0;
    size_t levelsPerRound_ = 0;
    bool reportRounds_ = false;
    size_t pickBelow(size_t n);
    std::mt19937 random_;
    std::FILE* out_;

    const qe::Scene* scene_ = nullptr;
    std::string sceneName_;
    double sceneSince_ = 0;
    int scenesSeen_ = 0;
    double startTime_ = -1;
    double lastChange_ = 0;  // when the scene last changed or something new was done
    double now_ = 0;
    std::string lastSeen_;

    std::deque<TouchEvent> pending_;
    double busyUntil_ = 0;
    std::vector<HandSample> hand_;
    double handFirstSeen_ = -1;
    double noHandSince_ = -1;
    size_t stepInScene_ = 0;  // which invitation row of the scene comes next
    struct ScaleSeen {
        float scale = 0;
        double changedAt = -1;  // -1: never seen changing
        bool poppedIn = false;  // grew from nothing while watched (a button that appeared)
    };
    std::unordered_map<const qe::Node*, ScaleSeen>
        scales_;  // looked up for every node, every frame
    // Per scene: gestures made, hints followed, decorations seen placed.
    int taps_ = 0, drags_ = 0, hints_ = 0, placed_ = 0, bites_ = 0;
    bool finished_ = false;
    bool trace_ = false;
    int exitCode_ = 0;
};
