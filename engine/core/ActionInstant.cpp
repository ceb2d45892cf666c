// Actions that take no time: they act once when their turn comes and hand on the whole step.
#include <functional>
#include <utility>

#include "engine/core/Actions.h"
#include "engine/core/Node.h"
#include "engine/core/Sprite.h"

namespace qe {

namespace {

// Acts once on the target node at a single moment, with subclasses supplying the act in perform().
// The duration is 0, so the first step calls update() and returns the whole step as time left
// over. start() must come before each run: it sets the target and re-arms fired_, which keeps
// repeated updates, as when a spawn is seeked by an easing, from acting again.
class Instant : public Action {
  public:
    Instant() : Action(0) {}
    void start(Node* t) override {
        Action::start(t);
        fired_ = false;
    }
    void update(double) override {
        if (fired_) return;
        // Set before perform(), so an update made from within the act cannot fire it twice.
        fired_ = true;
        perform(target_);
    }

  protected:
    virtual void perform(Node* n) = 0;

  private:
    bool fired_ = false;
};

class Place : public Instant {
  public:
    explicit Place(Vec2 p) : p_(p) {}
    void perform(Node* n) override { n->setPosition(p_); }

  private:
    Vec2 p_;
};

class SetVisible : public Instant {
  public:
    explicit SetVisible(bool v) : v_(v) {}
    void perform(Node* n) override { n->setVisible(v_); }

  private:
    bool v_;
};

class Flip : public Instant {
  public:
    Flip(bool x, bool f) : x_(x), f_(f) {}
    void perform(Node* n) override {
        // A node that is not a Sprite is left unchanged; x_ picks the axis and f_ the new state.
        if (auto* s = dynamic_cast<Sprite*>(n)) x_ ? s->setFlippedX(f_) : s->setFlippedY(f_);
    }

  private:
    bool x_, f_;
};

class CallFunc : public Instant {
  public:
    explicit CallFunc(std::function<void(Node*)> fn) : fn_(std::move(fn)) {}
    void perform(Node* n) override {
        // Calling an empty std::function would throw, so an empty one does nothing.
        if (fn_) fn_(n);
    }

  private:
    std::function<void(Node*)> fn_;
};

class RemoveSelf : public Instant {
  public:
    explicit RemoveSelf(bool cleanup) : cleanup_(cleanup) {}
    void perform(Node* n) override { n->removeFromParent(cleanup_); }

  private:
    bool cleanup_;
};

}  // namespace

ActionPtr place(Vec2 p) {
    return std::make_unique<Place>(p);
}
ActionPtr show() {
    return std::make_unique<SetVisible>(true);
}
ActionPtr hide() {
    return std::make_unique<SetVisible>(false);
}
ActionPtr flipX(bool f) {
    return std::make_unique<Flip>(true, f);
}
ActionPtr flipY(bool f) {
    return std::make_unique<Flip>(false, f);
}
ActionPtr callFunc(std::function<void()> fn) {
    // The wrapping lambda is never empty itself, so the check in CallFunc cannot catch an empty
    // fn; it is tested here.
    return std::make_unique<CallFunc>([fn = std::move(fn)](Node*) {
        if (fn) fn();
    });
}
ActionPtr callFuncN(std::function<void(Node*)> fn) {
    return std::make_unique<CallFunc>(std::move(fn));
}
ActionPtr removeSelf(bool cleanup) {
    return std::make_unique<RemoveSelf>(cleanup);
}

}  // namespace qe
