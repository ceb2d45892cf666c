// Level one played from the main menu to eating, in-process, on the real renderer, through
// injected touches only: the autoplay driver follows the hint hands and the screen's buttons.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "app/Autoplay.h"
#include "app/Globals.h"
#include "engine/audio/Audio.h"
#include "engine/audio/RecordingBackend.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/Random.h"
#include "engine/desktop/HeadlessRuntime.h"
#include "engine/render/Image.h"
#include "engine/storage/FileSystem.h"
#include "engine/testing/FreshEngine.h"
#include "platform/HostBridge.h"
#include "platform/RecordingHost.h"

namespace {

std::vector<std::string> sceneLines(const std::string& out) {
    std::vector<std::string> scenes;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("scene ", 0) == 0) scenes.push_back(line.substr(6));
    return scenes;
}

// A pixel at a design point of a full-screen picture (design space is y up, pictures y down).
qe::Color4B at(const qe::Image& image, int x, int y) {
    return image.pixel(x, image.height - 1 - y);
}

bool near(qe::Color4B a, qe::Color4B b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) < 24;
}

class Level1Playthrough : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/quillamon-playthrough-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        data_ = tmpl;
        struct stat st {};
        ASSERT_EQ(::stat((std::string(QUILLAMON_TEST_ASSET_DIR) + "/BG.mp3").c_str(), &st), 0)
            << "the asset folder is not built: " << QUILLAMON_TEST_ASSET_DIR;
        // A fresh engine and the game's globals at their initial values, then this run's.
        qe::testing::freshEngine();
        resetGlobalsForTest();
        qe::FileSystem::shared().setAssetSearchPaths({QUILLAMON_TEST_ASSET_DIR});
        qe::FileSystem::shared().setWritableFolder(data_);
        qe::Random::seed(7);
        auto audio = std::make_unique<qe::RecordingBackend>();
        audio_ = audio.get();
        qe::Audio::instance().setBackend(std::move(audio));
        auto host = std::make_unique<platform::RecordingHost>();
        host_ = host.get();
        platform::setHost(std::move(host));
    }
    void TearDown() override {
        qe::testing::freshEngine();
        std::error_code error;
        std::filesystem::remove_all(data_, error);
        if (error) ADD_FAILURE() << "cannot remove " << data_ << ": " << error.message();
    }

    std::string data_;
    qe::RecordingBackend* audio_ = nullptr;
    platform::RecordingHost* host_ = nullptr;
};

TEST_F(Level1Playthrough, MenuToEatingThroughTouchesOnly) {
    qe::HeadlessRuntime runtime;
    ASSERT_TRUE(runtime.create()) << runtime.error();
    AppDelegate app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());

    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    ASSERT_NE(out, nullptr);
    Autoplay autoplay({1}, 11, out);
    qe::Director& director = qe::Director::instance();
    // As in a fast headless run: the scene is drawn now and then; render targets (the
    // screenshot, the photo, the bites) draw when they are used.
    director.setDrawEvery(60);
    // Ten minutes of game time is far more than the level needs.
    for (int frame = 0; frame < 60 * 600 && !autoplay.finished(); ++frame) {
        director.mainLoop(director.animationInterval());
        autoplay.tick(director.totalTime());
    }
    std::fclose(out);
    std::string printed(text, size);
    free(text);

    ASSERT_TRUE(autoplay.finished()) << printed;
    EXPECT_EQ(autoplay.exitCode(), 0) << printed;
    const std::vector<std::string> expected = {"LoadingScreen",  "HelloWorld",    "LevelScreen",
                                               "LoadingScreen",  "MakingView1",   "SelectionView",
                                               "FridgeView",     "ChocolateView", "LoadingScreen",
                                               "DecorationView", "LoadingScreen", "EatView"};
    EXPECT_EQ(sceneLines(printed), expected) << printed;

    // The decoration scene's screenshot shows the candy over the kitchen, and the eating
    // scene's photo shows it bitten where the first bite went.
    const std::string screenshot = data_ + "/screenshot3.png";
    const std::string photo = data_ + "/1screenshot3.png";
    qe::Image shot, eaten, kitchen;
    ASSERT_TRUE(qe::loadPngFile(screenshot, shot));
    ASSERT_TRUE(qe::loadPngFile(photo, eaten));
    ASSERT_TRUE(qe::loadPngFile(std::string(QUILLAMON_TEST_ASSET_DIR) + "/V1_bg.png", kitchen));
    ASSERT_EQ(shot.width, 768);
    ASSERT_EQ(shot.height, 1024);
    ASSERT_EQ(eaten.width, 768);
    qe::Color4B candy = at(shot, 384, 560);
    EXPECT_EQ(candy.a, 255);
    EXPECT_FALSE(near(candy, at(kitchen, 384, 560))) << "no candy in the screenshot";
    EXPECT_FALSE(near(candy, at(eaten, 384, 560))) << "the first bite left no hole";
    const platform::HostCall* share = host_->last("imsShowShare");
    ASSERT_NE(share, nullptr);
    ASSERT_EQ(share->args.size(), 5u);
    EXPECT_EQ(share->args[4], screenshot);
}

}  // namespace
