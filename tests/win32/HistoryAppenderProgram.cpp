// For the history's tests: appends a number of records to a history file,
// each named by a prefix and its number, as a copy of the program would.
// Arguments: the file, the prefix, the number. Ends with 0 when all went in.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <shellapi.h>

#include <filesystem>
#include <string>

#include "app/HistoryStore.h"

int main() {
    int count = 0;
    LPWSTR* arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (arguments == nullptr || count != 4) return 2;
    const std::filesystem::path file(arguments[1]);
    const std::string prefix = std::filesystem::path(arguments[2]).string();
    const int records = std::stoi(arguments[3]);
    try {
        for (int i = 0; i < records; ++i) {
            tovrin::app::AppendToHistory(file, {"2027-01-04T18:30:00Z", "2027-01-04T19:30:00+01:00", "IPv4", "",
                                                prefix + std::to_string(i), "svc", ""});
        }
    } catch (...) {
        return 1;
    }
    return 0;
}
