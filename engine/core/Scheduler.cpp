#include "engine/core/Scheduler.h"

#include "engine/core/Action.h"
#include "engine/core/Node.h"
#include "engine/services/Engine.h"

namespace qe {

namespace {
struct TimerOrder {
    uint64_t last = 0;
};
}  // namespace

uint64_t Scheduler::nextSequence() {
    return ++Engine::current().get<TimerOrder>(ServiceStage::Counters, "timer order").last;
}

void Scheduler::arm(Node* node, const std::shared_ptr<TimerRecord>& rec, double now,
                    uint64_t frame) {
    if (rec->armed) disarm(*rec, now);
    rec->due = now + rec->delayLeft;
    rec->armedAt = now;
    rec->armedFrame = frame;
    rec->armed = true;
    entries_.insert(Entry{rec->due, rec->seq, node, rec});
}

void Scheduler::disarm(TimerRecord& rec, double now) {
    if (!rec.armed) return;
    entries_.erase(Entry{rec.due, rec.seq, nullptr, nullptr});
    rec.armed = false;
    double left = rec.due - now;
    rec.delayLeft = left > 0 ? left : 0;
}

size_t Scheduler::dispatch(double now, uint64_t frame) {
    const double limit = now + Action::kTimeEpsilon;
    size_t fired = 0;
    for (;;) {
        auto it = entries_.begin();
        // Timers armed in this very frame wait for the next one, so a call-back that schedules
        // with delay 0 cannot loop within a frame.
        while (it != entries_.end() && it->due <= limit && it->rec->armedFrame >= frame) ++it;
        if (it == entries_.end() || it->due > limit) return fired;
        ++fired;
        Entry e = *it;
        entries_.erase(it);
        TimerRecord& rec = *e.rec;
        rec.armed = false;
        // The scene's step defers the release of removed nodes, so e.node outlives its call-back.
        float arg = float(e.due - rec.armedAt);
        if (rec.repeatsLeft == 0) {
            e.node->forgetTimer(&rec);
        } else {
            if (rec.repeatsLeft != kRepeatForever) --rec.repeatsLeft;
            // The next firing counts from this one's due time, so repeats do not drift.
            rec.seq = nextSequence();
            rec.due = e.due + rec.interval;
            rec.armedAt = e.due;
            rec.armedFrame = frame;
            rec.armed = true;
            entries_.insert(Entry{rec.due, rec.seq, e.node, e.rec});
        }
        if (rec.fn) rec.fn(arg);
    }
}

}  // namespace qe
