// Delivers touches and keys to the listeners attached to the nodes of one scene (the
// Director's top scene). Touch-begin goes to the nodes in reverse draw order (topmost first)
// until a swallowing listener claims it; moves, ends and cancels go to the claimers.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "engine/core/Input.h"

namespace qe {

class Node;
class Scene;

class EventDispatcher {
  public:
    void dispatchTouch(Scene* scene, TouchPhase phase, int id, Vec2 location);
    void dispatchKey(Scene* scene, KeyCode key, bool pressed);
    // Ends every touch in progress that began on `scene` as a cancel: each claimer that is still
    // running hears onTouchCancelled once, at the touch's last location, and nothing more of it.
    // The Director calls it when `scene` is covered (a push) or leaves (a replace or a pop),
    // before the scene stops, so a held tool can be put back.
    void cancelTouches(Scene* scene);
    // Forgets every touch in progress: their claimers hear nothing more.
    void reset();
    size_t activeTouches() const { return touches_.size(); }

    // Nodes of `root` that have listeners, topmost (last drawn) first.
    static std::vector<Node*> nodesTopmostFirst(Node* root);

  private:
    struct Claim {
        std::weak_ptr<Node> node;
        std::weak_ptr<TouchListener> listener;
    };
    struct Active {
        Touch touch;
        Scene* scene = nullptr;
        std::vector<Claim> claims;
    };
    std::map<int, Active> touches_;
};

}  // namespace qe
