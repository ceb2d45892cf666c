#pragma once

#include <string>

#include "platform/HostBridge.h"

namespace platform {

// The host in a browser. Every way out of the game waits for the page's parental gate,
// window.quillamonGate(onPass), and does nothing when the gate is missing or not passed:
//   - share: the decorated picture through the Web Share API when the browser can share files,
//     else as a download;
//   - more games: opens window.quillamonMoreGamesUrl in a new tab when the page sets one;
//   - the back key on the menu: leaves the page (back in the history, else closes the tab).
// Advertisements do nothing.
class WebHost : public HostBridge {
  public:
    void imsShowMoreGames() override;
    void imsShowBannerAds() override {}
    void imsHideBannerAds() override {}
    void imsShowRectBannerAds() override {}
    void imsHideRectBannerAds() override {}
    void imsShowInterstitialAds() override {}
    void imsShowShare(const std::string& title, const std::string& link, const std::string& text1,
                      const std::string& text2, const std::string& picturePath) override;
    void imsExitByBackKey() override;
    void imsShowPopupAds() override {}
    void imsShowApplovinVideoAds() override {}
};

}  // namespace platform
