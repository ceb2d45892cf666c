// Every scene class of the game by name. A step scene written later replaces its `nullptr`
// (played by a PlaceholderStep until then) with its factory, and includes its header here.
#include "app/LoadingScreen.h"
#include "app/SceneFlow.h"
#include "menus/HelloWorld.h"
#include "menus/LevelScreen.h"
#include "steps/AppleView.h"
#include "steps/ChocolateView.h"
#include "steps/DecorationView.h"
#include "steps/EatView.h"
#include "steps/FillingView3.h"
#include "steps/FillingView4.h"
#include "steps/FridgeView.h"
#include "steps/FruitCutting.h"
#include "steps/MakingView1.h"
#include "steps/MakingView2.h"
#include "steps/MakingView3.h"
#include "steps/MixerView.h"
#include "steps/SelectionView.h"

namespace SceneFlow {

const std::vector<Entry>& sceneList() {
    static const std::vector<Entry> list = {
        {"LoadingScreen", &LoadingScreen::createScene},
        {"HelloWorld", &HelloWorld::createScene},
        {"LevelScreen", &LevelScreen::createScene},
        {"AppleView", &AppleView::createScene},
        {"ChocolateView", &ChocolateView::createScene},
        {"DecorationView", &DecorationView::createScene},
        {"EatView", &EatView::createScene},
        {"FillingView3", &FillingView3::createScene},
        {"FillingView4", &FillingView4::createScene},
        {"FridgeView", &FridgeView::createScene},
        {"FruitCutting", &FruitCutting::createScene},
        {"MakingView1", &MakingView1::createScene},
        {"MakingView2", &MakingView2::createScene},
        {"MakingView3", &MakingView3::createScene},
        {"MixerView", &MixerView::createScene},
        {"SelectionView", &SelectionView::createScene},
    };
    return list;
}

}  // namespace SceneFlow
