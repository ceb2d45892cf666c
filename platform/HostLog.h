#pragma once

#include <functional>
#include <string>

namespace platform {

enum class LogLevel { Debug, Warning };

// Where the hosts write their one-line messages. The default writes to stderr; tests and the
// desktop program may pass their own.
using LogSink = std::function<void(LogLevel, const std::string&)>;

// Writes "quillamon: <level>: <message>" to stderr.
void logToStderr(LogLevel level, const std::string& message);

}  // namespace platform
