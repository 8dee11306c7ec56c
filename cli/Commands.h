// scan, list and clean: each finds the temporary folder, lets TempCleaner do
// the work and prints what it reports. Returns the exit status.
#pragma once

#include "cli/Arguments.h"

namespace belmarin::cli {

int runCommand(const Invocation &invocation);

}  // namespace belmarin::cli
