/*
 * Checks the two hosts that need no Java VM: the built-in one that only logs, and the recording
 * one that other tests read back. The first two tests go through the process-wide host slot, so
 * they depend on its state: the default host must be in place when each begins, and the second
 * puts it back at its end. The recording tests use a local host and leave the slot alone.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/HostBridge.h"
#include "platform/RecordingHost.h"

namespace {

using platform::HostCall;
using platform::RecordingHost;

// With no host installed every call is answered by the built-in host, which says in one debug
// line what it ignored (so a desktop run shows what a phone would have done).
TEST(HostCurrent, DefaultHostSaysWhatEachCallIgnored) {
    platform::HostBridge& host = platform::host();
    // The pointer form of dynamic_cast gives null on a type mismatch, so a host left installed by
    // another test fails here and not in the text comparisons below.
    EXPECT_NE(dynamic_cast<platform::NullHost*>(&host), nullptr);
    const std::pair<std::function<void()>, std::string> calls[] = {
        {[&] { host.imsShowMoreGames(); }, "more games"},
        {[&] { host.imsShowBannerAds(); }, "show banner"},
        {[&] { host.imsHideBannerAds(); }, "hide banner"},
        {[&] { host.imsShowRectBannerAds(); }, "show rectangle banner"},
        {[&] { host.imsHideRectBannerAds(); }, "hide rectangle banner"},
        {[&] { host.imsShowInterstitialAds(); }, "interstitial"},
        {[&] { host.imsShowShare("t", "l", "", "", "/nowhere.png"); }, "share of /nowhere.png"},
        {[&] { host.imsExitByBackKey(); }, "exit"},
        {[&] { host.imsShowPopupAds(); }, "popup ad"},
        {[&] { host.imsShowApplovinVideoAds(); }, "video ad"},
    };
    for (const auto& c : calls) {
        testing::internal::CaptureStderr();
        c.first();
        const std::string said = testing::internal::GetCapturedStderr();
        // Comparing the whole captured text also proves that the call wrote exactly one line,
        // newline included, and nothing else to stderr.
        EXPECT_EQ(said, "quillamon: debug: no host installed: " + c.second + " ignored\n");
    }
}

TEST(HostCurrent, SetHostInstallsAndHandsBackThePrevious) {
    auto* first = new RecordingHost;
    // The slot takes ownership and the raw pointer stays for inspection. Null comes back because
    // the built-in host is not handed out as a previous one.
    EXPECT_EQ(platform::setHost(std::unique_ptr<platform::HostBridge>(first)), nullptr);
    platform::host().imsShowInterstitialAds();
    EXPECT_EQ(first->count("imsShowInterstitialAds"), 1u);

    auto* second = new RecordingHost;
    // Holding the returned pointer keeps the first host alive, so its calls can still be read
    // after the swap.
    std::unique_ptr<platform::HostBridge> previous =
        platform::setHost(std::unique_ptr<platform::HostBridge>(second));
    EXPECT_EQ(previous.get(), first);
    platform::host().imsExitByBackKey();
    // Still one call, the interstitial from before the swap: the exit request went to the second
    // host only.
    EXPECT_EQ(first->calls().size(), 1u);
    EXPECT_EQ(second->count("imsExitByBackKey"), 1u);

    // Null puts the do-nothing host back.
    EXPECT_EQ(platform::setHost(nullptr).get(), second);
    // The second host was destroyed with the temporary returned above, so its pointer must not be
    // used from here on.
    EXPECT_NE(dynamic_cast<platform::NullHost*>(&platform::host()), nullptr);
}

TEST(HostRecording, KeepsCallsInOrderWithArguments) {
    RecordingHost host;
    host.imsHideBannerAds();
    host.imsShowShare("Quillamon", "https://example.org", "", "", "/w/screenshot2.png");
    host.imsShowApplovinVideoAds();
    host.imsHideBannerAds();

    std::vector<HostCall> expected = {
        {"imsHideBannerAds", {}},
        {"imsShowShare", {"Quillamon", "https://example.org", "", "", "/w/screenshot2.png"}},
        {"imsShowApplovinVideoAds", {}},
        {"imsHideBannerAds", {}},
    };
    EXPECT_EQ(host.calls(), expected);
    EXPECT_EQ(host.names(),
              (std::vector<std::string>{"imsHideBannerAds", "imsShowShare",
                                        "imsShowApplovinVideoAds", "imsHideBannerAds"}));
    EXPECT_EQ(host.count("imsHideBannerAds"), 2u);
    EXPECT_EQ(host.count("imsShowBannerAds"), 0u);
    // Has to be an ASSERT, since the next line dereferences the result; last() gives null for a
    // name that was not recorded.
    ASSERT_NE(host.last("imsShowShare"), nullptr);
    EXPECT_EQ(host.last("imsShowShare")->args.back(), "/w/screenshot2.png");
    EXPECT_EQ(host.last("imsShowMoreGames"), nullptr);

    host.clear();
    EXPECT_TRUE(host.calls().empty());
    EXPECT_EQ(host.count("imsHideBannerAds"), 0u);
}

TEST(HostRecording, EveryOperationIsRecordedUnderItsOwnName) {
    RecordingHost host;
    host.imsShowMoreGames();
    host.imsShowBannerAds();
    host.imsHideBannerAds();
    host.imsShowRectBannerAds();
    host.imsHideRectBannerAds();
    host.imsShowInterstitialAds();
    host.imsShowShare("a", "b", "c", "d", "e");
    host.imsExitByBackKey();
    host.imsShowPopupAds();
    host.imsShowApplovinVideoAds();
    EXPECT_EQ(host.names(), (std::vector<std::string>{
                                "imsShowMoreGames", "imsShowBannerAds", "imsHideBannerAds",
                                "imsShowRectBannerAds", "imsHideRectBannerAds",
                                "imsShowInterstitialAds", "imsShowShare", "imsExitByBackKey",
                                "imsShowPopupAds", "imsShowApplovinVideoAds"}));
    EXPECT_EQ(host.last("imsShowShare")->args, (std::vector<std::string>{"a", "b", "c", "d", "e"}));
}

}  // namespace
