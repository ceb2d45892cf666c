// Every scene class of the game, by its record function. A new scene class writes its record
// beside itself and adds one line here; the list is explicit so no linker can drop a scene.
#include "app/LoadingScreen.h"
#include "app/SceneRecord.h"
#include "menus/Ad_Popup.h"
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

namespace SceneRegistry {

std::vector<SceneRecord> gameRecords() {
    SceneRecord (*const records[])() = {
        &LoadingScreen::record,  &HelloWorld::record,    &LevelScreen::record,
        &Ad_Popup::record,       &AppleView::record,     &ChocolateView::record,
        &DecorationView::record, &EatView::record,       &FillingView3::record,
        &FillingView4::record,   &FridgeView::record,    &FruitCutting::record,
        &MakingView1::record,    &MakingView2::record,   &MakingView3::record,
        &MixerView::record,      &SelectionView::record,
    };
    std::vector<SceneRecord> out;
    for (auto record : records) out.push_back(record());
    return out;
}

}  // namespace SceneRegistry
