#include "bench/BenchCommon.h"
namespace belmarin::bench {
int runExecute(const Args &) { return 1; }
int runMemory(const Args &) { return 1; }
int runScan(const Args &) { return 1; }
int runClean(const Args &) { return 1; }
int runView(const Args &) { return 1; }
}
