#pragma once
// The few socket calls the test peers make, over POSIX or Windows Sockets:
// each port's SocketCalls.h, found in its folder (support/<port>/), gives
// the same names in tovrin::test::sockets. The tests' own peers link the
// sockets library as usual; only the program loads it at run time.
#include "SocketCalls.h"
