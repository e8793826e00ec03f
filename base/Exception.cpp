#include "base/Exception.h"

namespace tovrin {

// Kept out of line so that its return address lies in the code that raised.
__attribute__((noinline)) Exception::Exception(std::string message)
    : message_(std::move(message)), raiseAddress_(__builtin_extract_return_addr(__builtin_return_address(0))) {}

}  // namespace tovrin
