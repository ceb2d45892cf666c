/*
 * Turns quit signals into a flag for the main program, backed by a watchdog thread with a time
 * limit. The handler records the signal, sets the flag and writes a byte to a pipe, which wakes
 * the watchdog to start its countdown. The destructor uses the same pipe to end the watchdog
 * early. The handler can reach only globals, which is why one object at a time may own them.
 */
#include "engine/desktop/QuitSignals.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace qe {
namespace {

// What the handler may touch: lock-free atomics and a pipe, nothing else.
std::atomic<bool>* g_flag = nullptr;
// Zero means no signal yet. The handler, the watchdog and received() all read it.
std::atomic<int> g_signal{0};
std::atomic<bool> g_finished{false};
int g_wakeFd = -1;

void onQuitSignal(int sig) {
    // The write below may change errno, and the interrupted code may be about to read it.
    int savedErrno = errno;
    // The exchange returns the earlier signal, so only the first one gets past this line. A second
    // SIGINT exits with 128 + 2 = 130. _exit may be called from a handler, while exit may not.
    if (g_signal.exchange(sig) != 0) _exit(128 + sig);  // asked twice: no more waiting
    if (g_flag) g_flag->store(true);
    char c = 1;
    if (g_wakeFd >= 0) (void)!::write(g_wakeFd, &c, 1);
    errno = savedErrno;
}

}  // namespace

QuitSignals::QuitSignals(std::atomic<bool>& flag) {
    g_flag = &flag;
    g_signal = 0;
    g_finished = false;
    // Non-blocking, so the handler cannot hang on a full pipe and the watchdog can read until it
    // is empty. If no pipe can be made, the flag still works but there is no watchdog.
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) pipe_[0] = pipe_[1] = -1;
    g_wakeFd = pipe_[1];
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocked call returns EINTR
    ::sigaction(SIGINT, &action, &previousInt_);
    ::sigaction(SIGTERM, &action, &previousTerm_);
    if (pipe_[0] >= 0) watchdog_ = std::thread([this] { watch(); });
}

QuitSignals::~QuitSignals() {
    // Set before the byte is written, so the woken watchdog finds it true and returns.
    g_finished = true;
    if (watchdog_.joinable()) {
        char c = 0;
        (void)!::write(pipe_[1], &c, 1);
        watchdog_.join();
    }
    ::sigaction(SIGINT, &previousInt_, nullptr);
    ::sigaction(SIGTERM, &previousTerm_, nullptr);
    // Cleared only after the old handlers are back, and before the pipe is closed.
    g_wakeFd = -1;
    g_flag = nullptr;
    for (int& fd : pipe_) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

int QuitSignals::received() const {
    return g_signal.load();
}

void QuitSignals::watch() {
    // The signals go to another thread, so that a call blocked there is interrupted.
    sigset_t quitSet;
    sigemptyset(&quitSet);
    sigaddset(&quitSet, SIGINT);
    sigaddset(&quitSet, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &quitSet, nullptr);
    // Wait for a signal or for the owner to finish.
    while (!g_finished && g_signal == 0) {
        struct pollfd p = {pipe_[0], POLLIN, 0};
        ::poll(&p, 1, -1);
        // Emptying the pipe lets the next poll sleep; a leftover byte would make it return at
        // once.
        char buf[16];
        while (::read(pipe_[0], buf, sizeof buf) > 0) {
        }
    }
    if (g_finished) return;
    // A steady clock keeps the limit right even if the system time is changed meanwhile.
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kGraceMilliseconds);
    while (!g_finished) {
        // Worked out anew on each pass, so an early wake-up does not extend the limit.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) {
            static const char kMessage[] =
                "quillamon: still busy a second after the quit signal; stopping now\n";
            (void)!::write(2, kMessage, sizeof kMessage - 1);
            _exit(128 + g_signal.load());
        }
        struct pollfd p = {pipe_[0], POLLIN, 0};
        ::poll(&p, 1, int(left));
        char buf[16];
        while (::read(pipe_[0], buf, sizeof buf) > 0) {
        }
    }
}

}  // namespace qe
