#pragma once
// A program for the command tests to run: it appends the arguments it was
// started with, after its first two, to the file its first argument names
// (one "[argument]" line each, then "end"), and then waits until the file
// its second argument names exists, so that a test can hold it running.
// Linux: a shell script; Windows: a small program of the tests' own
// (win32/ArgumentRecorderProgram.cpp). One implementation per port.
#include <filesystem>
#include <string>
#include <vector>

namespace tovrin::test {

// Puts the recorder in `folder` under a name with a blank and a non-ASCII
// letter in it, and gives its path.
[[nodiscard]] std::filesystem::path PutArgumentRecorder(const std::filesystem::path& folder);

// The runs `log` holds, each the arguments the recorder recorded, in order.
// A run still being written is left out.
[[nodiscard]] std::vector<std::vector<std::string>> RecordedRuns(const std::filesystem::path& log);

}  // namespace tovrin::test
