#pragma once
// A settings store of a test's own, empty at the start and gone at the end:
// on Linux the settings file in a scratch folder, under Wine a key of the
// test's own below HKEY_CURRENT_USER\Software in the prefix's real registry.
#include <memory>
#include <string>
#include <string_view>

#include "settings/RegistryData.h"
#include "settings/SettingsStore.h"

namespace tovrin::test {

class ScratchStore {
public:
    ScratchStore();
    ~ScratchStore();
    ScratchStore(const ScratchStore&) = delete;
    ScratchStore& operator=(const ScratchStore&) = delete;

    // A new store over it, as each part of the program makes its own.
    [[nodiscard]] settings::SettingsStore Store() const;
    // Sets a value of any type and bytes the way another program would, not
    // through the store: in the file's own text, or with the registry functions.
    // The name is the program's 8-bit text, as the store's are.
    void Plant(std::string_view section, std::string_view name, const settings::RegistryData& data) const;
    // Where it is, as the program is told where its settings are: the file
    // (empty under Wine, where the registry needs none) and the application key.
    [[nodiscard]] std::string File() const;
    [[nodiscard]] std::string ApplicationKey() const;
    // Whether anything at all is stored: the settings file, or the application key.
    [[nodiscard]] bool AnythingStored() const;

private:
    struct Native;
    std::unique_ptr<Native> native_;
};

}  // namespace tovrin::test
