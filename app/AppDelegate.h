// The game's application object: the launch sequence and the trips to the background and back.
#pragma once

#include <string>

#include "engine/desktop/Application.h"

// Particle files are read by name from the asset folders (FileSystem::shared()), like every
// other asset. configure() installs this; tests that build scenes call it themselves.
void useAssetFolderForParticles();

class AppDelegate : public qe::Application {
  public:
    static constexpr float kDesignWidth = 768.f;
    static constexpr float kDesignHeight = 1024.f;

    bool configure(const qe::Options& options) override;
    // Scale factors from the screen's pixel size, 60 frames a second, the 768 x 1024 design
    // space with exact fit, the first loading screen (no transition) and the background music.
    bool applicationDidFinishLaunching() override;
    // Stops the frame loop, then pauses the music.
    void applicationDidEnterBackground() override;
    // Starts the frame loop, then resumes the music (silent when the sound switch is off, since
    // its volume is 0 then).
    void applicationWillEnterForeground() override;
    // Lets go of the pixel touch test's shared render target.
    void applicationWillTerminate() override;
    // The class name of the running scene's game layer ("" if none).
    std::string runningSceneName() const override;
};
