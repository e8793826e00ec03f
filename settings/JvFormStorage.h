#pragma once
// Remembers a window's placement and chosen properties in the user's
// settings: restores them each time the window is shown, before the
// program's own show handler, and saves them when the window may close or,
// failing that, when it is destroyed.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/SettingsStore.h"

namespace tovrin::ui {
class TForm;
}

namespace tovrin::settings {

// One stored property, named "Component.Property"; its value is stored as
// "Component_Property".
struct StoredProperty {
    std::string path;
    std::function<std::string()> get;
    std::function<void(std::string_view)> set;
};

class TJvFormStorage {
public:
    // A restore needs the stored "FormVersion" to be at least this.
    static constexpr std::int32_t kVersion = 0;

    // Takes over the form's show, close-query and destroy events, keeping the
    // handlers that stood there. `file` is the settings file, `section` the
    // window's class name.
    TJvFormStorage(ui::TForm& form, std::filesystem::path file, std::string applicationKey, std::string section,
                   std::vector<StoredProperty> storedProps);
    TJvFormStorage(const TJvFormStorage&) = delete;
    TJvFormStorage& operator=(const TJvFormStorage&) = delete;

    void RestoreSettings();
    void SaveSettings();

    [[nodiscard]] bool HasRestored() const noexcept { return hasRestored_; }
    [[nodiscard]] bool HasSaved() const noexcept { return hasSaved_; }
    [[nodiscard]] bool SavingAtDestroy() const noexcept { return savingAtDestroy_; }
    [[nodiscard]] const std::string& Section() const noexcept { return section_; }

private:
    struct ResolvedProperty {
        std::string valueName;
        std::function<std::string()> get;
        std::function<void(std::string_view)> set;
    };

    // The store is open for one restore or save only: each opens it under a
    // guard that closes it however the restore or save ends, a failed opening
    // included.
    void OpenStore();

    [[nodiscard]] std::string ReadString(std::string_view name, std::string_view fallback);
    [[nodiscard]] std::int32_t ReadInteger(std::string_view name, std::int32_t fallback);
    void WriteString(std::string_view name, std::string_view value);
    void WriteInteger(std::string_view name, std::int32_t value);

    void ReadPlacement();
    void ReadState();
    void ReadProperties();
    void SetMaximizedPosition();
    void WritePlacement();
    void WriteProperties();
    [[nodiscard]] std::string Suffixed(std::string_view name) const;

    ui::TForm& form_;
    std::filesystem::path file_;
    std::string applicationKey_;
    std::string section_;
    std::vector<ResolvedProperty> properties_;
    std::optional<SettingsStore> store_;  // open only for one restore or save
    bool hasRestored_ = false;
    bool hasSaved_ = false;
    bool savingAtDestroy_ = false;
};

}  // namespace tovrin::settings
