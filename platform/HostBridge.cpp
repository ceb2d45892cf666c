/*
 * Keeps the current host in a slot held by the current engine and falls back to a shared
 * do-nothing host when the slot is missing or empty. setHost() swaps the slot's content and host()
 * reads it on each call, so callers get a usable reference either way.
 */
#include "platform/HostBridge.h"

#include "engine/services/Engine.h"
#include "platform/HostLog.h"

namespace platform {

namespace {

void noHost(const char* what) {
    logToStderr(LogLevel::Debug, std::string("no host installed: ") + what + " ignored");
}

// Built on first use and kept until the program exits, so references to it outlast an engine.
NullHost& nullHost() {
    static NullHost instance;
    return instance;
}

// The installed host is held by the current engine and goes first when it shuts down.
struct InstalledHost {
    std::unique_ptr<HostBridge> host;
};

std::unique_ptr<HostBridge>& installed() {
    return qe::Engine::current().get<InstalledHost>(qe::ServiceStage::Game, "host").host;
}

}  // namespace

void NullHost::imsShowMoreGames() {
    noHost("more games");
}
void NullHost::imsShowBannerAds() {
    noHost("show banner");
}
void NullHost::imsHideBannerAds() {
    noHost("hide banner");
}
void NullHost::imsShowRectBannerAds() {
    noHost("show rectangle banner");
}
void NullHost::imsHideRectBannerAds() {
    noHost("hide rectangle banner");
}
void NullHost::imsShowInterstitialAds() {
    noHost("interstitial");
}
void NullHost::imsShowShare(const std::string&, const std::string&, const std::string&,
                            const std::string&, const std::string& picturePath) {
    noHost(("share of " + picturePath).c_str());
}
void NullHost::imsExitByBackKey() {
    noHost("exit");
}
void NullHost::imsShowPopupAds() {
    noHost("popup ad");
}
void NullHost::imsShowApplovinVideoAds() {
    noHost("video ad");
}

// Uses find and accepts a null result, so asking for the host works before one is installed.
HostBridge& host() {
    InstalledHost* installedHost = qe::Engine::current().find<InstalledHost>();
    if (installedHost && installedHost->host) return *installedHost->host;
    return nullHost();
}

std::unique_ptr<HostBridge> setHost(std::unique_ptr<HostBridge> next) {
    auto& current = installed();
    // Ownership moves out before the slot is refilled, so the old host is not destroyed here; the
    // caller decides when it goes.
    std::unique_ptr<HostBridge> previous = std::move(current);
    current = std::move(next);
    return previous;
}

}  // namespace platform
