#pragma once
// Where this port's store keeps a program's settings: a file of registry text
// in the user's configuration folder, or the registry itself.
#include <optional>
#include <string>
#include <string_view>

namespace tovrin::settings {

// The file that holds the settings of the program whose folder in the user's
// configuration folder is `folder`: empty where the store needs no file (the
// registry), none where there is no place for one (no usable home folder).
[[nodiscard]] std::optional<std::string> StoreFileFor(std::string_view folder);

// Where the settings are kept, in the words of --help.
[[nodiscard]] std::string_view StorePlaceHelp() noexcept;

}  // namespace tovrin::settings
