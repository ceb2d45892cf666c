// The root of a tree the Director runs. A scene keeps its own running time, which advances only
// while it is the Director's top scene: a scene with another pushed over it is paused (no
// actions, updates, timers or input) and goes on exactly where it was when it is on top again.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Node.h"
#include "engine/core/Scheduler.h"

namespace qe {

class Scene : public Node {
  public:
    Scene();  // content size = the Director's visible size
    ~Scene() override;
    static std::shared_ptr<Scene> create();
    Scene* asScene() override { return this; }

    // Running time of this scene (seconds advanced by step()).
    double time() const { return time_; }
    // Number of frames stepped so far.
    uint64_t frame() const { return frame_; }
    Scheduler& scheduler() { return scheduler_; }

    // One frame: actions, then per-frame updates, then due timers. The Director calls it for
    // its top scene; tests may call it directly on a running scene.
    void step(double dt);
    // The last step ran no action, per-frame update or timer: nothing in the scene changed by
    // itself.
    bool lastStepIdle() const { return idle_; }

    // Drawing a scene does once before it first shows (filling a render target of its own),
    // kept out of its build: the Director runs these for the scene it readies (one a frame,
    // once no picture is pending) and runs whatever is left just before the scene enters.
    void addDrawAhead(std::function<void(RenderQueue&)> draw);
    bool drawAheadPending() const { return !drawAhead_.empty(); }
    // Queues the oldest drawing into `queue` and forgets it; false when none was left.
    bool runDrawAhead(RenderQueue& queue);

  private:
    friend class Node;
    void addActing(Node* n);
    void removeActing(Node* n);
    void addUpdating(Node* n);
    void removeUpdating(Node* n);
    static void compact(std::vector<Node*>& list, bool actions);

    double time_ = 0;
    uint64_t frame_ = 0;
    Scheduler scheduler_;
    std::vector<Node*> acting_;
    std::vector<Node*> updating_;
    bool idle_ = false;
    std::vector<std::function<void(RenderQueue&)>> drawAhead_;
    bool actingHoles_ = false;
    bool updatingHoles_ = false;
};

}  // namespace qe
