#include "engine/services/Engine.h"

#include <utility>

#include "engine/base/Log.h"

namespace qe {

namespace {
// The innermost living Engine a runner (or a test) made; the process's own otherwise.
Engine* gInnermost = nullptr;
}  // namespace

Engine::Engine() : previous_(gInnermost) {
    // The log outlives every engine: whatever a service says while it goes still reaches it.
    detail::logState();
    gInnermost = this;
}

Engine::~Engine() {
    shutdown();
    if (gInnermost == this) gInnermost = previous_;
}

Engine& Engine::current() {
    if (gInnermost) return *gInnermost;
    // Made once, on first use by code that runs without a runner; gone at exit in order.
    static std::unique_ptr<Engine> own;
    if (!own) {
        own = std::make_unique<Engine>();
        // Not an innermost engine: a runner made later takes over from it and hands back.
        gInnermost = nullptr;
    }
    return *own;
}

void* Engine::lookup(const void* k) const {
    for (const Slot& s : slots_)
        if (s.key == k) return s.raw;
    return nullptr;
}

void Engine::addSlot(Slot slot) {
    slot.order = nextOrder_++;
    slots_.push_back(std::move(slot));
}

void Engine::releaseKey(const void* k) {
    for (size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].key == k && !slots_[i].going) {
            releaseAt(i);
            return;
        }
}

void Engine::releaseAt(size_t index) {
    slots_[index].going = true;
    const void* k = slots_[index].key;
    const uint64_t order = slots_[index].order;
    if (observer_) observer_(slots_[index].name, slots_[index].stage);
    // The service is still found while it lets go of its parts and while it is destroyed:
    // a scene's node that asks for the director on its way out gets the one going.
    std::function<void()> hook = std::move(slots_[index].beforeRelease);
    if (hook) hook();
    std::shared_ptr<void> object;
    for (Slot& s : slots_)
        if (s.key == k && s.order == order) object = std::move(s.object);
    object.reset();
    for (size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].key == k && slots_[i].order == order) {
            slots_.erase(slots_.begin() + long(i));
            return;
        }
}

void Engine::shutdownThrough(ServiceStage last) {
    for (;;) {
        // The earliest stage first, and in it the newest service.
        size_t pick = slots_.size();
        for (size_t i = 0; i < slots_.size(); ++i) {
            const Slot& s = slots_[i];
            if (s.going || s.stage > last) continue;
            if (pick == slots_.size() || s.stage < slots_[pick].stage ||
                (s.stage == slots_[pick].stage && s.order > slots_[pick].order))
                pick = i;
        }
        if (pick == slots_.size()) return;
        releaseAt(pick);
    }
}

}  // namespace qe
