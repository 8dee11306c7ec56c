// The cleaner's own finder, for the cleaner's tests: they look at the
// settings Scan leaves it in and hook its events.
#pragma once

#include "cleaner/TempCleaner.h"

namespace belmarin {

struct TempCleanerInternals {
    static TFindFile &finder(TempCleaner &cleaner) { return cleaner.FindFile1; }
};

}  // namespace belmarin
