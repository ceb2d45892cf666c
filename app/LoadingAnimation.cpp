/*
 * Hands back the skeleton already playing, as a plain Node, so callers need no skeleton header.
 */
#include "app/LoadingAnimation.h"

#include "engine/skeleton/SkeletonNode.h"

std::shared_ptr<qe::Node> makeLoadingAnimation() {
    auto skeleton = qe::SkeletonNode::create("skeleton.json", "skeleton.atlas", 1.0f);
    skeleton->setName("LoadingAnimation");
    skeleton->clearTrack(0);
    skeleton->setAnimation(0, "animation", true);
    return skeleton;
}
