#pragma once
// The window system's own handle of a control or window, as far as the shared
// headers of the window layer hand it out (tests reach through it to the real
// thing, and accessibility names it). Each port names its type in its own
// NativeHandles.h, found in the port's folder (see CMakeLists.txt), with
// forward declarations only, so that no toolkit or system header comes in.
#include "NativeHandles.h"
