// The libraries tovrin.exe names in its import table, which Windows loads at
// every start before the program runs, each with the libraries it imports in
// turn: only what the start uses. The shell (for the notification area) and
// COM (for the accessibility annotations) serve parts that are off or not
// asked for at most starts, and are loaded at their first use; so are the
// common controls, whose hooks on a window's messages are all the program
// takes of them.
#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/win32/ProgramHarness.h"

namespace tovrin::testing {
namespace {

std::vector<char> FileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

template <typename T>
bool ReadAt(const std::vector<char>& bytes, std::size_t offset, T& out) {
    if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return false;
    std::memcpy(&out, bytes.data() + offset, sizeof(T));
    return true;
}

// The names in a 64-bit image's import directory, lower case, read from the
// file: each address in it is relative to the loaded image, found in the
// file through the section that holds it.
std::vector<std::string> ImportedLibraries(const std::vector<char>& image) {
    IMAGE_DOS_HEADER dos{};
    IMAGE_NT_HEADERS64 nt{};
    if (!ReadAt(image, 0, dos) || !ReadAt(image, static_cast<std::size_t>(dos.e_lfanew), nt)) return {};
    const std::size_t sectionsAt = static_cast<std::size_t>(dos.e_lfanew) + offsetof(IMAGE_NT_HEADERS64, OptionalHeader) +
                                   nt.FileHeader.SizeOfOptionalHeader;
    std::vector<IMAGE_SECTION_HEADER> sections(nt.FileHeader.NumberOfSections);
    for (std::size_t i = 0; i < sections.size(); ++i) {
        if (!ReadAt(image, sectionsAt + i * sizeof(IMAGE_SECTION_HEADER), sections[i])) return {};
    }
    const auto fileOffset = [&](DWORD rva) -> std::size_t {
        for (const IMAGE_SECTION_HEADER& section : sections) {
            if (rva >= section.VirtualAddress && rva < section.VirtualAddress + section.SizeOfRawData) {
                return rva - section.VirtualAddress + section.PointerToRawData;
            }
        }
        return image.size();
    };
    std::vector<std::string> names;
    const DWORD directory = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
    IMAGE_IMPORT_DESCRIPTOR entry{};
    for (std::size_t at = fileOffset(directory); ReadAt(image, at, entry) && entry.Name != 0; at += sizeof entry) {
        std::string name;
        for (std::size_t c = fileOffset(entry.Name); c < image.size() && image[c] != '\0'; ++c) {
            name += static_cast<char>(std::tolower(static_cast<unsigned char>(image[c])));
        }
        names.push_back(name);
    }
    return names;
}

TEST(ImportsTest, TheProgramImportsNeitherTheShellNorComNorTheCommonControls) {
    const std::vector<std::string> imported = ImportedLibraries(FileBytes(WindowsPath(TOVRIN_EXECUTABLE)));
    ASSERT_NE(std::find(imported.begin(), imported.end(), "user32.dll"), imported.end())
        << "the import table was read";
    // WINHTTP.DLL is loaded only when the system's proxy is asked for.
    for (const char* later :
         {"shell32.dll", "ole32.dll", "oleaut32.dll", "oleacc.dll", "comctl32.dll", "winhttp.dll"}) {
        EXPECT_EQ(std::find(imported.begin(), imported.end(), later), imported.end()) << later << " is imported";
    }
}

}  // namespace
}  // namespace tovrin::testing
