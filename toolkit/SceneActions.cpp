/*
 * Builds file names from printf patterns and puts a wait in front of an action.
 */
#include "toolkit/SceneActions.h"

#include <cstdio>
#include <utility>

std::string numbered(const char* format, int n) {
    // Results longer than 63 characters are cut; the last byte holds the terminator.
    char buf[64];
    std::snprintf(buf, sizeof buf, format, n);
    return buf;
}

std::string numbered(const char* format, int a, int b) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, a, b);
    return buf;
}

qe::ActionPtr after(float seconds, qe::ActionPtr action) {
    return qe::sequence(qe::delayTime(seconds), std::move(action));
}
