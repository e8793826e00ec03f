#include "tests/support/UnderWine.h"

namespace tovrin::test {

// The Linux build runs natively, never under Wine.
bool UnderWine() noexcept { return false; }

}  // namespace tovrin::test
