#include "engine/core/Scene.h"

#include "engine/core/Director.h"

namespace qe {

Scene::Scene() {
    setContentSize(Director::instance().visibleSize());
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint({0.5f, 0.5f});
}

Scene::~Scene() {
    // Children must unregister while the scheduler and the lists still exist.
    if (isRunning()) onExit();
    removeAllChildren(true);
}

void Scene::addDrawAhead(std::function<void(RenderQueue&)> draw) {
    if (draw) drawAhead_.push_back(std::move(draw));
}

bool Scene::runDrawAhead(RenderQueue& queue) {
    if (drawAhead_.empty()) return false;
    auto draw = std::move(drawAhead_.front());
    drawAhead_.erase(drawAhead_.begin());
    draw(queue);
    return true;
}

std::shared_ptr<Scene> Scene::create() {
    return std::make_shared<Scene>();
}

namespace {
// A node whose one plain action goes on is stepped in about 10 ns, a load from memory takes ten
// times that: its fields are asked for 32 nodes ahead, its action (found through them) 16.
constexpr size_t kAhead = 16;
}  // namespace

void Scene::step(double dt) {
    std::shared_ptr<Node> hold = weak_from_this().lock();
    DeferRelease deferRelease;
    ++frame_;
    time_ += dt;

    size_t n = acting_.size();
    idle_ = n == 0 && updating_.empty();
    for (size_t i = 0; i < n; ++i) {
        // Each node leads to its list of actions and on to the actions, one load waiting for the
        // other: ask for them a few nodes ahead, so that a scene larger than the caches does not
        // wait for memory at every step of the chain.
        if (i + 2 * kAhead < n)
            if (const Node* far = acting_[i + 2 * kAhead]) far->prefetchNode();
        if (i + kAhead < n)
            if (const Node* near = acting_[i + kAhead]) near->prefetchActions();
        if (Node* node = acting_[i]) node->stepActions(dt, frame_);
    }
    if (actingHoles_) compact(acting_, true), actingHoles_ = false;

    n = updating_.size();
    for (size_t i = 0; i < n; ++i) {
        Node* node = updating_[i];
        if (node) node->update(float(dt));
    }
    if (updatingHoles_) compact(updating_, false), updatingHoles_ = false;

    if (scheduler_.dispatch(time_, frame_) > 0) idle_ = false;
}

void Scene::addActing(Node* n) {
    n->actionSlot_ = int32_t(acting_.size());
    acting_.push_back(n);
}

void Scene::removeActing(Node* n) {
    if (n->actionSlot_ < 0) return;
    acting_[size_t(n->actionSlot_)] = nullptr;
    n->actionSlot_ = -1;
    actingHoles_ = true;
}

void Scene::addUpdating(Node* n) {
    if (n->updateSlot_ >= 0) return;
    n->updateSlot_ = int32_t(updating_.size());
    updating_.push_back(n);
}

void Scene::removeUpdating(Node* n) {
    if (n->updateSlot_ < 0) return;
    updating_[size_t(n->updateSlot_)] = nullptr;
    n->updateSlot_ = -1;
    updatingHoles_ = true;
}

void Scene::compact(std::vector<Node*>& list, bool actions) {
    size_t out = 0;
    for (Node* n : list) {
        if (!n) continue;
        (actions ? n->actionSlot_ : n->updateSlot_) = int32_t(out);
        list[out++] = n;
    }
    list.resize(out);
}

}  // namespace qe
