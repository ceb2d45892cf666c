// The desktop program: the game's application object on the engine's desktop runner, with the
// desktop host bridge (or a host that only logs, for runs without a display), and the autoplay
// driver when --autoplay is given.
#include <memory>

#include "app/AppDelegate.h"
#include "app/Autoplay.h"
#include "engine/desktop/Application.h"
#include "engine/desktop/Options.h"
#include "platform/DesktopHost.h"
#include "platform/HostBridge.h"

namespace {

class DesktopGame : public AppDelegate {
  public:
    bool configure(const qe::Options& options) override {
        // A headless run must not open viewers or fill the user's pictures folder.
        if (!options.headless)
            platform::setHost(std::make_unique<platform::DesktopHost>([] { qe::requestQuit(); }));
        if (options.autoplay())
            autoplay_ =
                std::make_unique<Autoplay>(options.autoplayLevels, options.seed.value_or(1));
        return AppDelegate::configure(options);
    }
    void afterUpdate(double gameSeconds) override {
        AppDelegate::afterUpdate(gameSeconds);
        if (!autoplay_) return;
        autoplay_->tick(gameSeconds);
        if (autoplay_->finished()) qe::requestQuit();
    }
    int exitCode() const override { return autoplay_ ? autoplay_->exitCode() : 0; }

  private:
    std::unique_ptr<Autoplay> autoplay_;
};

}  // namespace

int main(int argc, char** argv) {
    DesktopGame game;
    // An installed or copied tree first, then the folder next to the program, then (for the
    // program in its build folder) the build's asset folder.
    const qe::ProgramInfo program{QUILLAMON_VERSION,
                                  {QUILLAMON_ASSETS_FROM_PROGRAM, "assets"},
                                  QUILLAMON_DEFAULT_ASSETS,
                                  QUILLAMON_BUILD_DIR};
    int code = qe::runDesktop(argc, argv, game, program);
    platform::setHost(nullptr);
    return code;
}
