/*
 * Turns every host operation into an entry appended to calls_, so a test can check afterwards what
 * was asked for, in which order and with which arguments. The overrides all go through record, and
 * names, count and last read that same list without changing it.
 */
#include "platform/RecordingHost.h"

#include <algorithm>

namespace platform {

// Prints one call as op("a", "b"), or op() without arguments. Quotes inside an argument are not
// escaped, so the text is for reading, not for parsing back.
std::ostream& operator<<(std::ostream& out, const HostCall& call) {
    out << call.op << '(';
    for (std::size_t i = 0; i < call.args.size(); ++i) {
        if (i) out << ", ";
        out << '"' << call.args[i] << '"';
    }
    return out << ')';
}

void RecordingHost::record(const char* op, std::vector<std::string> args) {
    calls_.push_back(HostCall{op, std::move(args)});
}

void RecordingHost::imsShowMoreGames() {
    record("imsShowMoreGames");
}
void RecordingHost::imsShowBannerAds() {
    record("imsShowBannerAds");
}
void RecordingHost::imsHideBannerAds() {
    record("imsHideBannerAds");
}
void RecordingHost::imsShowRectBannerAds() {
    record("imsShowRectBannerAds");
}
void RecordingHost::imsHideRectBannerAds() {
    record("imsHideRectBannerAds");
}
void RecordingHost::imsShowInterstitialAds() {
    record("imsShowInterstitialAds");
}
void RecordingHost::imsShowShare(const std::string& title, const std::string& link,
                                 const std::string& text1, const std::string& text2,
                                 const std::string& picturePath) {
    // The order is that of the parameters; a test comparing args relies on it, with the picture
    // path at index 4.
    record("imsShowShare", {title, link, text1, text2, picturePath});
}
void RecordingHost::imsExitByBackKey() {
    record("imsExitByBackKey");
}
void RecordingHost::imsShowPopupAds() {
    record("imsShowPopupAds");
}
void RecordingHost::imsShowApplovinVideoAds() {
    record("imsShowApplovinVideoAds");
}

std::vector<std::string> RecordingHost::names() const {
    std::vector<std::string> out;
    out.reserve(calls_.size());
    for (const auto& call : calls_) out.push_back(call.op);
    return out;
}

std::size_t RecordingHost::count(std::string_view op) const {
    return static_cast<std::size_t>(std::count_if(
        calls_.begin(), calls_.end(), [op](const HostCall& call) { return call.op == op; }));
}

// Searches from the newest entry back. The pointer refers into calls_, so a further recorded call
// or clear() can leave it dangling.
const HostCall* RecordingHost::last(std::string_view op) const {
    for (auto it = calls_.rbegin(); it != calls_.rend(); ++it) {
        if (it->op == op) return &*it;
    }
    return nullptr;
}

}  // namespace platform
