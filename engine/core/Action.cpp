/*
 * Turns elapsed time into progress for update() and reports the time left over at the end.
 */
#include "engine/core/Action.h"

#include <cmath>

namespace qe {

double Action::seconds(float s) {
    // Written as a negation so that NaN also gives 0.
    if (!(s > 0.f)) return 0.0;
    if (std::isinf(s)) return kForever;
    return std::round(double(s) * 1e6) / 1e6;
}

void Action::start(Node* target) {
    target_ = target;
    elapsed_ = 0;
    done_ = false;
}

void Action::span(const char*& lo, const char*& hi) const {
    const char* from = reinterpret_cast<const char*>(this);
    // The subclass's own fields follow; a leaf is seldom larger than this.
    const char* to = from + sizeof(Action) + 32;
    if (!lo || from < lo) lo = from;
    if (!hi || to > hi) hi = to;
}

double Action::step(double dt) {
    elapsed_ += dt;
    // With duration 0.5 and elapsed 0.6, update() gets exactly 1 and about 0.1 is handed on.
    if (duration_ <= kTimeEpsilon || elapsed_ >= duration_ - kTimeEpsilon) {
        update(1.0);
        done_ = true;
        double left = elapsed_ - duration_;
        return left > 0 ? left : 0;
    }
    update(elapsed_ / duration_);
    return -1;
}

}  // namespace qe
