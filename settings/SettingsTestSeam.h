#pragma once
// What only the tests of the settings store reach into.
#include <functional>

#include "settings/SettingsStore.h"

namespace tovrin::settings::ForTesting {

// Called in every save of `store` while the lock is held, after the new
// content is in the temporary file and flushed, before the temporary replaces
// the settings file. A test stops the process there to show that a crash
// mid-save loses nothing. Should the hook throw, the save is abandoned and its
// temporary removed. An empty hook removes it.
void SetBeforeReplaceHook(SettingsStore& store, std::function<void()> hook);

// How many times the process has read a settings file from the disk.
[[nodiscard]] int SettingsFileReads() noexcept;

}  // namespace tovrin::settings::ForTesting
