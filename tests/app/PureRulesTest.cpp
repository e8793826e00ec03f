// The rules of the main window that need no display: the title and the period.
#include <gtest/gtest.h>

#include "app/ApplicationTitle.h"
#include "app/RefreshPeriod.h"

namespace tovrin::app {
namespace {

TEST(ApplicationTitleTest, DerivesFromTheExecutableName) {
    const struct {
        const char* path;
        const char* title;
    } cases[] = {
        {"/opt/Tools/TOVRIN.EXE", "Tovrin"},
        {"tovrin.exe", "tovrin"},
        {"/home/u/Tovrin.Setup.exe", "Tovrin"},  // cut at the first dot
        {"/usr/local/bin/tovrin.beta.exe", "tovrin"},
        {"/usr/bin/tovrin", "tovrin"},           // no dot: the whole name
        {"/usr/bin/TOVRIN", "Tovrin"},           // the first letter keeps its case
        {"/a.b/tovrin", "tovrin"},               // dots in folders do not count
        {"/x/Źródło.exe", "Źródło"},             // multi-byte letters stay whole
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ApplicationTitleFor(c.path), c.title);
    }
}

TEST(ApplicationTitleTest, ReadsAtMost255CharactersOfThePath) {
    const std::string folder = "/" + std::string(247, 'd') + "/";  // 249 characters
    EXPECT_EQ(ApplicationTitleFor(folder + "TovrinXYZ.exe"), "Tovrin");
}

TEST(RefreshPeriodTest, TextGivesPeriodAndInterval) {
    const struct {
        const char* text;
        std::int32_t minutes;
        std::uint32_t interval;
    } cases[] = {
        {"5", 5, 300000},
        {" 5", 5, 300000},
        {"5 ", 1, 60000},
        {"007", 7, 420000},
        {"", 1, 60000},
        {"abc", 1, 60000},
        {"1.5", 1, 60000},
        {"-", 1, 60000},
        {"$A", 10, 600000},
        {"0xA", 10, 600000},
        {"x10", 16, 960000},
        {"0", 0, 0},
        {"-1", -1, 4294907296u},
        {"35791", 35791, 2147460000u},
        {"71582", 71582, 4294920000u},
        {"71583", 71583, 12704},
        {"-2147483648", -2147483647 - 1, 0},
        {"2147483648", 1, 60000},
        {"41589600", 41589600, 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PeriodMinutes(c.text), c.minutes);
        EXPECT_EQ(IntervalFor(PeriodMinutes(c.text)), c.interval);
    }
}

}  // namespace
}  // namespace tovrin::app
