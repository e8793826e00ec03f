#pragma once
// Whether the test runs under Wine rather than on Windows. Where Wine behaves
// otherwise, a test asserts what Wine does under this name, never skips.
namespace tovrin::test {

// Each port's answer is in its folder (support/<port>/UnderWine.cpp).
[[nodiscard]] bool UnderWine() noexcept;

}  // namespace tovrin::test
