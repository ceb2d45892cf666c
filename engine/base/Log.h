#pragma once

// The engine's one logger. Everything goes to stderr unless a sink is installed (tests install
// one to count warnings). Safe to call from any thread. QUILLAMON_LOG=debug in the environment
// lets debug lines through to stderr too (which asset comes from where, for instance).
//
//   qe::logf(qe::LogLevel::Warn, "texture %s is missing", name.c_str());
//   qe::warnOnce("missing:" + name, "texture %s is missing", name.c_str());

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qe {

enum class LogLevel { Debug, Info, Warn, Error };

using LogSink = std::function<void(LogLevel, const std::string&)>;

namespace detail {

inline LogLevel initialMinimum() {
    const char* env = std::getenv("QUILLAMON_LOG");
    return env && std::string(env) == "debug" ? LogLevel::Debug : LogLevel::Info;
}

struct LogState {
    std::mutex mutex;
    LogSink sink;
    LogLevel minimum = initialMinimum();
    std::set<std::string> warnedKeys;
};

inline LogState& logState() {
    static LogState state;
    return state;
}

inline const char* levelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug:
            return "debug";
        case LogLevel::Info:
            return "info";
        case LogLevel::Warn:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "?";
}

inline std::string vformat(const char* fmt, va_list args) {
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (n <= 0) return std::string();
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(&out[0], out.size(), fmt, args);
    out.resize(static_cast<size_t>(n));
    return out;
}

inline void emit(LogLevel level, const std::string& message) {
    LogState& s = logState();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.sink) {
        s.sink(level, message);
        return;
    }
    if (level < s.minimum) return;
    // Whatever a message carries, it stays on its one line and cannot drive the terminal.
    std::string line;
    line.reserve(message.size());
    for (unsigned char c : message) {
        if (c >= 0x20 && c < 0x7f) {
            line += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            line += buf;
        }
    }
    std::fprintf(stderr, "quillamon %s: %s\n", levelName(level), line.c_str());
}

}  // namespace detail

// Outside input (a path from the command line, a file name, a key) as it may be printed: every
// byte outside printable ASCII, and the backslash, becomes \xHH, so no input can move the
// terminal's cursor or start a new log line of its own.
inline std::string printable(std::string_view text) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// Replaces the sink; an empty function restores stderr. Returns the previous sink. A sink sees
// every level (the minimum level only filters stderr) and must not log itself.
inline LogSink setLogSink(LogSink sink) {
    detail::LogState& s = detail::logState();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::swap(s.sink, sink);
    return sink;
}

// Lowest level written to stderr (default Info).
inline void setLogLevel(LogLevel minimum) {
    detail::LogState& s = detail::logState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.minimum = minimum;
}

// True when lines of this level are printed on stderr (installed sinks aside): what costs work
// to build, such as debug lines, is built only then.
inline bool logs(LogLevel level) {
    detail::LogState& s = detail::logState();
    std::lock_guard<std::mutex> lock(s.mutex);
    return level >= s.minimum;
}

inline void logMessage(LogLevel level, const std::string& message) {
    detail::emit(level, message);
}

#if defined(__GNUC__)
__attribute__((format(printf, 2, 3)))
#endif
inline void
logf(LogLevel level, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string message = detail::vformat(fmt, args);
    va_end(args);
    detail::emit(level, message);
}

// Logs a warning the first time `key` is seen in this process; later calls with the same key
// are silent. Returns true when it logged. Use it for faults that would otherwise repeat every
// frame (a missing file asked for again and again).
#if defined(__GNUC__)
__attribute__((format(printf, 2, 3)))
#endif
inline bool
warnOnce(const std::string& key, const char* fmt, ...) {
    {
        detail::LogState& s = detail::logState();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.warnedKeys.insert(key).second) return false;
    }
    va_list args;
    va_start(args, fmt);
    std::string message = detail::vformat(fmt, args);
    va_end(args);
    detail::emit(LogLevel::Warn, message);
    return true;
}

// Forgets every key warnOnce has seen (tests).
inline void resetWarnOnce() {
    detail::LogState& s = detail::logState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.warnedKeys.clear();
}

// Collects log lines for the lifetime of the object (tests): installs itself as the sink and
// restores the previous one when destroyed. Also clears the warnOnce memory on entry so a test
// sees the warnings it provokes.
class LogCapture {
  public:
    struct Line {
        LogLevel level;
        std::string message;
    };

    LogCapture() {
        resetWarnOnce();
        previous_ = setLogSink([this](LogLevel level, const std::string& message) {
            std::lock_guard<std::mutex> lock(mutex_);
            lines_.push_back({level, message});
        });
    }
    ~LogCapture() { setLogSink(std::move(previous_)); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Line> lines() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }
    size_t count(LogLevel level) const {
        std::lock_guard<std::mutex> lock(mutex_);
        size_t n = 0;
        for (const Line& l : lines_) n += l.level == level ? 1 : 0;
        return n;
    }
    size_t warnings() const { return count(LogLevel::Warn); }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.clear();
    }

  private:
    mutable std::mutex mutex_;
    std::vector<Line> lines_;
    LogSink previous_;
};

}  // namespace qe
