#pragma once

#include <memory>
#include <string>

namespace platform {

// What the game asks of the app that hosts it: advertising slots, the more-games page, sharing a
// picture and leaving the app. No call returns anything and the game relies on no effect; a host
// that cannot do something simply does nothing. Called on the main thread only.
class HostBridge {
  public:
    virtual ~HostBridge() = default;

    virtual void imsShowMoreGames() = 0;
    virtual void imsShowBannerAds() = 0;
    virtual void imsHideBannerAds() = 0;
    virtual void imsShowRectBannerAds() = 0;
    virtual void imsHideRectBannerAds() = 0;
    virtual void imsShowInterstitialAds() = 0;
    // picturePath is the full path of the picture file to share.
    virtual void imsShowShare(const std::string& title, const std::string& link,
                              const std::string& text1, const std::string& text2,
                              const std::string& picturePath) = 0;
    virtual void imsExitByBackKey() = 0;
    virtual void imsShowPopupAds() = 0;
    virtual void imsShowApplovinVideoAds() = 0;
};

// A host that does nothing but write one debug line per call. The current host is one of these
// until setHost() installs another, so the game never needs a null check.
class NullHost : public HostBridge {
  public:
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
};

// The current host, held by the current engine (engine/services/Engine.h), which lets go of it
// first when it shuts down. The reference stays valid until the next setHost().
HostBridge& host();

// Installs a new current host and hands back the previous one (null when the previous one was
// the built-in NullHost). Passing null puts the NullHost back. Main thread only.
std::unique_ptr<HostBridge> setHost(std::unique_ptr<HostBridge> next);

}  // namespace platform
