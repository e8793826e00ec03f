/*
 * Settles whether this start claims to be the one copy, and under which folder and name.
 * ClaimOneCopyWhileTrayed checks the tray switch first, then gathers what the platform knows and
 * hands it to OneCopyPlaceFor, which only computes the place. An empty name is the sign that
 * nothing can be claimed, and it ends as a null claim.
 */
#include "app/OneCopyClaim.h"

#include <filesystem>

#include "app/OptInSwitches.h"
#include "app/Startup.h"
#ifndef _WIN32
#include "platform/posix/RuntimeFolder.h"
#endif

namespace tovrin::app {

std::string OneCopyName(std::string_view applicationKey) {
    // A key without a backslash is the name as a whole; one that ends in a backslash gives an
    // empty name.
    const auto lastBackslash = applicationKey.find_last_of('\\');
    return std::string(lastBackslash == std::string_view::npos ? applicationKey
                                                               : applicationKey.substr(lastBackslash + 1));
}

OneCopyPlace OneCopyPlaceFor(const SettingsLocation& settings, const std::optional<std::string>& runtimeFolder,
                             std::string_view settingsFolderIdentity) {
    const std::string name = OneCopyName(settings.applicationKey);
    if (name.empty()) return {};
    // The session's namespace is every program's: the program's own mark first.
    if (settings.file.empty()) return {{}, std::string(kSettingsFolder) + "." + name};
    // Without the identity, copies with different settings folders would meet under one name here,
    // so an empty one falls through to the settings file's own folder.
    if (runtimeFolder && !runtimeFolder->empty() && !settingsFolderIdentity.empty()) {
        return {*runtimeFolder + "/" + kSettingsFolder, name + "." + std::string(settingsFolderIdentity)};
    }
    return {std::filesystem::path(settings.file).parent_path().string(), name};
}

std::unique_ptr<ui::TOneCopy> ClaimOneCopyWhileTrayed(const std::optional<SettingsLocation>& settings) {
    if (!settings || !ReadOptIns(settings).trayIcon) return nullptr;
#ifdef _WIN32
    const OneCopyPlace place = OneCopyPlaceFor(*settings, std::nullopt, {});
#else
    const auto runtime = platform::RuntimeFolder();
    const OneCopyPlace place = OneCopyPlaceFor(
        *settings, runtime ? std::optional<std::string>(runtime->string()) : std::nullopt,
        platform::FolderIdentity(std::filesystem::path(settings->file).parent_path()));
#endif
    if (place.name.empty()) return nullptr;
    return std::make_unique<ui::TOneCopy>(place.name, place.folder);
}

}  // namespace tovrin::app
