#pragma once
// What only tests do with the termination request: forget it, so that the
// next test starts without one, and give the signals back.
#include "platform/TerminationRequest.h"

namespace tovrin::platform::ForTesting {

struct TerminationProbe {
    static void Reset() noexcept { TerminationRequest::Reset(); }
    static void Uninstall() noexcept { TerminationRequest::Uninstall(); }
};

}  // namespace tovrin::platform::ForTesting
