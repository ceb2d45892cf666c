#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/HostBridge.h"

namespace platform {

// One call the game made on the host: the operation's name as the game calls it
// ("imsShowShare", ...) and its arguments in order (empty for all but the share).
struct HostCall {
    std::string op;
    std::vector<std::string> args;

    bool operator==(const HostCall& other) const { return op == other.op && args == other.args; }
    bool operator!=(const HostCall& other) const { return !(*this == other); }
};

std::ostream& operator<<(std::ostream& out, const HostCall& call);

// A host for tests: keeps every call in order and does nothing else.
class RecordingHost : public HostBridge {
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

    const std::vector<HostCall>& calls() const { return calls_; }
    // The operation names alone, in call order.
    std::vector<std::string> names() const;
    std::size_t count(std::string_view op) const;
    // The latest call of op, or null when there was none.
    const HostCall* last(std::string_view op) const;
    void clear() { calls_.clear(); }

  private:
    void record(const char* op, std::vector<std::string> args = {});

    std::vector<HostCall> calls_;
};

}  // namespace platform
