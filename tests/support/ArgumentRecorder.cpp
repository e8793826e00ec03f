/*
 * Reads the recorder's log back line by line, collecting bracketed lines as arguments until an
 * "end" line completes the run.
 */
#include "tests/support/ArgumentRecorder.h"

#include <fstream>

namespace tovrin::test {

std::vector<std::vector<std::string>> RecordedRuns(const std::filesystem::path& log) {
    std::ifstream in(log, std::ios::binary);
    std::vector<std::vector<std::string>> runs;
    std::vector<std::string> run;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == "end") {
            runs.push_back(std::move(run));
            run.clear();
        } else if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            // The line "[]" has size 2 and gives substr(1, 0), so an empty argument is kept.
            run.push_back(line.substr(1, line.size() - 2));
        }
    }
    return runs;
}

}  // namespace tovrin::test
