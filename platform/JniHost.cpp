/*
 * Forwards each host request to a static Java method through callStatic(), which gets a JNIEnv for
 * the thread, finds class and method, converts the arguments to Java strings, makes the call and
 * clears what it raised. Strings pass through utf8ToUtf16(), which replaces malformed bytes.
 * Failures end in a log line and do not reach the game.
 */
#include "platform/JniHost.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace platform {

namespace {

// The JNIEnv of the calling thread for the lifetime of the scope.
class EnvScope {
  public:
    explicit EnvScope(JavaVM* vm) : vm_(vm) {
        // A null VM leaves env_ null, which callStatic() reports and skips.
        if (!vm_) return;
        void* env = nullptr;
        jint got = vm_->GetEnv(&env, JNI_VERSION_1_6);
        if (got == JNI_OK) {
            env_ = static_cast<JNIEnv*>(env);
        } else if (got == JNI_EDETACHED) {
            if (vm_->AttachCurrentThread(&env, nullptr) == JNI_OK) {
                env_ = static_cast<JNIEnv*>(env);
                // Marks only an attachment made here, so the destructor never detaches a thread
                // that was already attached.
                attached_ = true;
            }
        }
    }
    ~EnvScope() {
        if (attached_) vm_->DetachCurrentThread();
    }
    EnvScope(const EnvScope&) = delete;
    EnvScope& operator=(const EnvScope&) = delete;

    JNIEnv* env() const { return env_; }

  private:
    JavaVM* vm_;
    JNIEnv* env_ = nullptr;
    bool attached_ = false;
};

constexpr const char* kVoid = "()V";
// Five strings, void result: the count must match the arguments imsShowShare passes, since JNI
// does not check them.
constexpr const char* kShare =
    "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V";

}  // namespace

std::u16string utf8ToUtf16(const std::string& text) {
    std::u16string out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        unsigned char b = s[i];
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        // Length, smallest allowed value of the code point and the lead byte's payload.
        std::size_t len = 0;
        char32_t cp = 0;
        char32_t min = 0;
        // C0 and C1 could only start overlong forms and bytes above F4 would exceed U+10FFFF;
        // these and stray continuation bytes leave len at 0 and are replaced singly.
        if (b >= 0xC2 && b <= 0xDF) {
            len = 2, cp = b & 0x1F, min = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3, cp = b & 0x0F, min = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4, cp = b & 0x07, min = 0x10000;
        }
        // Counts the bytes accepted so far, lead byte included, and so how many to skip on
        // failure. E2 82 41 stops at used = 2, giving U+FFFD and then "A".
        std::size_t used = 1;
        bool ok = len != 0;
        for (; ok && used < len; ++used) {
            if (i + used >= n || (s[i + used] & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (s[i + used] & 0x3F);
        }
        // Rejects overlong forms, values past the Unicode range and encoded surrogates: E0 80 80
        // decodes to 0, below 0x800, and becomes one U+FFFD.
        if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        if (!ok) {
            // Replace the malformed prefix; the byte that broke it starts the next round.
            out.push_back(0xFFFD);
            i += std::max<std::size_t>(1, used);
            continue;
        }
        if (cp >= 0x10000) {
            // Splits into a surrogate pair: U+1F600 leaves 0xF600, whose upper bits 0x3D give D83D
            // and lower bits 0x200 give DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += len;
    }
    return out;
}

JniHost::JniHost(JavaVM* vm, std::string hostClass, LogSink log)
    : vm_(vm), hostClass_(std::move(hostClass)), log_(std::move(log)) {
    // FindClass wants slashes, so "org.quillamon.HostActivity" becomes
    // "org/quillamon/HostActivity".
    std::replace(hostClass_.begin(), hostClass_.end(), '.', '/');
    if (!log_) log_ = logToStderr;
}

void JniHost::callStatic(const char* method, const char* signature,
                         const std::vector<const std::string*>& args) {
    EnvScope scope(vm_);
    JNIEnv* env = scope.env();
    if (!env) {
        log_(LogLevel::Warning, std::string("no JNI environment for ") + method);
        return;
    }
    if (env->ExceptionCheck()) {
        // Not ours to swallow, and no JNI call may be made over it.
        log_(LogLevel::Warning, std::string("Java exception already pending; skipped ") + method);
        return;
    }

    jclass cls = env->FindClass(hostClass_.c_str());
    if (!cls) {
        // A failed lookup leaves a Java exception pending, which has to be cleared before further
        // JNI calls.
        env->ExceptionClear();
        log_(LogLevel::Debug, "host class " + hostClass_ + " not found; skipped " + method);
        return;
    }
    jmethodID id = env->GetStaticMethodID(cls, method, signature);
    if (!id) {
        env->ExceptionClear();
        env->DeleteLocalRef(cls);
        log_(LogLevel::Debug, "host class " + hostClass_ + " has no static " + method + signature);
        return;
    }

    // The jvalue array lets one call site serve any number of arguments.
    std::vector<jvalue> values(args.size());
    std::vector<jstring> strings;
    strings.reserve(args.size());
    bool made = true;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::u16string text = utf8ToUtf16(*args[i]);
        jstring str = nullptr;
        // jsize is a 32-bit signed int, so a longer text is refused instead of having its length
        // cut.
        if (text.size() <= static_cast<std::size_t>(INT_MAX)) {
            str = env->NewString(reinterpret_cast<const jchar*>(text.data()),
                                 static_cast<jsize>(text.size()));
        }
        if (!str) {
            made = false;
            break;
        }
        strings.push_back(str);
        values[i].l = str;
    }

    // The Java method runs only with its full set of arguments.
    if (made) {
        env->CallStaticVoidMethodA(cls, id, values.data());
        if (env->ExceptionCheck()) {
            env->ExceptionDescribe();
            env->ExceptionClear();
            log_(LogLevel::Warning, "host method " + std::string(method) + " threw; ignored");
        }
    } else {
        // A failed NewString leaves an exception pending; after a text refused for its length
        // there is none, and clearing does nothing.
        env->ExceptionClear();
        log_(LogLevel::Warning, std::string("could not make the arguments of ") + method);
    }

    // Also releases the strings made before a failure. Local references otherwise last until
    // native code returns to Java or the thread detaches, and would pile up on a long-running
    // thread.
    for (jstring str : strings) env->DeleteLocalRef(str);
    env->DeleteLocalRef(cls);
}

void JniHost::imsShowMoreGames() {
    callStatic("showMoreGames", kVoid);
}
void JniHost::imsShowBannerAds() {
    callStatic("showBanner", kVoid);
}
void JniHost::imsHideBannerAds() {
    callStatic("hideBanner", kVoid);
}
void JniHost::imsShowRectBannerAds() {
    callStatic("showRectangleBanner", kVoid);
}
void JniHost::imsHideRectBannerAds() {
    callStatic("hideRectangleBanner", kVoid);
}
void JniHost::imsShowInterstitialAds() {
    callStatic("showInterstitial", kVoid);
}
void JniHost::imsShowShare(const std::string& title, const std::string& link,
                           const std::string& text1, const std::string& text2,
                           const std::string& picturePath) {
    callStatic("Share", kShare, {&title, &link, &text1, &text2, &picturePath});
}
void JniHost::imsExitByBackKey() {
    callStatic("exitByBackKey", kVoid);
}
void JniHost::imsShowPopupAds() {
    callStatic("showPopupAds", kVoid);
}
// The Java side spells it this way.
void JniHost::imsShowApplovinVideoAds() {
    callStatic("showApplovinVedioAds", kVoid);
}

}  // namespace platform
