#pragma once
// Failures of the settings store. The first four messages name the value or
// key that failed; the error display prints them as they are.
#include <string>
#include <string_view>

#include "base/Exception.h"

namespace tovrin::settings {

TOVRIN_EXCEPTION_CLASS(ERegistryException, Exception);
// The settings file cannot be understood. It is then never written, so a file
// that a person broke by hand (or that belongs to a newer program) is kept for
// them to repair instead of being replaced by our defaults.
TOVRIN_EXCEPTION_CLASS(ESettingsFileDamaged, ERegistryException);
// The settings file exists but cannot be read (no permission, not a regular file).
TOVRIN_EXCEPTION_CLASS(ESettingsFileUnreadable, ERegistryException);
// Another program held the settings file's lock for longer than a save takes;
// the file is left as it is.
TOVRIN_EXCEPTION_CLASS(ESettingsFileLocked, ERegistryException);
// The settings file is a symbolic link that another user could have placed or
// turned elsewhere; it is not written through.
TOVRIN_EXCEPTION_CLASS(ESettingsLinkUnsafe, ERegistryException);

[[nodiscard]] inline std::string InvalidDataTypeMessage(std::string_view valueName) {
    return "Invalid data type for '" + std::string(valueName) + "'";
}
[[nodiscard]] inline std::string FailedToGetDataMessage(std::string_view valueName) {
    return "Failed to get data for '" + std::string(valueName) + "'";
}
[[nodiscard]] inline std::string FailedToCreateKeyMessage(std::string_view keyName) {
    return "Failed to create key " + std::string(keyName);
}
[[nodiscard]] inline std::string FailedToSetDataMessage(std::string_view valueName) {
    return "Failed to set data for '" + std::string(valueName) + "'";
}
[[nodiscard]] inline std::string FailedToDeleteMessage(std::string_view valueName) {
    return "Failed to delete '" + std::string(valueName) + "'";
}

}  // namespace tovrin::settings
