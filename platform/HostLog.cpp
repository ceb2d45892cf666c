/*
 * Default log sink: tags Debug messages "debug" and other levels "warning", one fprintf per
 * message.
 */
#include "platform/HostLog.h"

#include <cstdio>

namespace platform {

void logToStderr(LogLevel level, const std::string& message) {
    const char* tag = level == LogLevel::Debug ? "debug" : "warning";
    std::fprintf(stderr, "quillamon: %s: %s\n", tag, message.c_str());
}

}  // namespace platform
