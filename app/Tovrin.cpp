// The program's entry.
#include <string>

#include "app/Startup.h"

#ifndef TOVRIN_SERVICE_HOST
#error "TOVRIN_SERVICE_HOST names the address service; the build sets it"
#endif
#ifndef TOVRIN_SERVICE_HOST6
#error "TOVRIN_SERVICE_HOST6 names the IPv6 address service; the build sets it"
#endif
#ifndef TOVRIN_VERSION
#error "TOVRIN_VERSION is the program's version; the build sets it"
#endif
#ifndef TOVRIN_COPYRIGHT
#error "TOVRIN_COPYRIGHT is the program's copyright line; the build sets it"
#endif

// Ends with the command line's own exit code when it has an answer: 0 once the text is written, 1
// when stdout fails. Without one the whole run starts, and its result becomes the process's exit
// code.
int main(int argc, char** argv) {
    if (const auto exitCode = tovrin::app::AnswerCommandLine(argc, argv, TOVRIN_VERSION, TOVRIN_COPYRIGHT)) return *exitCode;
    return tovrin::app::RunTovrin(argc, argv, TOVRIN_SERVICE_HOST, TOVRIN_SERVICE_HOST6);
}
