#include "bench/BenchCommon.h"
namespace belmarin::bench {
int runView(const Args &) { return 1; }  // placeholder
}
