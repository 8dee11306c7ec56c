// belmarin-bench MODE ARGS: times one piece of the program and prints one
// line. It links no Qt, whose loading would count against every mode; the
// file list window has belmarin-view-bench.
#include "bench/BenchCommon.h"

#include <cstdio>
#include <string_view>

namespace {

struct Mode {
    std::string_view name;
    std::string_view usage;
    int (*run)(const belmarin::bench::Args &);
};

constexpr Mode kModes[] = {
    {"execute", "execute DIR               one recursive finder run listing files and folders", belmarin::bench::runExecute},
    {"memory", "memory N                  finder memory for N listed paths of a generated tree", belmarin::bench::runMemory},
    {"scan", "scan DIR                  Scan's walk", belmarin::bench::runScan},
    {"clean", "clean DIR                 Scan's walk, then Clean's work (deletes below DIR)",
     belmarin::bench::runClean},
    {"chain", "chain DIR [DEPTH]         Scan of a chain of DEPTH (2000) folders with 255-byte names made in DIR",
     belmarin::bench::runChain},
    {"picture", "picture DIR [N [P MIB]]   N in-use pictures for the temporary folder DIR, beside P programs with MIB MiB environments each",
     belmarin::bench::runPicture},
};

int usage()
{
    std::fputs("usage: belmarin-bench MODE ARGS\n", stderr);
    for (const Mode &mode : kModes)
        std::fprintf(stderr, "  %.*s\n", static_cast<int>(mode.usage.size()), mode.usage.data());
    return 2;
}

}  // namespace

int main(int argc, char *argv[])
{
    if (argc < 2)
        return usage();
    const belmarin::bench::Args args(argv + 2, argv + argc);
    for (const Mode &mode : kModes) {
        if (mode.name == argv[1])
            return mode.run(args);
    }
    return usage();
}
