#include "tests/support/ArgumentRecorder.h"

#ifndef TOVRIN_ARGUMENT_RECORDER
#error "TOVRIN_ARGUMENT_RECORDER names the recorder program the build makes"
#endif

namespace tovrin::test {

std::filesystem::path PutArgumentRecorder(const std::filesystem::path& folder) {
    // The build's path is a Linux one; Wine shows the whole file system as Z:.
    std::string built = TOVRIN_ARGUMENT_RECORDER;
    if (!built.empty() && built.front() == '/') built = "Z:" + built;
    const std::filesystem::path recorder = folder / std::filesystem::path(u8"record args \u00e9.exe");
    std::filesystem::copy_file(std::filesystem::path(built).make_preferred(), recorder);
    return recorder;
}

}  // namespace tovrin::test
