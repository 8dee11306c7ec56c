#include "bench/BenchCommon.h"
namespace belmarin::bench {
int runScan(const Args &) { return 1; }
int runClean(const Args &) { return 1; }
}
