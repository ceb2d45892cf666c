/*
 * Carries the application from configuration through launch, background trips and shutdown by
 * passing each event to the engine's shared director and audio objects. Configuration installs the
 * particle file reader; launch then checks the scene table, sets the global scale factors that
 * scenes use for layout, and starts the first scene and the music.
 */
#include "app/AppDelegate.h"

#include "app/Globals.h"
#include "app/LoadingScreen.h"
#include "app/SceneRecord.h"
#include "engine/audio/Audio.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/render/ParticleSystem.h"
#include "engine/storage/FileSystem.h"
#include "toolkit/PerfectTouchTest.h"

void useAssetFolderForParticles() {
    // The lambda captures nothing and asks for the shared file system on each read, so no
    // reference to it is kept here.
    qe::ParticleSystem::setFileReader([](const std::string& name, std::vector<uint8_t>& out) {
        return qe::FileSystem::shared().readAsset(name, out);
    });
}

bool AppDelegate::configure(const qe::Options& options) {
    useAssetFolderForParticles();
    return qe::Application::configure(options);
}

bool AppDelegate::applicationDidFinishLaunching() {
    // A flow row leading nowhere would strand a child mid-level: refuse to start instead.
    if (!SceneRegistry::checkAtStart()) return false;
    qe::Director& director = qe::Director::instance();
    // No design resolution is set yet: the visible size is the screen's size in pixels.
    const qe::Size screen = director.frameSize();
    // A 1080 x 1920 screen gives 1.40625 across, 1.875 down (0.0009765625 is 1/1024) and a mean of
    // 1.640625.
    SCALE_RATIO_X = screen.width / kDesignWidth;
    SCALE_RATIO_Y = screen.height * 0.0009765625f;
    SCALE_RATIO = (SCALE_RATIO_X + SCALE_RATIO_Y) * 0.5f;

    director.setAnimationInterval(1.0 / 60.0);
    director.setDesignResolution(kDesignWidth, kDesignHeight);

    director.runWithScene(LoadingScreen::createScene());

    qe::Audio& audio = qe::Audio::instance();
    audio.playMusic("BG.mp3", true);
    audio.setMusicVolume(0.1f);
    return true;
}

void AppDelegate::applicationDidEnterBackground() {
    qe::Director::instance().stopAnimation();
    qe::Audio::instance().pauseMusic();
}

void AppDelegate::applicationWillEnterForeground() {
    qe::Director::instance().startAnimation();
    qe::Audio::instance().resumeMusic();
}

void AppDelegate::applicationWillTerminate() {
    PerfectTouchTest::releaseShared();
}

std::string AppDelegate::runningSceneName() const {
    qe::Scene* scene = qe::Director::instance().runningScene();
    if (!scene) return {};
    // Only direct children are searched, in order, and unnamed ones are skipped.
    for (const auto& child : scene->children())
        if (!child->name().empty()) return child->name();
    return {};
}
