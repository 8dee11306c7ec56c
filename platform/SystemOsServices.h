// The services of the system the program is built for; the one place that
// chooses between them in code.
#pragma once

#ifdef _WIN32
#include "platform/Win32OsServices.h"
namespace belmarin {
using SystemOsServices = Win32OsServices;
}
#else
#include "platform/PosixOsServices.h"
namespace belmarin {
using SystemOsServices = PosixOsServices;
}
#endif
