#pragma once
// Whether the test runs under Wine rather than on Windows. Where Wine behaves
// otherwise, a test asserts what Wine does under this name, never skips.
namespace tovrin::test {

#ifdef _WIN32
[[nodiscard]] bool UnderWine() noexcept;  // see win32/UnderWine.cpp
#else
[[nodiscard]] constexpr bool UnderWine() noexcept { return false; }
#endif

}  // namespace tovrin::test
