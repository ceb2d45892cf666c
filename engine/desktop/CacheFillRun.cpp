/*
 * Decides from two options and one variable's text; null or "10" fails.
 */
#include "engine/desktop/CacheFillRun.h"

#include <cstring>

namespace qe {

bool isCacheFillRun(const Options& options, const char* variable) {
    return options.headless && options.fast && variable && std::strcmp(variable, "1") == 0;
}

}  // namespace qe
