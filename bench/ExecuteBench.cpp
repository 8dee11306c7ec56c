#include "bench/BenchCommon.h"
namespace belmarin::bench {
int runExecute(const Args &) { return 1; }
int runMemory(const Args &) { return 1; }
}
