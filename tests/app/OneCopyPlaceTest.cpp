// Where the claim of the one running copy lives, and what it is named after.
#include <gtest/gtest.h>

#include "app/OneCopyClaim.h"

namespace tovrin::app {
namespace {

TEST(OneCopyPlaceTest, NamedAfterTheSettingsKeyInTheRuntimeFolderOrBesideTheSettings) {
    const struct {
        const char* why;
        SettingsLocation settings;
        std::optional<std::string> runtimeFolder;
        const char* settingsFolderIdentity;
        OneCopyPlace place;
    } cases[] = {
        {"the runtime folder, the settings folder told apart", {"/home/u/.config/tovrin/registry.reg", "Software\\tovrin"},
         "/run/user/1000", "803-1a2b", {"/run/user/1000/tovrin", "tovrin.803-1a2b"}},
        {"another name, another claim", {"/home/u/.config/tovrin/registry.reg", "Software\\tovrin-work"},
         "/run/user/1000", "803-1a2b", {"/run/user/1000/tovrin", "tovrin-work.803-1a2b"}},
        {"no runtime folder: beside the settings file", {"/home/u/.config/tovrin/registry.reg", "Software\\tovrin"},
         std::nullopt, "803-1a2b", {"/home/u/.config/tovrin", "tovrin"}},
        {"an empty runtime folder is none", {"/home/u/.config/tovrin/registry.reg", "Software\\tovrin"}, "",
         "803-1a2b", {"/home/u/.config/tovrin", "tovrin"}},
        {"a settings folder that cannot be told apart: beside it",
         {"/home/u/.config/tovrin/registry.reg", "Software\\tovrin"}, "/run/user/1000", "",
         {"/home/u/.config/tovrin", "tovrin"}},
        {"the registry: the mutex's name, after the program's mark", {"", "Software\\tovrin-work"}, std::nullopt, "",
         {"", "tovrin.tovrin-work"}},
        {"a key without a name: no claim", {"/home/u/.config/tovrin/registry.reg", "Software\\"}, "/run/user/1000",
         "803-1a2b", {"", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const OneCopyPlace place = OneCopyPlaceFor(c.settings, c.runtimeFolder, c.settingsFolderIdentity);
        EXPECT_EQ(place.folder, c.place.folder);
        EXPECT_EQ(place.name, c.place.name);
    }
}

}  // namespace
}  // namespace tovrin::app
