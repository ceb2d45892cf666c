// Actions that change a node over a duration.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/Log.h"
#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/Node.h"
#include "engine/core/Sprite.h"

namespace qe {

namespace {

// Exact at the end; beyond it (easing overshoot) it extrapolates.
float lerp(float a, float b, double t) {
    // The difference b - a is rounded to float first, so at t = 1 the sum can miss b: from 1e8 to
    // 1 it is -1e8, and the formula gives 0 instead of 1.
    return t == 1.0 ? b : float(a + (b - a) * t);
}

// An action that only changes its target over its duration: a node steps it directly.
class Interval : public Action {
  public:
    explicit Interval(double d) : Action(d) {}
    Action* current() override { return this; }
};

// Each keeps what update() reads first, so that with the base it fits in one cache line.
class MoveTo : public Interval {
  public:
    MoveTo(double d, Vec2 p, bool relative) : Interval(d), relative_(relative), end_(p) {}
    void start(Node* t) override {
        Interval::start(t);
        from_ = t->position();
        // Worked out anew at each start while end_ keeps the given value, so a repeated relative
        // move goes on from where the node is: by 10 from 0, two runs end at 10 and 20.
        to_ = relative_ ? from_ + end_ : end_;
    }
    void update(double t) override {
        // Sets a whole position worked out from from_, not a step, so a position set by other code
        // during the move is overwritten at the next update.
        target_->setPosition(lerp(from_.x, to_.x, t), lerp(from_.y, to_.y, t));
    }

  private:
    bool relative_;
    Vec2 from_, to_, end_;
};

class ScaleTo : public Interval {
  public:
    ScaleTo(double d, float sx, float sy, bool relative)
        : Interval(d), relative_(relative), sx_(sx), sy_(sy) {}
    void start(Node* t) override {
        Interval::start(t);
        fx_ = t->scaleX();
        fy_ = t->scaleY();
        // A relative scale multiplies: from 1.5, a factor of 2 ends at 3. A node at scale 0 stays
        // at 0.
        tx_ = relative_ ? fx_ * sx_ : sx_;
        ty_ = relative_ ? fy_ * sy_ : sy_;
    }
    void update(double t) override { target_->setScale(lerp(fx_, tx_, t), lerp(fy_, ty_, t)); }

  private:
    bool relative_;
    float fx_ = 1, fy_ = 1, tx_ = 1, ty_ = 1, sx_, sy_;
};

class RotateTo : public Interval {
  public:
    RotateTo(double d, float deg, bool relative) : Interval(d), relative_(relative), deg_(deg) {}
    void start(Node* t) override {
        Interval::start(t);
        from_ = t->rotation();
        // The angle is not wrapped to the shorter way round: an absolute turn from 350 to 10 goes
        // back through 340 degrees.
        to_ = relative_ ? from_ + deg_ : deg_;
    }
    void update(double t) override { target_->setRotation(lerp(from_, to_, t)); }

  private:
    bool relative_;
    float from_ = 0, to_ = 0, deg_;
};

class FadeTo : public Interval {
  public:
    FadeTo(double d, uint8_t o) : Interval(d), to_(o) {}
    void start(Node* t) override {
        Interval::start(t);
        from_ = t->opacity();
    }
    void update(double t) override {
        long o = std::lround(lerp(float(from_), float(to_), t));
        // Easing can push t past 1: from 0 to 255 at t = 1.2, o is 306, which the bare cast would
        // wrap to 50, a nearly invisible node at the end of a fade in.
        target_->setOpacity(uint8_t(o < 0 ? 0 : (o > 255 ? 255 : o)));
    }

  private:
    uint8_t to_, from_ = 255;
};

class JumpTo : public Interval {
  public:
    // A negative count becomes 0. Then frac in update() stays 0 and the node moves in a straight
    // line.
    JumpTo(double d, Vec2 p, float h, int jumps, bool relative)
        : Interval(d), relative_(relative), height_(h), jumps_(jumps < 0 ? 0 : jumps), end_(p) {}
    void start(Node* t) override {
        Interval::start(t);
        from_ = t->position();
        // delta_ is always the whole way to go, whichever form was asked for; end_ is left alone
        // so that a restart can derive it again from the new position.
        delta_ = relative_ ? end_ : end_ - from_;
    }
    void update(double t) override {
        if (t == 1.0) {
            target_->setPosition(from_ + delta_);
            return;
        }
        double frac = std::fmod(t * jumps_, 1.0);
        // Each jump is a parabola over frac, with its peak of height_ at 0.5, laid on the straight
        // path. With 2 jumps of height 40, t = 0.25 gives frac 0.5 and 40 above the path; t = 0.5
        // gives frac 0, back on it.
        double y = height_ * 4.0 * frac * (1.0 - frac) + delta_.y * t;
        target_->setPosition(float(from_.x + delta_.x * t), float(from_.y + y));
    }

  private:
    bool relative_;
    Vec2 from_, delta_;
    float height_;
    int jumps_;
    Vec2 end_;
};

class DelayTime : public Interval {
  public:
    explicit DelayTime(double d) : Interval(d) {}
};

class Animate : public Interval {
  public:
    // The base is built before the members, so frames.size() is read before names_ takes the
    // vector. Four frames of 0.1 s in 2 loops last 0.8 s.
    Animate(std::vector<std::string> frames, double delay, unsigned loops)
        : Interval(double(frames.size()) * delay * loops),
          names_(std::move(frames)),
          delay_(delay),
          loops_(loops) {}
    void start(Node* t) override {
        Interval::start(t);
        // On a node that is not a sprite the action still runs for its full duration, but update()
        // changes nothing.
        sprite_ = dynamic_cast<Sprite*>(t);
        if (!sprite_) warnOnce("animate-not-sprite", "animate: the target is not a sprite");
        // Loaded at the first start only; a repeat reuses the textures, which this action holds
        // from then on.
        if (textures_.empty()) {
            for (const std::string& n : names_)
                textures_.push_back(Director::instance().textureSource().load(n));
        }
        // Forces the first update to set a texture even if it is the one shown last, as the
        // sprite's picture may have been changed between two runs.
        shown_ = -1;
    }
    void update(double t) override {
        if (!sprite_ || textures_.empty() || loops_ == 0) return;
        long count = long(textures_.size());
        long index;
        // The end needs its own case: with 4 frames and one loop, t = 1 gives slot 4, and 4 % 4
        // would jump back to the first frame. A delay of 0 must not reach the division.
        if (t >= 1.0 || delay_ <= 0) {
            index = count - 1;
        } else {
            // The frame whose slot holds the elapsed time, counted in exact frame slots.
            double slots = std::max(0.0, t) * duration_ / delay_ + Action::kTimeEpsilon;
            // Four frames of 0.1 s in 2 loops: t = 0.625 is 0.5 s, slot 5, so frame 1 of the
            // second loop. The epsilon keeps a time that rounding left just under a slot boundary
            // from showing the earlier frame again.
            index = long(std::floor(slots)) % count;
        }
        if (index != shown_) {
            sprite_->setTexture(textures_[size_t(index)]);
            shown_ = index;
        }
    }

  private:
    std::vector<std::string> names_;
    std::vector<TexturePtr> textures_;
    double delay_;
    unsigned loops_;
    Sprite* sprite_ = nullptr;
    long shown_ = -1;
};

class ProgressTo : public Interval {
  public:
    ProgressTo(double d, float p) : Interval(d), to_(p) {}
    void start(Node* t) override {
        Interval::start(t);
        bar_ = dynamic_cast<ProgressTarget*>(t);
        if (!bar_) warnOnce("progress-not-bar", "progressTo: the target has no percentage");
        from_ = bar_ ? bar_->percentage() : 0.f;
    }
    void update(double t) override {
        // The value is passed on unclamped, so an overshooting easing hands the bar a percentage
        // beyond to_.
        if (bar_) bar_->setPercentage(lerp(from_, to_, t));
    }

  private:
    float to_, from_ = 0;
    ProgressTarget* bar_ = nullptr;
};

}  // namespace

ActionPtr moveTo(float d, Vec2 p) {
    return std::make_unique<MoveTo>(Action::seconds(d), p, false);
}
ActionPtr moveBy(float d, Vec2 delta) {
    return std::make_unique<MoveTo>(Action::seconds(d), delta, true);
}
ActionPtr scaleTo(float d, float s) {
    return std::make_unique<ScaleTo>(Action::seconds(d), s, s, false);
}
ActionPtr scaleTo(float d, float sx, float sy) {
    return std::make_unique<ScaleTo>(Action::seconds(d), sx, sy, false);
}
ActionPtr scaleBy(float d, float s) {
    return std::make_unique<ScaleTo>(Action::seconds(d), s, s, true);
}
ActionPtr scaleBy(float d, float sx, float sy) {
    return std::make_unique<ScaleTo>(Action::seconds(d), sx, sy, true);
}
ActionPtr rotateTo(float d, float deg) {
    return std::make_unique<RotateTo>(Action::seconds(d), deg, false);
}
ActionPtr rotateBy(float d, float deg) {
    return std::make_unique<RotateTo>(Action::seconds(d), deg, true);
}
// Starts from the opacity the node has, not from 0: a node already at 255 shows no change.
ActionPtr fadeIn(float d) {
    return std::make_unique<FadeTo>(Action::seconds(d), 255);
}
ActionPtr fadeOut(float d) {
    return std::make_unique<FadeTo>(Action::seconds(d), 0);
}
ActionPtr fadeTo(float d, uint8_t o) {
    return std::make_unique<FadeTo>(Action::seconds(d), o);
}
ActionPtr jumpBy(float d, Vec2 delta, float h, int jumps) {
    return std::make_unique<JumpTo>(Action::seconds(d), delta, h, jumps, true);
}
ActionPtr jumpTo(float d, Vec2 p, float h, int jumps) {
    return std::make_unique<JumpTo>(Action::seconds(d), p, h, jumps, false);
}
ActionPtr delayTime(float d) {
    return std::make_unique<DelayTime>(Action::seconds(d));
}
// The delay of one frame is converted, not the total; Animate multiplies it up itself.
ActionPtr animate(std::vector<std::string> frames, float delayPerUnit, unsigned loops) {
    return std::make_unique<Animate>(std::move(frames), Action::seconds(delayPerUnit), loops);
}
ActionPtr progressTo(float d, float percent) {
    return std::make_unique<ProgressTo>(Action::seconds(d), percent);
}

}  // namespace qe
