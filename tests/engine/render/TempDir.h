// The render tests' temporary folder is the storage tests' one.
#pragma once

#include "../storage/TempDir.h"

namespace qe::test {
using qe_test::TempDir;
}  // namespace qe::test
