#include "engine/desktop/QuitSignals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>

namespace {

enum class Child {
    Polls,           // the frame loop: checks the flag
    BlocksInOpen,    // opens a FIFO nobody writes to, then checks the flag
    RetriesForever,  // a call that goes back to waiting after every interruption
};

struct Ended {
    int exitCode = -1;   // -1: still running after the time limit (killed)
    double seconds = 0;  // from the signal to the end
};

// Forks a child that installs the quit signals and then does `what`; sends `sig` once the
// child is there and measures how long the child takes to end.
Ended signalChild(Child what, int sig, const std::string& fifo) {
    int ready[2];
    if (::pipe(ready) != 0) return {};
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        std::atomic<bool> quit{false};
        qe::QuitSignals signals(quit);
        char c = 1;
        (void)!::write(ready[1], &c, 1);
        switch (what) {
            case Child::Polls:
                while (!quit) ::usleep(1000);
                break;
            case Child::BlocksInOpen: {
                int fd = ::open(fifo.c_str(), O_RDONLY);  // blocks: there is no writer
                if (fd >= 0 || errno != EINTR || !quit) ::_exit(3);
                break;
            }
            case Child::RetriesForever:
                for (;;) {
                    int fd = ::open(fifo.c_str(), O_RDONLY);
                    if (fd >= 0) ::_exit(4);
                }
        }
        ::_exit(signals.received() == sig ? 0 : 5);
    }
    ::close(ready[1]);
    char c;
    Ended ended;
    if (::read(ready[0], &c, 1) != 1) return ended;
    ::close(ready[0]);
    ::usleep(100 * 1000);  // let the child reach its wait
    auto sent = std::chrono::steady_clock::now();
    ::kill(pid, sig);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() - sent > std::chrono::seconds(5)) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return ended;
        }
        ::usleep(2000);
    }
    ended.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
    ended.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
    return ended;
}

}  // namespace

// SIGTERM and SIGINT end the program within a second, even while a file operation blocks.
TEST(QuitSignals, EndTheProgramWithinASecondWhateverItIsDoing) {
    char folder[] = "/tmp/quillamon-signals-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string fifo = std::string(folder) + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* what;
        Child child;
        int sig;
        int exitCode;
    };
    const Case cases[] = {
        {"frame loop, SIGTERM", Child::Polls, SIGTERM, 0},
        {"frame loop, SIGINT", Child::Polls, SIGINT, 0},
        // The interrupted call returns instead of restarting, so the program goes on to end.
        {"blocked open, SIGTERM", Child::BlocksInOpen, SIGTERM, 0},
        {"blocked open, SIGINT", Child::BlocksInOpen, SIGINT, 0},
        // A wait the signal cannot end: the watchdog does, with the signal's exit code.
        {"endless retry, SIGTERM", Child::RetriesForever, SIGTERM, 128 + SIGTERM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ended ended = signalChild(c.child, c.sig, fifo);
        EXPECT_EQ(ended.exitCode, c.exitCode);
        EXPECT_LT(ended.seconds, 1.0);
    }
    ::unlink(fifo.c_str());
    ::rmdir(folder);
}
