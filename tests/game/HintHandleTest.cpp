// A scene holds its hint hand through a NodeRef: when the hand is removed (a newer hand, the
// hint cleared) the scene's handle reads null instead of pointing at a freed sprite.
#include "GameTestSupport.h"
#include "toolkit/GeneratorClass.h"
#include "toolkit/StepScene.h"

using gametest::GameTest;

namespace {

class HintingStep : public StepScene {
  public:
    HintingStep() : StepScene("FridgeView") {}
    static std::shared_ptr<qe::Scene> createScene() {
        return makeScene<HintingStep>("HintingStep");
    }
    using StepScene::hint;
    using StepScene::hintHand;

  protected:
    bool buildContent() override {
        hint({100, 100}, {300, 300}, 0.5f);
        return true;
    }
};

using HintHandleTest = GameTest;

TEST_F(HintHandleTest, TheScenesHandleReadsNullOnceTheHandIsRemoved) {
    drv.run(HintingStep::createScene());
    HintingStep* scene = layer<HintingStep>();
    ASSERT_NE(scene, nullptr);
    qe::Sprite* first = scene->hintHand();
    ASSERT_NE(first, nullptr);
    const qe::NodeRef<qe::Sprite> firstRef = first;
    EXPECT_EQ(scene->getChildByTag(GeneratorClass::kHintTag), first);
    drv.advance(1.0);
    EXPECT_TRUE(scene->hintHand()->isVisible());

    // A newer hand takes the old one's place: the handle follows the newer one.
    scene->hint({200, 200}, {400, 400}, 0.f);
    qe::Sprite* second = scene->hintHand();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(firstRef.get(), nullptr) << "the replaced hand is gone";
    EXPECT_EQ(scene->getChildByTag(GeneratorClass::kHintTag), second);

    // Removed by the sprite factory, which knows nothing of the scene's handle.
    Gen.ClearInstruction(scene);
    EXPECT_EQ(scene->getChildByTag(GeneratorClass::kHintTag), nullptr);
    EXPECT_EQ(scene->hintHand(), nullptr);
    drv.advance(1.0);
    EXPECT_EQ(scene->hintHand(), nullptr);
}

}  // namespace
