// The program's title from a Windows path.
#include <gtest/gtest.h>

#include "app/ApplicationTitle.h"

namespace tovrin::app {
namespace {

// Windows paths: the name follows the last "\", "/" or drive colon.
TEST(ApplicationTitleTest, DerivesFromTheNameInAWindowsPath) {
    const struct {
        const char* path;
        const char* title;
    } cases[] = {
        {"C:\\Program Files\\Tovrin\\tovrin.exe", "tovrin"},
        {"Z:\\work\\build.x\\tovrin.beta.exe", "tovrin"},
        {"C:/Tools/TOVRIN.EXE", "Tovrin"},
        {"C:tovrin.exe", "tovrin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ApplicationTitleFor(c.path), c.title);
    }
}

}  // namespace
}  // namespace tovrin::app
