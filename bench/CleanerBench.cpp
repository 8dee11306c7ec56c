// Scan's walk and Clean's work over a real tree, without the pauses.
#include "bench/BenchCommon.h"
#include "cleaner/TempCleaner.h"
#include "platform/linux/LinuxOsServices.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace belmarin::bench {

namespace {

// Runs `work` with a cleaner whose temporary folder is DIR; the cleaner works
// on the temporary folder only, so DIR is the one its services are given.
template <typename Work>
int withCleanerOn(const Args &args, const char *mode, const Work &work)
{
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: belmarin-bench %s DIR\n", mode);
        return 2;
    }
    LinuxOsServices os({}, args[0]);
    TempCleaner cleaner(os);
    if (!cleaner.locateTempDir()) {
        std::fprintf(stderr, "not a usable folder: %s\n", args[0].c_str());
        return 1;
    }
    work(cleaner);
    return 0;
}

std::uint64_t pathBytes(const TStringList &paths)
{
    std::uint64_t bytes = 0;
    for (const std::string &path : paths)
        bytes += path.size();
    return bytes;
}

}  // namespace

int runScan(const Args &args)
{
    return withCleanerOn(args, "scan", [](TempCleaner &cleaner) {
        const long baseKb = currentRssKb();
        const Stopwatch clock;
        const ScanReport report = cleaner.scan();
        const double seconds = clock.seconds();
        const long peakKb = peakRssKb();
        // The paths Scan leaves listed, against the memory it grew by for them.
        const std::uint64_t bytes = pathBytes(cleaner.filesFound());
        std::printf("dirs=%lld files=%lld bytes=%lld seconds=%.3f peak_rss_kb=%ld base_rss_kb=%ld path_bytes=%llu "
                    "grown_per_path_byte=%.2f\n",
                    static_cast<long long>(report.TotalDir), static_cast<long long>(report.TotalFile),
                    static_cast<long long>(report.TotalSpace), seconds, peakKb, baseKb,
                    static_cast<unsigned long long>(bytes),
                    bytes == 0 ? 0.0 : static_cast<double>(peakKb - baseKb) * 1024.0 / static_cast<double>(bytes));
    });
}

int runClean(const Args &args)
{
    return withCleanerOn(args, "clean", [](TempCleaner &cleaner) {
        const Stopwatch clock;
        cleaner.scan();
        const double scanSeconds = clock.seconds();
        const CleanReport report = cleaner.clean();
        const double seconds = clock.seconds();
        // The whole run, then its two parts: Scan's walk and Clean's own work.
        std::printf("files_removed=%lld dirs_removed=%lld bytes=%lld seconds=%.3f scan_seconds=%.3f clean_seconds=%.3f\n",
                    static_cast<long long>(report.filesRemoved), static_cast<long long>(report.dirsRemoved),
                    static_cast<long long>(report.bytesRecovered), seconds, scanSeconds, seconds - scanSeconds);
    });
}

}  // namespace belmarin::bench
