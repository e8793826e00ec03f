#pragma once
// What only the tests of the settings store reach into: what the program
// itself never asks of a store.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/SettingsStore.h"

namespace tovrin::settings::ForTesting {

struct StoreProbe {
    // Whether the section, a subkey of the application key, exists; the empty
    // section is the application key itself.
    [[nodiscard]] static bool KeyExists(const SettingsStore& store, std::string_view section);
    // The section's value names in the order the store keeps them (the file's
    // order; Windows the order of creation, Wine that of the names); none
    // when the section is missing. The default value, when there is one, is "".
    [[nodiscard]] static std::vector<std::string> ValueNames(const SettingsStore& store, std::string_view section);
    // Sets one REG_SZ value, as WriteValue does: with the outcome that value
    // has in a batch of WriteStrings.
    static void WriteString(SettingsStore& store, std::string_view section, std::string_view name,
                            std::string_view value);
    static void WriteString(SettingsStore&& store, std::string_view section, std::string_view name,
                            std::string_view value) {
        WriteString(store, section, name, value);
    }

    // The settings file's store only (settings/posix/):

    // Called in every save of `store` while the lock is held, after the new
    // content is in the temporary file and flushed, before the temporary
    // replaces the settings file. A test stops the process there to show that
    // a crash mid-save loses nothing. Should the hook throw, the save is
    // abandoned and its temporary removed. An empty hook removes it.
    static void SetBeforeReplaceHook(SettingsStore& store, std::function<void()> hook);
};

// How many times the process has read a settings file from the disk (the
// settings file's store only).
[[nodiscard]] int SettingsFileReads() noexcept;

}  // namespace tovrin::settings::ForTesting
