// The program's entry.
#include <string>

#include "app/Startup.h"

#ifndef TOVRIN_SERVICE_HOST
#error "TOVRIN_SERVICE_HOST names the address service; the build sets it"
#endif

int main(int argc, char** argv) {
    return tovrin::app::RunTovrin(argc, argv, TOVRIN_SERVICE_HOST);
}
