// The scene factory every scene class uses: an engine scene holding one freshly built layer.
//
//   static std::shared_ptr<qe::Scene> createScene() { return makeScene<HelloWorld>("HelloWorld"); }
//
// The layer is named after its class (logs, frame files, tests find it by name). When its init()
// fails the layer is dropped and the scene comes back empty.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "engine/core/Scene.h"

template <class T, class... Args>
std::shared_ptr<qe::Scene> makeScene(const std::string& name, Args&&... args) {
    auto scene = qe::Scene::create();
    auto layer = std::make_shared<T>(std::forward<Args>(args)...);
    layer->setName(name);
    if (layer->init()) scene->addChild(std::move(layer));
    return scene;
}

// The game layer of a scene built by makeScene (its first child), or null.
template <class T>
T* sceneLayer(qe::Scene* scene) {
    if (!scene || scene->children().empty()) return nullptr;
    return dynamic_cast<T*>(scene->children().front().get());
}
