// The JNI host against a real VM started in this process, with small Java host classes that
// record what they are called with.
#include <gtest/gtest.h>
#include <jni.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/JniHost.h"

namespace {

using platform::JniHost;
using platform::LogLevel;

// FindClass wants slashes between the package parts, so these names serve both the tests' own
// lookups and JniHost.
const char* const kRecording = "org/quillamon/testhost/RecordingActivity";
const char* const kPartial = "org/quillamon/testhost/PartialActivity";

JavaVM* gVm = nullptr;
// A JNIEnv is valid only on its own thread, here the one that created the VM. Code on another
// thread must get its own.
JNIEnv* gEnv = nullptr;

// A VM can be created only once per process, so every test shares this one.
class JvmEnvironment : public testing::Environment {
  public:
    void SetUp() override {
        // The option below keeps only a pointer into this string, so the string has to live until
        // JNI_CreateJavaVM returns.
        std::string classPath = std::string("-Djava.class.path=") + QUILLAMON_JNI_TEST_CLASSES;
        // With -Xrs the VM makes less use of operating system signals, leaving ones such as SIGINT
        // and SIGTERM to the test process.
        JavaVMOption options[] = {{const_cast<char*>(classPath.c_str()), nullptr},
                                  {const_cast<char*>("-Xrs"), nullptr}};
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_8;
        args.nOptions = sizeof options / sizeof options[0];
        args.options = options;
        // An option the VM does not know makes the start fail instead of being skipped silently.
        args.ignoreUnrecognized = JNI_FALSE;
        void* env = nullptr;
        jint rc = JNI_CreateJavaVM(&gVm, &env, &args);
        ASSERT_EQ(rc, JNI_OK) << "cannot start the Java VM";
        gEnv = static_cast<JNIEnv*>(env);
    }
    void TearDown() override {
        // The pointer is still null if the VM never started, and then there is nothing to destroy.
        if (gVm) gVm->DestroyJavaVM();
        gVm = nullptr;
        gEnv = nullptr;
    }
};

// The initialiser registers the environment before main runs, which is early enough for
// RUN_ALL_TESTS to call its SetUp. GoogleTest owns the object and deletes it, so nothing here may.
testing::Environment* const jvmEnvironment = testing::AddGlobalTestEnvironment(new JvmEnvironment);

// Copies the raw UTF-16 units, avoiding the modified UTF-8 of GetStringUTFChars. The length counts
// units, so a character outside the basic plane takes two, and an embedded NUL is kept. A null
// reference becomes a visible marker, distinct from an empty string.
std::u16string javaString(JNIEnv* env, jstring str) {
    if (!str) return u"<null>";
    std::u16string out(static_cast<std::size_t>(env->GetStringLength(str)), u'\0');
    env->GetStringRegion(str, 0, static_cast<jsize>(out.size()), reinterpret_cast<jchar*>(&out[0]));
    return out;
}

using Record = std::vector<std::u16string>;

// The test's own JNI calls check for exceptions too, or -Xcheck:jni would flag them.
bool threw(JNIEnv* env) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionDescribe();
    env->ExceptionClear();
    ADD_FAILURE() << "the test host class threw";
    return true;
}

// What RecordingActivity.records() holds: one row per call, the method name first.
std::vector<Record> recordingCalls() {
    JNIEnv* env = gEnv;
    std::vector<Record> out;
    jclass cls = env->FindClass(kRecording);
    if (!cls) {
        // A failed FindClass leaves an exception pending, which would make later JNI calls illegal
        // and trip the check in TearDown.
        env->ExceptionClear();
        ADD_FAILURE() << "RecordingActivity missing from the class path";
        return out;
    }
    // The signature describes a static method without parameters that returns String[][].
    jmethodID records = env->GetStaticMethodID(cls, "records", "()[[Ljava/lang/String;");
    auto rows = static_cast<jobjectArray>(env->CallStaticObjectMethod(cls, records));
    if (threw(env)) return out;
    for (jsize i = 0; i < env->GetArrayLength(rows); ++i) {
        auto row = static_cast<jobjectArray>(env->GetObjectArrayElement(rows, i));
        Record record;
        for (jsize j = 0; j < env->GetArrayLength(row); ++j) {
            auto str = static_cast<jstring>(env->GetObjectArrayElement(row, j));
            record.push_back(javaString(env, str));
            // No Java frame encloses this code, so no return to Java frees local references.
            // Releasing each one inside the loop keeps their number constant however many calls
            // were recorded.
            env->DeleteLocalRef(str);
        }
        env->DeleteLocalRef(row);
        out.push_back(std::move(record));
    }
    env->DeleteLocalRef(rows);
    env->DeleteLocalRef(cls);
    return out;
}

// Unlike recordingCalls, this reads a flat String[]: the partial class keeps one string for each
// call and no arguments.
std::vector<std::u16string> partialCalls() {
    JNIEnv* env = gEnv;
    std::vector<std::u16string> out;
    jclass cls = env->FindClass(kPartial);
    jmethodID records = env->GetStaticMethodID(cls, "records", "()[Ljava/lang/String;");
    auto rows = static_cast<jobjectArray>(env->CallStaticObjectMethod(cls, records));
    if (threw(env)) return out;
    for (jsize i = 0; i < env->GetArrayLength(rows); ++i) {
        auto str = static_cast<jstring>(env->GetObjectArrayElement(rows, i));
        out.push_back(javaString(env, str));
        env->DeleteLocalRef(str);
    }
    env->DeleteLocalRef(rows);
    env->DeleteLocalRef(cls);
    return out;
}

// The records are static and the classes stay loaded for the life of the shared VM, so without a
// reset one test would see the calls of the one before.
void resetClass(const char* name) {
    jclass cls = gEnv->FindClass(name);
    ASSERT_NE(cls, nullptr);
    gEnv->CallStaticVoidMethod(cls, gEnv->GetStaticMethodID(cls, "reset", "()V"));
    threw(gEnv);
    gEnv->DeleteLocalRef(cls);
}

// Each test starts with both record lists empty and must end with no exception pending on the main
// thread. Failures are observed through the sink, which is handed to every JniHost built here.
class JniHostTest : public testing::Test {
  protected:
    void SetUp() override {
        // Without a VM gEnv is null as well, so the test has to stop before resetClass uses it.
        ASSERT_NE(gVm, nullptr);
        resetClass(kRecording);
        resetClass(kPartial);
    }
    void TearDown() override { EXPECT_FALSE(gEnv->ExceptionCheck()) << "exception left pending"; }

    // Messages the host logged, for checking that a failure was noticed.
    std::vector<std::string> logged;
    // Captures the fixture itself, which outlives the hosts because they are locals of the test
    // bodies. The level is dropped, so tests can count and read messages but not tell their
    // severity.
    platform::LogSink sink = [this](LogLevel, const std::string& line) { logged.push_back(line); };
};

// Makes ten calls, one for each operation. The expected log counts build on that number: ten when
// every call fails, nine when a single one gets through.
void runEveryOperation(platform::HostBridge& host) {
    host.imsShowMoreGames();
    host.imsShowBannerAds();
    host.imsHideBannerAds();
    host.imsShowRectBannerAds();
    host.imsHideRectBannerAds();
    host.imsShowInterstitialAds();
    host.imsShowShare("Quillamon", "https://example.org/quillamon", "", "",
                      "/data/files/screenshot3.png");
    host.imsExitByBackKey();
    host.imsShowPopupAds();
    host.imsShowApplovinVideoAds();
}

TEST_F(JniHostTest, EveryOperationCallsItsStaticMethodInOrder) {
    JniHost host(gVm, kRecording, sink);
    runEveryOperation(host);
    // The rows carry the Java side's names, which differ from the bridge's: imsShowRectBannerAds
    // arrives as showRectangleBanner. Only Share has arguments, so the other rows hold a single
    // string.
    std::vector<Record> expected = {
        {u"showMoreGames"},
        {u"showBanner"},
        {u"hideBanner"},
        {u"showRectangleBanner"},
        {u"hideRectangleBanner"},
        {u"showInterstitial"},
        {u"Share", u"Quillamon", u"https://example.org/quillamon", u"", u"",
         u"/data/files/screenshot3.png"},
        {u"exitByBackKey"},
        {u"showPopupAds"},
        {u"showApplovinVedioAds"},
    };
    EXPECT_EQ(recordingCalls(), expected);
    // The streamed message is evaluated only on failure, when the list has at least one entry, so
    // front() is not called on an empty vector.
    EXPECT_TRUE(logged.empty()) << logged.front();
}

TEST_F(JniHostTest, DottedClassNameIsAccepted) {
    JniHost host(gVm, "org.quillamon.testhost.RecordingActivity", sink);
    host.imsShowInterstitialAds();
    EXPECT_EQ(recordingCalls(), std::vector<Record>{{u"showInterstitial"}});
}

// The input is a std::string and not a char pointer so that it can hold a NUL byte in the middle.
struct TextCase {
    const char* name;
    std::string utf8;
    std::u16string java;
};

// Share's texts arrive as the same characters, including ones that modified UTF-8 (what
// NewStringUTF reads) spells differently or cannot carry; broken bytes become U+FFFD.
TEST_F(JniHostTest, ShareTextsArriveIntactInOrder) {
    // The number of U+FFFD matters as well as their presence. The cut-off E5 86 is the start of a
    // valid sequence and gives one, while in C0 AF neither byte can start a character, so it gives
    // two. The encoded surrogate ED A0 80 is expected as one. The overlong literal is split before
    // its b because a hex escape would otherwise swallow that letter as another digit.
    const std::vector<TextCase> cases = {
        {"spaces and quotes", "/tmp/my pics/it's \"here\"; $(x).png",
         u"/tmp/my pics/it's \"here\"; $(x).png"},
        {"latin and cjk", "/home/z\xC3\xBC\x72ich/\xE5\x86\xB0.png",
         u"/home/z\u00FCrich/\u51B0.png"},
        {"outside the basic plane", "\xF0\x9F\x8D\xA6 ice", u"\U0001F366 ice"},
        {"embedded nul", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        {"stray latin-1 byte", "caf\xE9.png", u"caf\uFFFD.png"},
        {"cut-off sequence at the end", "x\xE5\x86", u"x\uFFFD"},
        {"overlong slash",
         "a\xC0\xAF"
         "b",
         u"a\uFFFD\uFFFDb"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD"},
        {"empty", "", u""},
    };
    JniHost host(gVm, kRecording, sink);
    for (const auto& c : cases) {
        // The case text goes in as both the first and the last argument, with plain strings
        // between, so a swapped or shifted argument shows up too.
        host.imsShowShare(c.utf8, "link", "t1", "t2", c.utf8);
    }
    auto calls = recordingCalls();
    // Stops here on a mismatch, because the loop indexes the recorded calls by case number.
    ASSERT_EQ(calls.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(calls[i],
                  (Record{u"Share", cases[i].java, u"link", u"t1", u"t2", cases[i].java}));
    }
}

TEST_F(JniHostTest, MissingOrMisshapenMethodsDoNothingAndLeaveVmUsable) {
    JniHost partial(gVm, kPartial, sink);
    runEveryOperation(partial);
    ASSERT_FALSE(gEnv->ExceptionCheck());
    // Only the one method with the right name, signature and static-ness was called.
    EXPECT_EQ(partialCalls(), std::vector<std::u16string>{u"showMoreGames"});
    // Ten operations less the one that worked: each failed lookup is logged.
    EXPECT_EQ(logged.size(), 9u);

    // A lookup that left an exception behind would break this next host, so a normal call proves
    // the VM is still usable.
    JniHost full(gVm, kRecording, sink);
    full.imsShowShare("t", "l", "", "", "/p.png");
    EXPECT_EQ(recordingCalls(), (std::vector<Record>{{u"Share", u"t", u"l", u"", u"", u"/p.png"}}));
}

TEST_F(JniHostTest, MissingClassDoesNothing) {
    JniHost host(gVm, "org/quillamon/testhost/NoSuchActivity", sink);
    runEveryOperation(host);
    ASSERT_FALSE(gEnv->ExceptionCheck());
    // One message for each of the ten operations.
    EXPECT_EQ(logged.size(), 10u);
    JniHost full(gVm, kRecording, sink);
    full.imsShowBannerAds();
    EXPECT_EQ(recordingCalls(), std::vector<Record>{{u"showBanner"}});
}

// The call is made twice because the VM marks a class as erroneous once its initialiser has
// failed, so the second attempt fails with a different error. Both must be cleared.
TEST_F(JniHostTest, ClassThatFailsToInitialiseDoesNothing) {
    JniHost host(gVm, "org/quillamon/testhost/BrokenInitActivity", sink);
    host.imsShowMoreGames();  // ExceptionInInitializerError
    ASSERT_FALSE(gEnv->ExceptionCheck());
    host.imsShowMoreGames();  // NoClassDefFoundError from then on
    ASSERT_FALSE(gEnv->ExceptionCheck());
    JniHost full(gVm, kRecording, sink);
    full.imsShowMoreGames();
    EXPECT_EQ(recordingCalls(), std::vector<Record>{{u"showMoreGames"}});
}

TEST_F(JniHostTest, ExceptionThrownByHostIsClearedAndLogged) {
    JniHost host(gVm, "org/quillamon/testhost/ThrowingActivity", sink);
    host.imsShowMoreGames();
    ASSERT_FALSE(gEnv->ExceptionCheck());
    host.imsShowShare("t", "l", "", "", "/p.png");
    ASSERT_FALSE(gEnv->ExceptionCheck());
    host.imsShowBannerAds();
    ASSERT_FALSE(gEnv->ExceptionCheck());
    // Guards the index below. Entry 1 belongs to the second call, the share, whose message has to
    // name the Java method.
    ASSERT_EQ(logged.size(), 3u);
    EXPECT_NE(logged[1].find("Share"), std::string::npos) << logged[1];

    JniHost full(gVm, kRecording, sink);
    full.imsExitByBackKey();
    EXPECT_EQ(recordingCalls(), std::vector<Record>{{u"exitByBackKey"}});
}

TEST_F(JniHostTest, PendingExceptionOfTheCallerIsLeftAlone) {
    jclass error = gEnv->FindClass("java/lang/IllegalStateException");
    ASSERT_NE(error, nullptr);
    // The exception stays pending on this thread, and very few JNI functions may be called in that
    // state. The host is therefore expected to make no Java call, log once and leave the exception
    // for its owner.
    gEnv->ThrowNew(error, "the caller's own");
    JniHost host(gVm, kRecording, sink);
    host.imsShowBannerAds();
    ASSERT_TRUE(gEnv->ExceptionCheck());
    // Has to come before recordingCalls, which makes JNI calls of its own, and before TearDown,
    // which fails on a pending exception.
    gEnv->ExceptionClear();
    gEnv->DeleteLocalRef(error);
    EXPECT_TRUE(recordingCalls().empty());
    EXPECT_EQ(logged.size(), 1u);
}

// Many calls from a thread that has no enclosing Java frame: local references that were not
// released would pile up (the -Xcheck:jni run reports that).
TEST_F(JniHostTest, ManyCallsReleaseTheirLocalReferences) {
    JniHost host(gVm, kRecording, sink);
    JniHost partial(gVm, kPartial, sink);
    const int rounds = 200;
    for (int i = 0; i < rounds; ++i) {
        host.imsShowShare("t", "l", "a", "b", "/p.png");
        host.imsHideBannerAds();
        partial.imsShowBannerAds();
        partial.imsShowShare("t", "l", "a", "b", "/p.png");
    }
    // Two calls a round from the full host give 400. The partial host's calls go to another class
    // and exercise the failure path, where references must be released as well.
    EXPECT_EQ(recordingCalls().size(), static_cast<std::size_t>(2 * rounds));
}

TEST_F(JniHostTest, CallFromAThreadTheVmDoesNotKnowAttachesAndDetaches) {
    JniHost host(gVm, kRecording, sink);
    // Starts at a value that differs from JNI_EDETACHED, so the checks cannot pass unless the
    // worker really stored a result.
    jint before = -1;
    jint after = -1;
    std::thread worker([&] {
        void* env = nullptr;
        // GetEnv only reports the thread's state and does not attach it, so asking before and
        // after does not disturb what is measured.
        before = gVm->GetEnv(&env, JNI_VERSION_1_6);
        host.imsShowShare("t", "l", "", "", "/from/worker.png");
        after = gVm->GetEnv(&env, JNI_VERSION_1_6);
    });
    // The join makes both results safe to read, and the records are then fetched on the main
    // thread, where gEnv is valid.
    worker.join();
    EXPECT_EQ(before, JNI_EDETACHED);
    EXPECT_EQ(after, JNI_EDETACHED) << "the worker was left attached";
    EXPECT_EQ(recordingCalls(),
              (std::vector<Record>{{u"Share", u"t", u"l", u"", u"", u"/from/worker.png"}}));
}

// The VM turns faults in its compiled code into exceptions through its own signal handlers; that
// must keep working inside this process (under AddressSanitizer too).
TEST_F(JniHostTest, HostCodeRunsFullyInsideThisProcess) {
    JniHost host(gVm, "org/quillamon/testhost/BusyActivity", sink);
    host.imsShowMoreGames();
    jclass cls = gEnv->FindClass("org/quillamon/testhost/BusyActivity");
    ASSERT_NE(cls, nullptr);
    jfieldID field = gEnv->GetStaticFieldID(cls, "nullsCaught", "I");
    ASSERT_NE(field, nullptr);
    // The counter is read straight from the Java class, so it shows that the method ran to its end
    // and not just that the call returned.
    EXPECT_EQ(gEnv->GetStaticIntField(cls, field), 2000);
    gEnv->DeleteLocalRef(cls);
    EXPECT_TRUE(logged.empty());
}

// Only the host gets a null VM. The shared one is still running, so the records can be read to
// show that no call arrived.
TEST_F(JniHostTest, NullVmDoesNothing) {
    JniHost host(nullptr, kRecording, sink);
    runEveryOperation(host);
    EXPECT_TRUE(recordingCalls().empty());
    EXPECT_EQ(logged.size(), 10u);
}

}  // namespace
