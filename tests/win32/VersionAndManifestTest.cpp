// What tovrin.exe tells Windows about itself, read under Wine: the version
// resource that Explorer's properties show, and the application manifest the
// loader reads at start. This test program carries the same resources as
// tovrin.exe (tovrin_resources), so what Wine makes of the manifest shows here.
#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>
#include <vector>

#include "tests/win32/ProgramHarness.h"

namespace tovrin::testing {
namespace {

std::string VersionString(const std::vector<char>& block, const std::string& name) {
    void* value = nullptr;
    UINT length = 0;
    const std::string path = "\\StringFileInfo\\040904E4\\" + name;
    if (!VerQueryValueA(block.data(), path.c_str(), &value, &length) || length == 0) return "(absent)";
    return std::string(static_cast<const char*>(value), length - 1);
}

TEST(VersionAndManifestTest, TheVersionResourceNamesTheProgramItsMakersAndItsFile) {
    const std::string program = WindowsPath(TOVRIN_EXECUTABLE);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(program.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoA(program.c_str(), 0, size, block.data()));
    const struct {
        const char* name;
        std::string value;
    } strings[] = {
        {"ProductName", "Tovrin"},
        {"FileDescription", "Tovrin"},  // Task Manager and Startup apps name the program by it
        {"ProductVersion", TOVRIN_VERSION},
        {"FileVersion", TOVRIN_VERSION},
        {"CompanyName", "The Tovrin developers"},
        {"LegalCopyright", "Copyright (c) " TOVRIN_COPYRIGHT_YEARS " The Tovrin developers"},
        {"OriginalFilename", "Tovrin.exe"},
        {"InternalName", "Tovrin"},
    };
    for (const auto& s : strings) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(VersionString(block, s.name), s.value);
    }
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    const std::string version = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                                std::to_string(LOWORD(fixed->dwFileVersionMS));
    EXPECT_EQ(version, TOVRIN_VERSION);
}

TEST(VersionAndManifestTest, TheManifestAsksForSystemDpiAwarenessAndTheCallersRights) {
    const HMODULE module = LoadLibraryExA(WindowsPath(TOVRIN_EXECUTABLE).c_str(), nullptr,
                                          LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module, nullptr);
    // CREATEPROCESS_MANIFEST_RESOURCE_ID of type RT_MANIFEST: what the loader reads.
    const HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
    ASSERT_NE(found, nullptr);
    const std::string manifest(static_cast<const char*>(LockResource(LoadResource(module, found))),
                               SizeofResource(module, found));
    FreeLibrary(module);
    for (const char* part : {
             R"(<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true</dpiAware>)",
             R"(<requestedExecutionLevel level="asInvoker" uiAccess="false"/>)",
             R"(<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>)",  // Windows 10 and 11
         }) {
        EXPECT_NE(manifest.find(part), std::string::npos) << part;
    }
    EXPECT_EQ(manifest.find("Microsoft.Windows.Common-Controls"), std::string::npos)
        << "the classic controls, with their designed measures";
}

// Wine's loader has read the manifest this program carries when the
// process's activation context answers with its setting. (Wine 8 treats every
// program as aware of the DPI, with a manifest or without, so the setting
// itself is what tells; on Windows it is what keeps the program's window
// from being stretched.) Nothing in the program asks for awareness at run time.
TEST(VersionAndManifestTest, WineReadsTheManifestsDpiAwareness) {
    wchar_t setting[16] = {};
    SIZE_T length = 0;
    ASSERT_TRUE(QueryActCtxSettingsW(0, nullptr, L"http://schemas.microsoft.com/SMI/2005/WindowsSettings",
                                     L"dpiAware", setting, 16, &length));
    EXPECT_STREQ(setting, L"true");
    EXPECT_TRUE(IsProcessDPIAware());
}

}  // namespace
}  // namespace tovrin::testing
