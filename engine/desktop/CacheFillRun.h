#pragma once

// The run the build makes the driver's shader cache with (cmake/DriverCacheRun.cmake):
// QUILLAMON_CACHE_FILL=1 on a fast headless run. It plays as fast as any fast run, queues and
// measures every frame's scene as --stats does, and draws a frame only when its queue holds a
// way of drawing that no frame drawn before it had (Director::setDrawNewWays), so every way a
// real-time run of the same levels draws is compiled once, in a few dozen frames instead of
// every frame of every level. It draws its scenes, so it decodes ahead and compiles its code
// optimised, as runs that draw do.

#include "engine/desktop/Options.h"

namespace qe {

constexpr const char* kCacheFillVariable = "QUILLAMON_CACHE_FILL";

// Whether the run fills the cache: a fast headless run with the variable's value "1".
bool isCacheFillRun(const Options& options, const char* variable);

}  // namespace qe
