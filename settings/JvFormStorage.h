#pragma once
// Remembers a window's placement and chosen properties in the user's
// settings: restores them each time the window is shown, before the
// program's own show handler, and saves them when the window may close or,
// failing that, when it is destroyed.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/FormStorageHost.h"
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
    // handlers that stood there. `host` tells of the screen and the program
    // around the form and outlives the storage. `file` is the settings file,
    // `section` the window's class name.
    TJvFormStorage(ui::TForm& form, FormStorageHost& host, std::string file, std::string applicationKey,
                   std::string section, std::vector<StoredProperty> storedProps);
    TJvFormStorage(const TJvFormStorage&) = delete;
    TJvFormStorage& operator=(const TJvFormStorage&) = delete;

    void RestoreSettings();
    void SaveSettings();

private:
    struct ResolvedProperty {
        std::string valueName;
        std::function<std::string()> get;
        std::function<void(std::string_view)> set;
    };

    // Where the storage is in its run. Saved implies restored: a save writes
    // nothing before the first restore. A restore that starts forgets the last
    // save, whether or not it completes; a completed restore is never forgotten.
    enum class Stage { NotRestored, Restored, Saved };
    // Which event saves: the close query, or the destroy event when no save
    // has completed since the last restore ("Visible" tells them apart).
    enum class SavedAt { CloseQuery, Destroy };

    // A restore has completed in this run, so a save may write.
    [[nodiscard]] bool HasRestored() const noexcept { return stage_ != Stage::NotRestored; }
    // A save has completed since the last restore started, so the destroy event writes nothing.
    [[nodiscard]] bool HasSaved() const noexcept { return stage_ == Stage::Saved; }

    void Save(SavedAt when);
    [[nodiscard]] std::string ReadString(std::string_view name, std::string_view fallback) const;
    [[nodiscard]] std::int32_t ReadInteger(std::string_view name, std::int32_t fallback) const;

    void ReadPlacement();
    void ReadState();
    void ReadProperties();
    void SetMaximizedPosition();
    // What a save writes, in its order, appended to `values`.
    void AddPlacement(std::vector<NamedString>& values) const;
    void AddProperties(std::vector<NamedString>& values) const;
    [[nodiscard]] std::string Suffixed(std::string_view name) const;

    ui::TForm& form_;
    FormStorageHost& host_;
    SettingsStore store_;  // reads the file at each call; holds nothing open
    std::string section_;
    std::vector<ResolvedProperty> properties_;
    Stage stage_ = Stage::NotRestored;
};

}  // namespace tovrin::settings
