#pragma once
// For tests of what goes around the main window (its menu, the tray icon, the
// notices): a settings file in a scratch folder of its own, and the failures
// that reach the error display, recorded instead of shown.
#include <gtest/gtest.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/SettingsLocation.h"
#include "base/Exception.h"
#include "ui/Dispatch.h"
#include "ui/UiTestSeam.h"
#include "settings/SettingsStore.h"

namespace tovrin::test {

class WindowExtrasFixture : public ::testing::Test {
protected:
    static constexpr const char* kKey = "Software\\tovrin";

    void SetUp() override {
        char folder[] = "/tmp/tovrin-window-extras-XXXXXX";
        if (::mkdtemp(folder) == nullptr) throw std::runtime_error("mkdtemp");
        folder_ = folder;
        ui::SetFailureReporter([this](const void*, std::exception_ptr failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const Exception& e) {
                failures.push_back(e.Message());
            }
        });
    }
    void TearDown() override {
        ui::SetFailureReporter(nullptr);
        ui::ForTesting::ClearMainForm();
        std::filesystem::remove_all(folder_);
    }

    [[nodiscard]] app::SettingsLocation Location() const { return {folder_ / "registry.reg", kKey}; }
    [[nodiscard]] settings::SettingsStore Store() const { return settings::SettingsStore(Location().file, kKey); }
    [[nodiscard]] std::string FileBytes() const {
        std::ifstream in(Location().file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // A settings file with these lines under the application's key.
    void WriteApplicationKey(const std::string& lines) const {
        std::ofstream(Location().file, std::ios::binary | std::ios::trunc)
            << "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\tovrin]\r\n" << lines;
    }

    // The messages of the failures reported, in order.
    std::vector<std::string> failures;

private:
    std::filesystem::path folder_;
};

}  // namespace tovrin::test
