// The services of the system the command was built for; CMake picks the
// source that makes them.
#pragma once

#include "platform/OsServices.h"

#include <memory>

namespace belmarin::cli {

// Reads the temporary folder from the environment now, once.
std::unique_ptr<OsServices> makeServices();

}  // namespace belmarin::cli
