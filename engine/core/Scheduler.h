// Timers of the nodes of one scene, fired in due-time order across all nodes, ties in the
// order they were (re)armed. Times are the scene's running time, so a paused scene's timers
// keep their remaining time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

namespace qe {

class Node;

struct TimerRecord {
    std::string key;
    std::function<void(float)> fn;
    double interval = 0;
    unsigned repeatsLeft = 0;  // firings still to come after the next one; kRepeatForever
    double delayLeft = 0;      // time to the next firing while not armed
    double due = 0;            // scene time of the next firing while armed
    double armedAt = 0;
    uint64_t seq = 0;
    uint64_t armedFrame = 0;
    bool armed = false;
};

class Scheduler {
  public:
    // Arms `rec` of `node` to fire `rec->delayLeft` seconds from `now`; it cannot fire in `frame`.
    void arm(Node* node, const std::shared_ptr<TimerRecord>& rec, double now, uint64_t frame);
    // Disarms `rec`, keeping its remaining time in delayLeft.
    void disarm(TimerRecord& rec, double now);
    // Fires every timer due at `now` that was armed before `frame`; returns how many fired.
    size_t dispatch(double now, uint64_t frame);
    size_t armedCount() const { return entries_.size(); }
    // The order of (re)arming, which breaks ties between equal due times: 1, 2, ... counted by
    // the current engine (engine/services/Engine.h) from its start.
    static uint64_t nextSequence();

  private:
    struct Entry {
        double due;
        uint64_t seq;
        Node* node;
        std::shared_ptr<TimerRecord> rec;
        bool operator<(const Entry& o) const {
            return due < o.due || (due == o.due && seq < o.seq);
        }
    };
    std::set<Entry> entries_;
};

}  // namespace qe
