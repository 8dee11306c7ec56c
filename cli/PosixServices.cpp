/*
 * Builds the POSIX services for this command.
 */
#include "cli/Services.h"

#include "platform/PosixOsServices.h"

namespace belmarin::cli {

std::unique_ptr<OsServices> makeServices() { return std::make_unique<PosixOsServices>(); }

}  // namespace belmarin::cli
