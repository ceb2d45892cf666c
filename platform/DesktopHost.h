#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/HostBridge.h"
#include "platform/HostLog.h"

namespace platform {

// The host on a desktop: there are no advertising slots or more-games page, so those calls only
// log. Sharing copies the picture into the user's pictures folder under a fresh name and opens
// the copy with the desktop's viewer; the back key on the menu quits the program.
//
// Programs are started with posix_spawnp and their arguments as separate words, never through a
// shell, so no path can turn into a command.
class DesktopHost : public HostBridge {
  public:
    struct Options {
        // Opens a file: run as `viewer <path>` without waiting.
        std::string viewer = "xdg-open";
        // Prints the pictures folder: run as `picturesDirProgram PICTURES`.
        std::string picturesDirProgram = "xdg-user-dir";
        LogSink log = logToStderr;
    };

    // quit is called by imsExitByBackKey; the desktop program passes one that ends its main loop.
    explicit DesktopHost(std::function<void()> quit);
    DesktopHost(std::function<void()> quit, Options options);
    ~DesktopHost() override;
    DesktopHost(const DesktopHost&) = delete;
    DesktopHost& operator=(const DesktopHost&) = delete;

    void imsShowMoreGames() override;
    void imsShowBannerAds() override;
    void imsHideBannerAds() override;
    void imsShowRectBannerAds() override;
    void imsHideRectBannerAds() override;
    void imsShowInterstitialAds() override;
    void imsShowShare(const std::string& title, const std::string& link, const std::string& text1,
                      const std::string& text2, const std::string& picturePath) override;
    void imsExitByBackKey() override;
    void imsShowPopupAds() override;
    void imsShowApplovinVideoAds() override;

    // The folder shares are copied into: the XDG pictures folder, or $HOME/Pictures when there is
    // none. Empty when not even a home folder is known.
    std::string picturesDir() const;

    // The path of the last copy a share made (empty before the first one).
    const std::string& lastSharedPath() const { return lastShared_; }

    // Collects viewers that have finished (without blocking) and returns how many still run.
    // Every share does this too, so finished viewers never pile up as zombies.
    std::size_t reapViewers();

  private:
    void note(const char* what) const;
    std::string copyIntoPictures(const std::string& source);
    void openViewer(const std::string& path);

    std::function<void()> quit_;
    Options options_;
    std::vector<pid_t> viewers_;
    std::string lastShared_;
};

}  // namespace platform
