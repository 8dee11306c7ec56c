// The services of the system the program was built for; CMake picks the
// source that makes them. Both front ends start from here.
#pragma once

#include "platform/OsServices.h"

#include <memory>
#include <optional>
#include <string>

namespace belmarin {

// The services below `tempFolder` (UTF-8, as the user gave it) when there is
// one; otherwise below the folder the environment names, read now, once.
std::unique_ptr<OsServices> makeSystemServices(const std::optional<std::string> &tempFolder = std::nullopt);

}  // namespace belmarin
