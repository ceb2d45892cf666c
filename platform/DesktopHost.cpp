/*
 * Carries out the game's host requests on a POSIX desktop. Advertising and more-games calls only
 * write a debug line, and the exit call runs the quit callback. A share first collects finished
 * viewers, then copies the picture into the folder picturesDir() finds, remembers the copy's path
 * and starts a viewer on it. Both child programs start through posix_spawnp with the same clean
 * signal attributes; the folder query is waited for, while a viewer's pid is kept in viewers_
 * until reapViewers() finds it finished.
 */
#include "platform/DesktopHost.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

// POSIX leaves this declaration to the program; both spawns pass it on so that the child sees the
// same environment.
extern char** environ;

namespace platform {

namespace {

// Takes the error number as an argument because posix_spawnp returns its error instead of setting
// errno.
std::string errorText(int err) {
    return std::strerror(err);
}

// Spawn attributes that give the child a clean signal state: nothing blocked, and the common
// signals back at their defaults even if this process ignores them.
class SpawnAttr {
  public:
    // Blocked and ignored signals survive an exec, so without these attributes a child could start
    // deaf to SIGTERM or SIGPIPE.
    SpawnAttr() {
        posix_spawnattr_init(&attr_);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attr_, &none);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (int sig : {SIGPIPE, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGCHLD}) {
            sigaddset(&defaults, sig);
        }
        posix_spawnattr_setsigdefault(&attr_, &defaults);
        // The mask and the default set take effect only when their flags are set here.
        posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnAttr() { posix_spawnattr_destroy(&attr_); }
    // A copy would destroy the same attribute object twice.
    SpawnAttr(const SpawnAttr&) = delete;
    SpawnAttr& operator=(const SpawnAttr&) = delete;
    const posix_spawnattr_t* get() const { return &attr_; }

  private:
    posix_spawnattr_t attr_;
};

// Runs `program args...`, waits for it and returns what it printed, or false when it could not
// be started or did not exit with status 0.
bool runAndRead(const std::string& program, const std::vector<std::string>& args,
                std::string& output) {
    int fds[2];
    // Close-on-exec keeps both pipe ends out of the started program; the duplicate made on its
    // stdout does not inherit the flag and stays open.
    if (pipe2(fds, O_CLOEXEC) != 0) return false;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);

    std::vector<char*> argv;
    // By convention argv[0] is the program name. The pointers borrow from program and args, which
    // outlive the spawn, and the list must end with a null.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    SpawnAttr attr;
    pid_t pid = -1;
    int err = posix_spawnp(&pid, program.c_str(), &actions, attr.get(), argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to drop its write end, or the read loop below would never see end of file.
    close(fds[1]);
    if (err != 0) {
        close(fds[0]);
        return false;
    }

    constexpr std::size_t kMaxOutput = 64 * 1024;
    char buf[4096];
    for (;;) {
        ssize_t got = read(fds[0], buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        // Reading goes on past the cap, dropping the data, so that the child never blocks on a
        // full pipe. The size is tested before appending, so output that started empty can reach
        // 65535 + 4096 = 69631 bytes.
        if (output.size() < kMaxOutput) output.append(buf, static_cast<std::size_t>(got));
    }
    close(fds[0]);

    int status = 0;
    pid_t done;
    do {
        done = waitpid(pid, &status, 0);
    } while (done < 0 && errno == EINTR);
    // ECHILD: this process has children reaped for it (SIGCHLD ignored); take the output as is.
    if (done < 0) return errno == ECHILD;
    // A child ended by a signal counts as failed, whatever it printed before.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A non-empty HOME wins over the user database; the result is empty when neither names a folder.
std::string homeDir() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    struct passwd pw;
    struct passwd* found = nullptr;
    std::vector<char> buf(16384);
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && pw.pw_dir &&
        *pw.pw_dir) {
        // pw_dir points into buf, so the text is copied into the returned string before buf goes
        // away.
        return pw.pw_dir;
    }
    return {};
}

// "/home/ana//" becomes "/home/ana", while "/" stays as it is and an empty path stays empty.
std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// ".png" unless the source carries a short extension of its own.
std::string extensionOf(const std::string& path) {
    // With no slash, npos + 1 wraps to 0 and the whole path is the base name.
    std::string base = path.substr(path.find_last_of('/') + 1);
    std::size_t dot = base.find_last_of('.');
    // A leading dot marks a hidden file, not an extension: ".photo" yields ".png".
    if (dot == std::string::npos || dot == 0) return ".png";
    std::string ext = base.substr(dot);
    // The length includes the dot, so one to five characters may follow it: ".jpeg" passes, a lone
    // "." does not.
    if (ext.size() < 2 || ext.size() > 6) return ".png";
    for (std::size_t i = 1; i < ext.size(); ++i) {
        // isalnum is undefined for negative values, which a plain char above 0x7F can be; hence
        // the cast.
        if (!std::isalnum(static_cast<unsigned char>(ext[i]))) return ".png";
    }
    return ext;
}

// Loops because write may accept only part of the data. On failure errno is left for the caller to
// report.
bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t put = write(fd, data, size);
        if (put < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

// Sole owner of a descriptor; a negative value means there is none to close.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Closes now and reports whether the close went well (a late write error shows here).
    bool closeNow() {
        int fd = fd_;
        // Cleared before closing so that the destructor cannot close the same number again after
        // it has been reused.
        fd_ = -1;
        return close(fd) == 0;
    }

  private:
    int fd_;
};

}  // namespace

DesktopHost::DesktopHost(std::function<void()> quit) : DesktopHost(std::move(quit), Options{}) {}

DesktopHost::DesktopHost(std::function<void()> quit, Options options)
    : quit_(std::move(quit)), options_(std::move(options)) {
    // A caller can pass an empty sink, and calling an empty std::function throws; after this line
    // options_.log can be called without a check.
    if (!options_.log) options_.log = logToStderr;
}

DesktopHost::~DesktopHost() {
    // Does not block: viewers still open keep running after the host is gone.
    reapViewers();
}

void DesktopHost::note(const char* what) const {
    options_.log(LogLevel::Debug, std::string(what) + ": nothing to show on the desktop");
}

void DesktopHost::imsShowMoreGames() {
    note("more games");
}
void DesktopHost::imsShowBannerAds() {
    note("show banner");
}
void DesktopHost::imsHideBannerAds() {
    note("hide banner");
}
void DesktopHost::imsShowRectBannerAds() {
    note("show rectangle banner");
}
void DesktopHost::imsHideRectBannerAds() {
    note("hide rectangle banner");
}
void DesktopHost::imsShowInterstitialAds() {
    note("interstitial");
}
void DesktopHost::imsShowPopupAds() {
    note("popup ad");
}
void DesktopHost::imsShowApplovinVideoAds() {
    note("video ad");
}

void DesktopHost::imsExitByBackKey() {
    if (quit_) {
        quit_();
    } else {
        options_.log(LogLevel::Warning, "exit asked for, but nothing to quit");
    }
}

// Only the picture matters here; title, link and texts are ignored. A failed copy leaves
// lastShared_ at the previous share's path.
void DesktopHost::imsShowShare(const std::string&, const std::string&, const std::string&,
                               const std::string&, const std::string& picturePath) {
    reapViewers();
    std::string copy = copyIntoPictures(picturePath);
    if (copy.empty()) return;
    // Stored before the viewer starts, so a viewer that cannot start does not lose the path.
    lastShared_ = copy;
    options_.log(LogLevel::Debug, "shared picture saved as " + copy);
    openViewer(copy);
}

std::string DesktopHost::picturesDir() const {
    std::string home = homeDir();
    std::string out;
    if (runAndRead(options_.picturesDirProgram, {"PICTURES"}, out)) {
        // Keeps the first line only; without a newline, find gives npos and substr keeps
        // everything.
        out = out.substr(0, out.find('\n'));
        if (!out.empty() && out.back() == '\r') out.pop_back();
        // xdg-user-dir answers with the home folder itself when no pictures folder is set up;
        // dropping pictures loose in $HOME is not what anyone wants.
        if (!out.empty() && out[0] == '/' &&
            withoutTrailingSlashes(out) != withoutTrailingSlashes(home)) {
            return withoutTrailingSlashes(out);
        }
    }
    // Reached when the program failed or its answer was refused: "/home/ana/" with home
    // "/home/ana" ends up as "/home/ana/Pictures".
    if (home.empty()) return {};
    return withoutTrailingSlashes(home) + "/Pictures";
}

// Returns the new file's path, or an empty string after logging why. The source is opened and
// checked first, so an unreadable one creates no folder or file.
std::string DesktopHost::copyIntoPictures(const std::string& source) {
    const LogSink& log = options_.log;
    Fd in(open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) {
        log(LogLevel::Warning, "cannot share " + source + ": " + errorText(errno));
        return {};
    }
    struct stat st;
    // Checks the open descriptor rather than the path, so the file tested is the one read below.
    if (fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        log(LogLevel::Warning, "cannot share " + source + ": not a regular file");
        return {};
    }

    std::string dir = picturesDir();
    if (dir.empty()) {
        log(LogLevel::Warning, "cannot share " + source + ": no home folder to save it in");
        return {};
    }
    std::error_code ec;
    // A folder that already exists is not an error here.
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        log(LogLevel::Warning, "cannot create " + dir + ": " + ec.message());
        return {};
    }

    // O_EXCL picks a name nobody has taken, even if another program writes there meanwhile.
    const std::string ext = extensionOf(source);
    std::string target;
    int outFd = -1;
    constexpr int kMaxTries = 100000;
    // With quillamon-1.png and quillamon-2.png present, the third try creates quillamon-3.png.
    // Only a taken name moves on to the next number; another error ends the share.
    for (int n = 1; n <= kMaxTries && outFd < 0; ++n) {
        target = dir + "/quillamon-" + std::to_string(n) + ext;
        outFd = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (outFd < 0 && errno != EEXIST) {
            log(LogLevel::Warning, "cannot create " + target + ": " + errorText(errno));
            return {};
        }
    }
    if (outFd < 0) {
        log(LogLevel::Warning, "no free picture name left in " + dir);
        return {};
    }
    Fd out(outFd);

    char buf[64 * 1024];
    bool ok = true;
    // Keeps the errno of the failing step, since the unlink below may overwrite it before the
    // message is built.
    int err = 0;
    for (;;) {
        ssize_t got = read(in.get(), buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            ok = false;
            err = errno;
            break;
        }
        if (got == 0) break;
        if (!writeAll(out.get(), buf, static_cast<std::size_t>(got))) {
            ok = false;
            err = errno;
            break;
        }
    }
    // The copy counts as done only once the close has succeeded too.
    if (ok && !out.closeNow()) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        // Never leave a half-written picture behind.
        unlink(target.c_str());
        log(LogLevel::Warning, "cannot copy " + source + " to " + target + ": " + errorText(err));
        return {};
    }
    return target;
}

// An empty viewer name turns opening off. The viewer is not waited for, and a failed start only
// logs, as the copy is already saved.
void DesktopHost::openViewer(const std::string& path) {
    const std::string& viewer = options_.viewer;
    if (viewer.empty()) return;
    char* argv[] = {const_cast<char*>(viewer.c_str()), const_cast<char*>(path.c_str()), nullptr};
    SpawnAttr attr;
    pid_t pid = -1;
    int err = posix_spawnp(&pid, viewer.c_str(), nullptr, attr.get(), argv, environ);
    if (err != 0) {
        options_.log(LogLevel::Warning, "cannot start " + viewer + " (" + errorText(err) +
                                            "); the picture is at " + path);
        return;
    }
    viewers_.push_back(pid);
}

// Asks about the stored pids one by one, so other children of the process are not collected by
// mistake.
std::size_t DesktopHost::reapViewers() {
    for (auto it = viewers_.begin(); it != viewers_.end();) {
        int status = 0;
        pid_t done;
        do {
            done = waitpid(*it, &status, WNOHANG);
        } while (done < 0 && errno == EINTR);
        // With WNOHANG, 0 means the viewer is still running.
        if (done == 0) {
            ++it;
        } else {
            // Finished, or already collected elsewhere (ECHILD): either way it is gone.
            it = viewers_.erase(it);
        }
    }
    return viewers_.size();
}

}  // namespace platform
