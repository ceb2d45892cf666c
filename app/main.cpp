// The program: the game's application object on the engine's desktop runner with the desktop
// host bridge (or a host that only logs, for runs without a display), or in the browser on the
// web runner with the web host; and the autoplay driver when autoplay is asked for.
#include <memory>

#include "app/AppDelegate.h"
#include "app/Autoplay.h"
#include "engine/desktop/Application.h"
#include "engine/desktop/Options.h"
#include "platform/HostBridge.h"
#ifdef __EMSCRIPTEN__
#include "engine/web/WebRunner.h"
#include "platform/WebHost.h"
#else
#include "platform/DesktopHost.h"
#endif

namespace {

class Game : public AppDelegate {
  public:
    bool configure(const qe::Options& options) override {
#ifdef __EMSCRIPTEN__
        platform::setHost(std::make_unique<platform::WebHost>());
#else
        // A headless run must not open viewers or fill the user's pictures folder.
        if (!options.headless)
            platform::setHost(std::make_unique<platform::DesktopHost>([] { qe::requestQuit(); }));
#endif
        if (options.autoplay())
            autoplay_ = std::make_unique<Autoplay>(options.autoplayLevels, options.seed.value_or(1),
                                                   stdout, options.rounds.value_or(0));
        return AppDelegate::configure(options);
    }
    void afterUpdate(double gameSeconds) override {
        AppDelegate::afterUpdate(gameSeconds);
        if (!autoplay_) return;
        autoplay_->tick(gameSeconds);
        if (autoplay_->finished()) qe::requestQuit();
    }
    int exitCode() const override {
        return autoplay_ ? autoplay_->exitCode() : 0;
    }

  private:
    std::unique_ptr<Autoplay> autoplay_;
};

}  // namespace

#ifdef __EMSCRIPTEN__
int main() {
    // The frame loop runs after main has returned: the game must outlive it.
    static Game game;
    return qe::runWeb(game, "/assets");
}
#else
int main(int argc, char** argv) {
    Game game;
    // An installed or copied tree first, then the folder next to the program, then (for the
    // program in its build folder) the build's asset folder.
    const qe::ProgramInfo program{QUILLAMON_VERSION,
                                  {QUILLAMON_ASSETS_FROM_PROGRAM, "assets"},
                                  QUILLAMON_DEFAULT_ASSETS,
                                  QUILLAMON_BUILD_DIR};
    // The run's engine lets go of the host with its other services.
    return qe::runDesktop(argc, argv, game, program);
}
#endif
