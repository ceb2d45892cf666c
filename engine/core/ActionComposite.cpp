// Actions made of actions. Each passes the time left over by a finished inner action straight
// on to the next one within the same step, so chains keep to the frame grid exactly.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>
#include <vector>

#include "engine/core/Actions.h"
#include "engine/core/Node.h"

namespace qe {

// Builds actions that own other actions and drive them in turn, side by side, repeatedly or along
// a reshaped curve. Time reaches the inner actions by step(), while an enclosing easing seeks
// through update() instead; both paths must start an inner action before driving it. After
// stepping an inner action, the composites ask the target node whether a call-back stopped them,
// and if so return without touching the next one. The factory functions at the end filter out null
// actions, so the classes use their inner pointers unchecked.
bool Action::stoppedInStep() const {
    return target_ && target_->stoppedInStep();
}

namespace {

// The inner actions of a composite sit in the action pool with the composite.
using Inner = std::vector<ActionPtr, ActionPoolAllocator<ActionPtr>>;

// Moves the actions out, leaving null pointers in v, so anything needed from v must be read before
// this.
Inner pooled(std::vector<ActionPtr>& v) {
    return Inner(std::make_move_iterator(v.begin()), std::make_move_iterator(v.end()));
}

void spanAll(const Action& self, const Inner& a, const char*& lo, const char*& hi) {
    // The qualified call avoids virtual dispatch, which would come back here through the override
    // and recurse without end. It also sets lo and hi, so the comparisons below never meet null.
    self.Action::span(lo, hi);
    if (!a.empty()) {
        const char* from = reinterpret_cast<const char*>(a.data());
        const char* to = reinterpret_cast<const char*>(a.data() + a.size());
        if (from < lo) lo = from;
        if (to > hi) hi = to;
    }
    for (const auto& inner : a) inner->span(lo, hi);
}

double clamp01(double t) {
    return t < 0 ? 0 : (t > 1 ? 1 : t);
}

// Runs one inner action at a time. idx_ is the running one and cum_ the summed duration of those
// before it; the two must move together.
class Sequence : public Action {
  public:
    // The base is initialised before a_, so total() reads the durations before pooled() empties v.
    explicit Sequence(std::vector<ActionPtr> v) : Action(total(v)), a_(pooled(v)) {}

    void span(const char*& lo, const char*& hi) const override { spanAll(*this, a_, lo, hi); }
    Action* current() override { return idx_ < a_.size() ? a_[idx_]->current() : nullptr; }
    void start(Node* t) override {
        Action::start(t);
        idx_ = 0;
        cum_ = 0;
        if (!a_.empty()) a_[0]->start(t);
    }
    double step(double dt) override {
        if (a_.empty()) {
            done_ = true;
            return dt;
        }
        // With inner durations 0.1 and 0.2 and a step of 0.15, the first action ends with 0.05
        // left, the second starts and advances by 0.05, and the sequence returns -1.
        for (;;) {
            double left = a_[idx_]->step(dt);
            if (left < 0 || stoppedInStep()) return -1;
            a_[idx_]->stop();
            cum_ += a_[idx_]->duration();
            if (++idx_ == a_.size()) {
                done_ = true;
                return left;
            }
            a_[idx_]->start(target_);
            dt = left;
        }
    }
    // Seeking, for easing wrapped round a sequence.
    void update(double t) override {
        if (a_.empty()) return;
        double T = clamp01(t) * duration_;
        // A seek to before the running action, or one after the sequence has ended, replays from
        // the first action.
        if (idx_ >= a_.size() || T < cum_) {
            idx_ = 0;
            cum_ = 0;
            a_[0]->start(target_);
        }
        // Skipped actions still get their final update and stop, so the next one starts from the
        // state they leave. With durations 1 and 3, t = 0.5 gives T = 2: the first is completed
        // and the second gets (2 - 1) / 3. The last action is never passed.
        while (idx_ + 1 < a_.size() && T >= cum_ + a_[idx_]->duration()) {
            a_[idx_]->update(1.0);
            a_[idx_]->stop();
            cum_ += a_[idx_]->duration();
            a_[++idx_]->start(target_);
        }
        double d = a_[idx_]->duration();
        a_[idx_]->update(d > 0 ? clamp01((T - cum_) / d) : 1.0);
    }

  private:
    static double total(const std::vector<ActionPtr>& v) {
        double s = 0;
        for (const auto& a : v) s += a ? a->duration() : 0;
        return s;
    }
    Inner a_;
    size_t idx_ = 0;
    double cum_ = 0;
};

// Runs all inner actions side by side and lasts as long as the longest.
class Spawn : public Action {
  public:
    explicit Spawn(std::vector<ActionPtr> v) : Action(longest(v)), a_(pooled(v)) {}

    void span(const char*& lo, const char*& hi) const override { spanAll(*this, a_, lo, hi); }
    void start(Node* t) override {
        Action::start(t);
        // Reset for each run; an action that ended is not stepped again while longer ones
        // continue.
        finished_.assign(a_.size(), false);
        for (auto& a : a_) a->start(t);
    }
    double step(double dt) override {
        if (a_.empty()) {
            done_ = true;
            return dt;
        }
        bool all = true;
        // The time left belongs to the action that ends last. Durations 0.25 and 0.3 in one step
        // of 0.4 leave 0.15 and 0.1, so 0.1 is handed on.
        double minLeft = dt;
        for (size_t i = 0; i < a_.size(); ++i) {
            if (finished_[i]) continue;
            double left = a_[i]->step(dt);
            if (stoppedInStep()) return -1;
            if (left >= 0) {
                finished_[i] = true;
                a_[i]->stop();
                minLeft = std::min(minLeft, left);
            } else {
                all = false;
            }
        }
        if (!all) return -1;
        done_ = true;
        return minLeft;
    }
    void update(double t) override {
        double T = clamp01(t) * duration_;
        // Shorter actions are held at their end: with durations 1 and 2, t = 0.75 gives them 1 and
        // 0.75.
        for (auto& a : a_) {
            double d = a->duration();
            a->update(d > 0 ? clamp01(T / d) : 1.0);
        }
    }

  private:
    static double longest(const std::vector<ActionPtr>& v) {
        double m = 0;
        for (const auto& a : v) m = std::max(m, a ? a->duration() : 0.0);
        return m;
    }
    Inner a_;
    std::vector<bool, ActionPoolAllocator<bool>> finished_;
};

class Repeat : public Action {
  public:
    // The base reads the inner duration before inner_ takes the pointer over.
    Repeat(ActionPtr inner, unsigned times)
        : Action(inner->duration() * times), inner_(std::move(inner)), times_(times) {}

    void span(const char*& lo, const char*& hi) const override {
        Action::span(lo, hi);
        inner_->span(lo, hi);
    }
    Action* current() override { return count_ < times_ ? inner_->current() : nullptr; }
    void start(Node* t) override {
        Action::start(t);
        count_ = 0;
        inner_->start(t);
    }
    double step(double dt) override {
        // Zero rounds hand on the whole step without stepping the inner action.
        if (times_ == 0) {
            done_ = true;
            return dt;
        }
        for (;;) {
            double left = inner_->step(dt);
            if (left < 0 || stoppedInStep()) return -1;
            inner_->stop();
            if (++count_ >= times_) {
                done_ = true;
                return left;
            }
            // Each round starts afresh from the target's state as the last round left it.
            inner_->start(target_);
            dt = left;
        }
    }
    void update(double t) override {
        if (times_ == 0) return;
        double rounds = clamp01(t) * times_;
        // With 4 rounds, t = 0.6 gives 2.4: two rounds are completed and the third gets 0.4. At t
        // = 1 the minimum keeps the index at 3, the last round.
        unsigned round = std::min(times_ - 1, unsigned(rounds));
        while (count_ < round) {
            inner_->update(1.0);
            inner_->stop();
            ++count_;
            inner_->start(target_);
        }
        inner_->update(t >= 1.0 ? 1.0 : rounds - round);
    }

  private:
    ActionPtr inner_;
    unsigned times_;
    unsigned count_ = 0;
};

// Its step never reports an end, so an action placed after it in a sequence does not get a turn.
class RepeatForever : public Action {
  public:
    explicit RepeatForever(ActionPtr inner) : Action(kForever), inner_(std::move(inner)) {}

    void span(const char*& lo, const char*& hi) const override {
        Action::span(lo, hi);
        inner_->span(lo, hi);
    }
    Action* current() override { return inner_->current(); }
    void start(Node* t) override {
        Action::start(t);
        inner_->start(t);
    }
    double step(double dt) override {
        for (;;) {
            double left = inner_->step(dt);
            if (left < 0 || stoppedInStep()) return -1;
            inner_->stop();
            inner_->start(target_);
            // A round that takes no time would otherwise spin for ever inside one frame.
            if (inner_->duration() <= kTimeEpsilon) return -1;
            dt = left;
        }
    }

  private:
    ActionPtr inner_;
};

// The inherited step() supplies the time; the inner action is never stepped itself, only started,
// updated and stopped.
class EaseBackOut : public Action {
  public:
    explicit EaseBackOut(ActionPtr inner) : Action(inner->duration()), inner_(std::move(inner)) {}

    void span(const char*& lo, const char*& hi) const override {
        Action::span(lo, hi);
        inner_->span(lo, hi);
    }
    // Its step is the plain one, with the inner action driven through update().
    Action* current() override { return this; }
    void start(Node* t) override {
        Action::start(t);
        inner_->start(t);
    }
    void update(double t) override {
        if (t >= 1.0) {
            inner_->update(1.0);
            return;
        }
        const double s = 1.70158;
        double u = t - 1.0;
        // The curve runs from 0 past 1 and back: t = 0.5 gives about 1.088. Sequence, Spawn and
        // Repeat clamp such values to 1.
        inner_->update(u * u * ((s + 1) * u + s) + 1.0);
    }
    void stop() override { inner_->stop(); }

  private:
    ActionPtr inner_;
};

}  // namespace

ActionPtr sequence(std::vector<ActionPtr> actions) {
    actions.erase(std::remove(actions.begin(), actions.end(), nullptr), actions.end());
    return std::make_unique<Sequence>(std::move(actions));
}

ActionPtr spawn(std::vector<ActionPtr> actions) {
    actions.erase(std::remove(actions.begin(), actions.end(), nullptr), actions.end());
    return std::make_unique<Spawn>(std::move(actions));
}

ActionPtr repeat(ActionPtr action, unsigned times) {
    // An empty sequence stands in for null: it ends at its first step, and the constructors below
    // can read the inner duration.
    if (!action) return sequence(std::vector<ActionPtr>{});
    return std::make_unique<Repeat>(std::move(action), times);
}

ActionPtr repeatForever(ActionPtr action) {
    if (!action) return sequence(std::vector<ActionPtr>{});
    return std::make_unique<RepeatForever>(std::move(action));
}

ActionPtr easeBackOut(ActionPtr action) {
    if (!action) return sequence(std::vector<ActionPtr>{});
    return std::make_unique<EaseBackOut>(std::move(action));
}

}  // namespace qe
