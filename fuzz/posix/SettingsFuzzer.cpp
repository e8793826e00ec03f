// Feeds arbitrary bytes to the settings file reader, as a person editing the
// file by hand (or a broken disk) might leave it.
//
// Whatever parses must hold only what the writer can write (valid, unique key
// paths and value names), and must write back to text that parses again to
// the same keys, values, types and bytes, and that writes back to itself.
// Whatever fails must say why and on a line the file has. Every key and
// value parsed must be found again, by its name in the other letter case
// too, as the store looks values up.
//
// For a few inputs, chosen by a hash of the input so that a corpus run checks
// the same ones every time, the bytes also go through the real SettingsStore
// in a file on a scratch folder: a damaged file must make every call raise
// ESettingsFileDamaged and stay byte for byte as it was, with no temporary
// left beside it; a good one must take a new value and keep all the others.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "base/Exception.h"
#include "base/TextTrim.h"
#include "settings/MultiStringText.h"
#include "settings/posix/RegistryDocument.h"
#include "settings/RegistryException.h"
#include "settings/SettingsStore.h"
#include "settings/posix/SettingsFile.h"

namespace {

using namespace tovrin::settings;
namespace fs = std::filesystem;

// One input in this many goes through the store; the rest stay in memory.
constexpr std::uint32_t kStoreSampling = 32;
constexpr std::string_view kApplicationKey = "Software\\tovrin";
constexpr std::string_view kSection = "TForm1";
constexpr std::string_view kValueName = "OkresE_Text";
constexpr std::string_view kValueText = "5";

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "settings_fuzzer: %s\n", what);
    std::abort();
}

void Check(bool condition, const char* what) {
    if (!condition) Fail(what);
}

std::uint32_t Hash(std::string_view bytes) noexcept {
    std::uint32_t hash = 2166136261u;  // FNV-1a
    for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash;
}

std::string Folded(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) c = tovrin::AsciiLower(c);
    return folded;
}

// What SerializeRegistryFile asks of a document.
void CheckWritable(const RegistryDocument& document) {
    std::set<std::string> paths;
    for (const RegistryKey& key : document.keys) {
        Check(IsValidKeyPath(key.path), "a parsed key path is not a valid one");
        Check(paths.insert(Folded(key.path)).second, "a parsed key appears twice");
        std::set<std::string> names;
        for (const RegistryValue& value : key.values) {
            Check(IsValidValueName(value.name), "a parsed value name is not a valid one");
            Check(names.insert(Folded(value.name)).second, "a parsed value appears twice in its key");
        }
    }
}

std::string SwappedCase(std::string_view text) {
    std::string swapped(text);
    for (char& c : swapped) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        } else if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return swapped;
}

void CheckLookups(const RegistryDocument& document) {
    for (const RegistryKey& key : document.keys) {
        const std::string path = SwappedCase(key.path);
        Check(document.KeyExists(path), "a parsed key does not exist");
        const RegistryKey* found = document.FindKey(path);
        Check(found == &key, "a parsed key is not found as itself");
        for (const RegistryValue& value : key.values) {
            const RegistryValue* named = found->FindValue(SwappedCase(value.name));
            Check(named == &value, "a parsed value is not found as itself");
        }
    }
}

// What the store keeps of a file: the whole parse's keys at or below the
// application's, or the whole parse's damage.
void CheckParseBelow(std::string_view bytes, const RegistryParseResult& whole) {
    const std::string top = "HKEY_CURRENT_USER\\" + std::string(kApplicationKey);
    const RegistryParseResult below = ParseRegistryFileBelow(bytes, top);
    if (const auto* error = std::get_if<RegistryParseError>(&whole)) {
        const auto* same = std::get_if<RegistryParseError>(&below);
        Check(same != nullptr && *same == *error, "a parse below a key fails otherwise than the whole parse");
        return;
    }
    const auto* kept = std::get_if<RegistryDocument>(&below);
    Check(kept != nullptr, "a parse below a key fails where the whole parse does not");
    Check(*kept == KeysBelow(RegistryDocument(std::get<RegistryDocument>(whole)), top),
          "a parse below a key keeps other keys than the whole parse has there");
}

// A list's data, whatever it holds, reads as at most the bound of lines,
// none of them empty, that write back to data reading as the same lines.
void CheckLists(const RegistryDocument& document) {
    constexpr std::size_t kMostLines = 16;
    for (const RegistryKey& key : document.keys) {
        for (const RegistryValue& value : key.values) {
            const auto lines = MultiStringToLatin1Lines(value.data.bytes, kMostLines);
            if (!lines) continue;
            Check(lines->size() <= kMostLines, "a list read more lines than its bound");
            for (const std::string& line : *lines) Check(!line.empty(), "a list read an empty line");
            Check(MultiStringToLatin1Lines(Latin1LinesToMultiString(*lines), kMostLines) == lines,
                  "a list written back reads differently");
        }
    }
}

const fs::path& ScratchFolder() {
    // Never destroyed, so that the exit handler that removes it still has it.
    static const fs::path& folder = *[] {
        std::string pattern = (fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path()) /
                              "tovrin-settings-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) Fail("cannot make a scratch folder");
        return new fs::path(pattern);
    }();
    static const bool removedAtExit = std::atexit([] {
        std::error_code ignored;
        fs::remove_all(ScratchFolder(), ignored);
    }) == 0;
    (void)removedAtExit;
    return folder;
}

void WriteFile(const fs::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) Fail("cannot write the scratch settings file");
}

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The period saved as the form storage saves its values: in a batch.
void SavePeriod(SettingsStore& store) {
    store.WriteStrings(kSection, {{std::string(kValueName), std::string(kValueText)}});
}

template <typename Call>
void ExpectDamaged(Call&& call, const char* what) {
    try {
        call();
    } catch (const ESettingsFileDamaged&) {
        return;
    } catch (const tovrin::Exception&) {
        Fail(what);
    }
    Fail(what);
}

void CheckDamagedFileIsKept(std::string_view bytes) {
    const fs::path file = ScratchFolder() / kSettingsFileName;
    WriteFile(file, bytes);
    SettingsStore store(file, std::string(kApplicationKey));
    ExpectDamaged([&] { (void)store.OpenApplicationKey(); }, "opening the key in a damaged file did not say so");
    ExpectDamaged([&] { (void)store.ReadString(kSection, kValueName, ""); }, "reading a damaged file did not say so");
    ExpectDamaged([&] { SavePeriod(store); },
                  "writing into a damaged file did not say so");
    Check(ReadFile(file) == bytes, "a damaged settings file was changed");
    fs::path temporary = file;
    temporary += kTemporaryFileSuffix;
    Check(!fs::exists(temporary), "a save into a damaged file left its temporary");
}

void CheckGoodFileTakesValue(std::string_view bytes, const RegistryDocument& document) {
    const fs::path file = ScratchFolder() / kSettingsFileName;
    WriteFile(file, bytes);
    SettingsStore store(file, std::string(kApplicationKey));

    RegistryDocument expected = document;
    const std::string path = std::string(kCurrentUserRoot) + "\\" + std::string(kApplicationKey) + "\\" +
                             std::string(kSection);
    RegistryKey* key = expected.FindKey(path);
    if (key == nullptr) key = &expected.AddKey(path);
    key->SetValue(kValueName, RegistryData{RegistryType::String, std::string("5\0\0\0", 4)});
    if (SerializeRegistryFile(expected).size() > kLargestSettingsFile) {
        // The store refuses to write what it could not read back, and says so.
        try {
            SavePeriod(store);
            Fail("a save past the largest file went through");
        } catch (const ESettingsFileDamaged&) {
            Fail("a good settings file was called damaged");
        } catch (const ERegistryException&) {
        }
        Check(ReadFile(file) == bytes, "a refused save changed the settings file");
        return;
    }
    try {
        SavePeriod(store);
        Check(store.ReadString(kSection, kValueName, "") == kValueText, "a written value did not read back");
    } catch (const tovrin::Exception&) {
        Fail("a good settings file did not take a value");
    }
    const auto reread = ParseRegistryFile(ReadFile(file));
    const auto* saved = std::get_if<RegistryDocument>(&reread);
    Check(saved != nullptr, "a saved settings file does not parse");
    Check(*saved == expected, "a save lost or changed other values");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const bool throughStore = Hash(bytes) % kStoreSampling == 0;
    const RegistryParseResult parsed = ParseRegistryFile(bytes);
    CheckParseBelow(bytes, parsed);

    if (const auto* error = std::get_if<RegistryParseError>(&parsed)) {
        Check(!error->reason.empty(), "a parse error gives no reason");
        // Line 0 is for the file as a whole: only its size is that.
        const auto lines = 1 + static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
        Check(error->line >= 1 || size > kLargestSettingsFile, "a parse error names no line");
        Check(error->line <= lines, "a parse error names a line past the end");
        if (throughStore) CheckDamagedFileIsKept(bytes);
        return 0;
    }

    const auto& document = std::get<RegistryDocument>(parsed);
    CheckWritable(document);
    CheckLookups(document);
    CheckLists(document);
    const std::string written = SerializeRegistryFile(document);
    // Numbers and hex bytes grow when written out in full; past the limit the
    // store refuses the save, checked below.
    if (written.size() <= kLargestSettingsFile) {
        const RegistryParseResult again = ParseRegistryFile(written);
        const auto* reread = std::get_if<RegistryDocument>(&again);
        Check(reread != nullptr, "what the writer wrote does not parse");
        Check(*reread == document, "what the writer wrote parses to other keys or values");
        Check(SerializeRegistryFile(*reread) == written, "writing is not stable");
    }
    if (throughStore) CheckGoodFileTakesValue(bytes, document);
    return 0;
}
