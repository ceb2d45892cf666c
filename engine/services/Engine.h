// The one owner of the engine's services: the director (and through it the scenes), audio,
// the files, the key-value store, the random source, the timer order, the texture cache and
// the renderer, and what the layers above keep for the whole run (the host bridge, the touch
// test's target). A runner constructs one for the run and it is the current engine until it
// is destroyed; code with no runner (tools, tests) gets the process's own, made on first use.
// The old access points (Director::instance(), Audio::instance(), FileSystem::shared(), ...)
// are thin accessors onto the current engine.
//
// Each service is made on first use and names the stage it goes in. shutdown() lets go of
// them stage by stage in ServiceStage's order (within a stage the newest first); a service is
// still found while its own destructor runs, and one asked for again after it went is made
// anew and goes too. After shutdown() the engine is as new: every service comes back in its
// initial state on its next use, which is how tests start fresh (engine/testing/FreshEngine.h).
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace qe {

// The order of release, first to last.
enum class ServiceStage : int {
    Game = 0,  // kept by the game across scenes: the touch test's target, the host bridge
    Scenes,    // the director and its scene stack (their nodes hold textures and targets)
    Textures,  // the texture cache, the particle systems' embedded pictures
    Renderer,  // the GL renderer, which deletes whatever GL object is still held
    Audio,     // the audio backend (closes the device)
    Store,     // the key-value store
    Files,     // asset search paths, the writable folder and the readers set up from them
    Counters,  // the random source, the timer order, render-target names
};

class Engine {
  public:
    // Becomes the current engine until destroyed.
    Engine();
    // shutdown(), then the engine that was current before is current again.
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The innermost living Engine; without one, the process's own.
    static Engine& current();

    // The service of type T, made by `make` (which returns a std::unique_ptr<T>) on first use.
    // `beforeRelease` runs on it first when it goes, while everything is still in place.
    template <class T, class Make>
    T& get(ServiceStage stage, const char* name, Make make,
           std::function<void(T&)> beforeRelease = {}) {
        if (void* p = lookup(key<T>())) return *static_cast<T*>(p);
        std::shared_ptr<T> made(make());
        T& ref = *made;
        add(key<T>(), stage, name, std::move(made), std::move(beforeRelease));
        return ref;
    }
    template <class T>
    T& get(ServiceStage stage, const char* name) {
        return get<T>(stage, name, [] { return std::make_unique<T>(); });
    }
    // Null when the service was not made (or has gone).
    template <class T>
    T* find() const {
        return static_cast<T*>(lookup(key<T>()));
    }
    // Takes a share of a service made elsewhere (the runner's renderer): it replaces any
    // service of that type and goes in `stage` like the others.
    template <class T>
    void adopt(std::shared_ptr<T> service, ServiceStage stage, const char* name,
               std::function<void(T&)> beforeRelease = {}) {
        release<T>();
        if (service) add(key<T>(), stage, name, std::move(service), std::move(beforeRelease));
    }
    // Lets go of one service now; its next use makes a new one.
    template <class T>
    void release() {
        releaseKey(key<T>());
    }

    // Lets go of every service of the stages up to `last`, in order.
    void shutdownThrough(ServiceStage last);
    // Lets go of every service.
    void shutdown() { shutdownThrough(ServiceStage::Counters); }

    // How many services are held now.
    size_t serviceCount() const { return slots_.size(); }
    // Called with each service's name and stage just before it goes (tests).
    void setReleaseObserver(std::function<void(const char*, ServiceStage)> observer) {
        observer_ = std::move(observer);
    }

  private:
    struct Slot {
        const void* key;
        ServiceStage stage;
        const char* name;
        uint64_t order;
        void* raw;
        std::shared_ptr<void> object;
        std::function<void()> beforeRelease;
        bool going = false;
    };

    // One address per type: the key a service is found by.
    template <class T>
    static const void* key() {
        static const char k = 0;
        return &k;
    }
    template <class T>
    void add(const void* k, ServiceStage stage, const char* name, std::shared_ptr<T> object,
             std::function<void(T&)> beforeRelease) {
        T* raw = object.get();
        std::function<void()> hook;
        if (beforeRelease) hook = [raw, f = std::move(beforeRelease)] { f(*raw); };
        addSlot(Slot{k, stage, name, 0, raw, std::move(object), std::move(hook), false});
    }
    void* lookup(const void* k) const;
    void addSlot(Slot slot);
    void releaseKey(const void* k);
    void releaseAt(size_t index);

    std::vector<Slot> slots_;
    uint64_t nextOrder_ = 0;
    Engine* previous_ = nullptr;
    std::function<void(const char*, ServiceStage)> observer_;
};

}  // namespace qe
