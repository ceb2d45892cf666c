// Base of every action. An action changes its target node over a duration; composites
// (sequence, spawn, repeat, easing) drive inner actions. Timing is exact under a fixed step: an
// action that finishes inside a step hands the time left over to whatever comes next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>

#include "engine/core/ActionPool.h"

namespace qe {

class Node;
class Action;
using ActionPtr = std::unique_ptr<Action>;

class Action {
  public:
    // Time differences below this count as zero (fixed steps accumulate rounding).
    static constexpr double kTimeEpsilon = 1e-7;
    static constexpr double kForever = std::numeric_limits<double>::infinity();

    // Seconds given as float, rounded to whole microseconds so that 0.1f means 0.1 and long
    // chains of short actions meet the frame grid exactly.
    static double seconds(float s);

    virtual ~Action() = default;
    Action(const Action&) = delete;
    // Every action, of whatever class, comes from the action pool (see ActionPool.h).
    static void* operator new(size_t bytes) { return ActionPool::allocate(bytes); }
    static void operator delete(void* p, size_t bytes) noexcept { ActionPool::release(p, bytes); }
    Action& operator=(const Action&) = delete;

    // Prepares a run on `target`, taking its current state. Called at the action's first step
    // and again whenever a repeat or sequence restarts it.
    virtual void start(Node* target);
    // Advances by dt seconds. Returns the time left over when the action finished inside this
    // step (>= 0, 0 when it ended exactly), or a negative value while it still runs.
    virtual double step(double dt);
    // Applies progress t in [0, 1] (by step(), and by easing wrappers with a reshaped t).
    virtual void update(double t) { (void)t; }
    // Called when the action ends or is stopped (after its last update).
    virtual void stop() {}

    double duration() const { return duration_; }
    double elapsed() const { return elapsed_; }
    bool isDone() const { return done_; }
    Node* target() const { return target_; }
    int tag() const { return tag_; }
    void setTag(int t) { tag_ = t; }

    // Widens [lo, hi) to the memory of this action and of the actions inside it (the node asks
    // for that memory ahead of the frame's step when it lies together).
    virtual void span(const char*& lo, const char*& hi) const;

    // The action a step of this one advances first, when that step does not end it: itself for
    // an action that only changes its target over time, the running inner action for sequences
    // and repeats; null where a step does more than that (spawns, instant actions). The node
    // steps that action directly (stepWithin) while it does not end, touching nothing else.
    virtual Action* current() { return nullptr; }

    // Advances by dt when the action does not end within it, exactly as step() would; returns
    // false, changing nothing, when it would end.
    bool stepWithin(double dt) {
        double e = elapsed_ + dt;
        if (duration_ <= kTimeEpsilon || e >= duration_ - kTimeEpsilon) return false;
        elapsed_ = e;
        update(e / duration_);
        return true;
    }

  protected:
    explicit Action(double duration) : duration_(duration < 0 ? 0 : duration) {}

    // For composites: the node stopped the action it is stepping (inside a call-back), so their
    // loops stop at once.
    bool stoppedInStep() const;

    // What a step reads and writes comes first; a subclass's first small field fills the
    // padding after the flags, so a moving or scaling action fits in one cache line.
    Node* target_ = nullptr;
    double duration_ = 0;
    double elapsed_ = 0;
    int tag_ = -1;
    bool done_ = false;

  private:
    friend class Node;
    bool startedByNode_ = false;
};

// What progressTo drives: the render module's bar-type progress sprite implements it.
class ProgressTarget {
  public:
    virtual ~ProgressTarget() = default;
    virtual void setPercentage(float percent) = 0;  // 0..100
    virtual float percentage() const = 0;
};

}  // namespace qe
