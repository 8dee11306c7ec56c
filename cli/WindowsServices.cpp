/*
 * Builds the Windows services for this command.
 */
#include "cli/Services.h"

#include "platform/Win32OsServices.h"

namespace belmarin::cli {

std::unique_ptr<OsServices> makeServices() { return std::make_unique<Win32OsServices>(); }

}  // namespace belmarin::cli
