// A running scene under the test driver: the common start of the core tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Scene.h"
#include "engine/testing/FreshEngine.h"
#include "engine/testing/TestDriver.h"

class CoreFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        qe::testing::freshEngine();
        driver = std::make_unique<qe::TestDriver>();
        scene = qe::Scene::create();
        driver->run(scene);
    }
    void TearDown() override {
        scene.reset();
        driver.reset();
        qe::testing::freshEngine();
    }
    std::unique_ptr<qe::TestDriver> driver;
    std::shared_ptr<qe::Scene> scene;
};
