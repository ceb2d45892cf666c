// Touches and keys as the scenes see them. Locations are in the running scene's space (the
// design space). A mouse on a desktop is touch id 0.
#pragma once

#include <functional>
#include <memory>

#include "engine/core/Geometry.h"

namespace qe {

enum class TouchPhase { Began, Moved, Ended, Cancelled };

struct Touch {
    int id = 0;
    Vec2 location;
    Vec2 previousLocation;
    Vec2 startLocation;
    Vec2 delta() const { return location - previousLocation; }
};

// One-by-one touch listener. A listener whose onTouchBegan returns true claims the touch: its
// moves and end then go to it (and to any other claimer). A swallowing claimer stops the
// touch from reaching the listeners below it. Delivered topmost node first (reverse draw
// order), to every running node of the top scene whether visible or not: hit tests are the
// listener's own business.
class TouchListener {
  public:
    static std::shared_ptr<TouchListener> create() { return std::make_shared<TouchListener>(); }

    std::function<bool(const Touch&)> onTouchBegan;
    std::function<void(const Touch&)> onTouchMoved;
    std::function<void(const Touch&)> onTouchEnded;
    std::function<void(const Touch&)> onTouchCancelled;
    bool swallowTouches = false;
    bool enabled = true;

    void setSwallowTouches(bool s) { swallowTouches = s; }
};

enum class KeyCode {
    Unknown,
    Back,  // Android back, AC Back, Escape and Backspace on a desktop
    Menu,
    Enter,
    Space,
    Left,
    Right,
    Up,
    Down,
};

class KeyListener {
  public:
    static std::shared_ptr<KeyListener> create() { return std::make_shared<KeyListener>(); }

    std::function<void(KeyCode)> onKeyPressed;
    std::function<void(KeyCode)> onKeyReleased;
    bool enabled = true;
};

}  // namespace qe
