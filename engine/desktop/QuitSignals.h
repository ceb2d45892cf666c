#pragma once

// SIGINT and SIGTERM as a request to quit, answered within a second whatever the program does.
//
// While the object lives, either signal sets `flag` (the frame loop checks it each frame, ends
// the loop, saves what it can and returns). The handlers are installed without SA_RESTART, so
// a blocked system call returns EINTR instead of waiting on. Should the program still be
// running a little under a second after the signal (stuck in a call that a signal does not
// interrupt), a watchdog thread ends the process with 128 + the signal number; so does a second
// signal. Destroying the object restores the previous handlers. One object at a time.

#include <atomic>
#include <csignal>
#include <thread>

namespace qe {

class QuitSignals {
  public:
    static constexpr int kGraceMilliseconds = 900;

    explicit QuitSignals(std::atomic<bool>& flag);
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // The signal that asked to quit, 0 for none.
    int received() const;

  private:
    void watch();

    struct sigaction previousInt_ {};
    struct sigaction previousTerm_ {};
    int pipe_[2] = {-1, -1};
    std::thread watchdog_;
};

}  // namespace qe
