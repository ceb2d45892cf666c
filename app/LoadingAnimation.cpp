#include "app/LoadingAnimation.h"

#include "engine/core/Actions.h"
#include "engine/core/Layer.h"
#include "engine/core/Sprite.h"

// Stand-in until the skeletal player is available ("skeleton.json" / "skeleton.atlas",
// animation "animation" on track 0, looping): a pale backdrop with a turning light.
std::shared_ptr<qe::Node> makeLoadingAnimation() {
    auto root = qe::Node::create();
    root->setName("LoadingAnimation");
    auto backdrop = qe::LayerColor::create({170, 220, 245, 255}, 768, 1024);
    root->addChild(backdrop);
    auto light = qe::Sprite::create("ms_light.png");
    light->setPosition(384, 480);
    light->runAction(qe::repeatForever(qe::rotateBy(2.0f, 360.f)));
    root->addChild(light);
    return root;
}
