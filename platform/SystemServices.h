// The services of the system the program was built for; CMake picks the
// source that makes them. Both front ends start from here.
#pragma once

#include "platform/OsServices.h"

#include <memory>

namespace belmarin {

// Reads the temporary folder from the environment now, once.
std::unique_ptr<OsServices> makeSystemServices();

}  // namespace belmarin
