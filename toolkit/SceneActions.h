// Small helpers the scenes share: numbered picture and sound names, and delayed actions.
#pragma once

#include <string>

#include "engine/core/Actions.h"

// The name `format` gives with its %d fields filled in ("V1_S_%d_1.png", 3 -> "V1_S_3_1.png").
std::string numbered(const char* format, int n);
std::string numbered(const char* format, int a, int b);

// `action` once `seconds` have passed.
qe::ActionPtr after(float seconds, qe::ActionPtr action);
