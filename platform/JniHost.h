#pragma once

#include <jni.h>

#include <string>
#include <vector>

#include "platform/HostBridge.h"
#include "platform/HostLog.h"

namespace platform {

// The host bridge to an Android activity (or any Java class): every operation looks up one static
// method of the host class and calls it. When the class or the method is missing the call does
// nothing; an exception the Java side throws is logged and cleared so the VM stays usable.
// Every local reference made on the way is released before returning.
//
// The JNIEnv is taken from the VM on each call; a thread that is not attached yet is attached for
// that call only and detached again.
class JniHost : public HostBridge {
  public:
    // hostClass is the class's name as FindClass takes it, e.g. "org/quillamon/HostActivity"
    // (dots are accepted too). The VM must outlive the host.
    JniHost(JavaVM* vm, std::string hostClass, LogSink log = logToStderr);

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

    const std::string& hostClass() const { return hostClass_; }

  private:
    // Calls the static void method with the given strings as its arguments.
    void callStatic(const char* method, const char* signature,
                    const std::vector<const std::string*>& args = {});

    JavaVM* vm_;
    std::string hostClass_;
    LogSink log_;
};

// UTF-8 to UTF-16 as Java strings hold text. Bytes that are not well-formed UTF-8 become U+FFFD,
// so any text (a path with an emoji, a stray Latin-1 byte, an embedded NUL) arrives intact or
// visibly replaced instead of upsetting the VM, which NewStringUTF's modified UTF-8 would.
std::u16string utf8ToUtf16(const std::string& text);

}  // namespace platform
