/*
 * Shuts the current engine down and builds no service itself.
 */
#include "engine/testing/FreshEngine.h"

#include "engine/services/Engine.h"

namespace qe::testing {

void freshEngine() {
    Engine::current().shutdown();
}

}  // namespace qe::testing
