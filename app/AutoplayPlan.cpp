#include "app/AutoplayPlan.h"

#include <map>

namespace {

using K = Invitation::Kind;

// Where the screens put what they invite a finger to (design space).
constexpr qe::Vec2 kNextButton{700, 850};
constexpr qe::Vec2 kPlayButton{367, 172};
// Level buttons in the level screen's strip while it rests at x = 0. Levels 3 and 4 lie right
// of the screen: one drag of 640 brings level 3 in, a second one (the strip stops at -1087)
// level 4.
constexpr qe::Vec2 kLevelButton[4] = {
    {238, 588}, {649, 289}, {1142 - 640, 586}, {1584 - 1087, 300}};
constexpr qe::Vec2 kStripDragFrom{700, 150}, kStripDragTo{60, 150};

const std::map<std::string, std::vector<Invitation>>& table() {
    static const std::map<std::string, std::vector<Invitation>> rows = {
        {"LoadingScreen", {}},
        {"HelloWorld", {{K::TapWhenPulsing, kPlayButton, {}}}},
        {"LevelScreen",
         {
             {K::TapAfter, kLevelButton[0], {}, 4.6, 1},
             {K::TapAfter, kLevelButton[1], {}, 4.6, 2},
             {K::DragAfter, kStripDragFrom, kStripDragTo, 4.6, 3},
             {K::TapAfter, kLevelButton[2], {}, 6.0, 3},
             {K::DragAfter, kStripDragFrom, kStripDragTo, 4.6, 4},
             {K::DragAfter, kStripDragFrom, kStripDragTo, 6.0, 4},
             {K::TapAfter, kLevelButton[3], {}, 7.5, 4},
         }},
        // Any of the three mould shapes once they have slid in; the jug's hint follows.
        {"SelectionView",
         {
             {K::TapAfter, {}, {}, 3.0, 0, 0, {{134, 517}, {384, 488}, {632, 518}}},
             {K::TapWhenPulsing, kNextButton, {}},
         }},
        // Levels 2 and 3 choose a fruit from the plates shown first; the knife's hints follow.
        {"FruitCutting",
         {
             {K::TapAfter, {}, {}, 3.0, 2, 0, {{158, 641}, {389, 647}, {616, 644}}},
             {K::TapAfter, {}, {}, 3.0, 3, 0, {{158, 641}, {389, 647}, {616, 644}}},
             {K::TapWhenPulsing, kNextButton, {}},
         }},
        // Level four: the cup in the middle of the carousel, then next; on the second visit the
        // machine's tap hints lead and next follows the fill.
        {"FillingView4",
         {
             {K::TapAfter, {384, 350}, {}, 2.5, 4},
             {K::TapWhenPulsing, kNextButton, {}},
         }},
        // The exit popup is met only between levels of "--autoplay all": yes leads on.
        {"Ad_Popup", {{K::TapAfter, {200, 350}, {}, 0.5}}},
        // Pick an item (the candy's tap hint follows), then the next button once it pulses.
        {"DecorationView",
         {
             {K::TapItem, {}, {}, 2.5, 0, 0},
             {K::TapItem, {}, {}, 0.5, 0, 2},
             {K::TapWhenPulsing, kNextButton, {}},
         }},
        // A few bites, a photo, the share button on the photo, and the level is done.
        {"EatView",
         {
             {K::TapAfter, {384, 560}, {}, 1.5},
             {K::TapAfter, {350, 500}, {}, 2.0},
             {K::TapAfter, {420, 620}, {}, 2.5},
             {K::TapAfter, {168, 850}, {}, 3.0},
             {K::TapWhenPulsing, {384, 175}, {}},
             {K::Done, {}, {}, 0.5},
         }},
    };
    return rows;
}

}  // namespace

std::vector<Invitation> invitationsFor(const std::string& scene, int level) {
    std::vector<Invitation> out;
    auto it = table().find(scene);
    if (it == table().end()) {
        // A step scene: its next button pops in and pulses when the step is done.
        out.push_back({K::TapWhenPulsing, kNextButton, {}});
        return out;
    }
    for (const Invitation& inv : it->second)
        if (inv.level == 0 || inv.level == level) out.push_back(inv);
    return out;
}
