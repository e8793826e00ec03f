#include "tests/support/ArgumentRecorder.h"

#include <fstream>

namespace tovrin::test {

std::filesystem::path PutArgumentRecorder(const std::filesystem::path& folder) {
    const std::filesystem::path recorder = folder / std::filesystem::path(u8"record args \u00e9");
    std::ofstream(recorder, std::ios::binary) << "#!/bin/sh\n"
                                                 "log=$1 gate=$2\n"
                                                 "shift 2\n"
                                                 "{ for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; echo end; } >>\"$log\"\n"
                                                 "while [ ! -e \"$gate\" ]; do sleep 0.02; done\n";
    std::filesystem::permissions(recorder, std::filesystem::perms::owner_all);
    return recorder;
}

}  // namespace tovrin::test
