#include "cli/Commands.h"

#include "cleaner/Settings.h"
#include "cleaner/TempCleaner.h"
#include "cleaner/UserFolders.h"
#include "cli/ExitStatus.h"
#ifdef _WIN32
#include "cli/HomeGuard.h"
#endif
#include "cli/Output.h"
#include "cli/Progress.h"
#include "cli/System.h"
#include "platform/SystemServices.h"
#include "platform/TempFolderRefusal.h"

#include <cstdio>
#include <optional>
#include <unordered_set>

namespace belmarin::cli {

namespace {

void complain(const std::string &message) { std::fprintf(stderr, "belmarin-cli: %s\n", message.c_str()); }

int interrupted()
{
    complain("interrupted; what was done so far stands");
    return kExitInterrupted;
}

// The rules a clean runs under: the settings file, then the command line.
CleanRules cleanRules(const Invocation &invocation)
{
    const LoadedSettings loaded = loadSettings();
    for (const std::string &problem : loaded.problems)
        complain(problem);
    CleanRules rules;
    rules.minimumAge = invocation.olderThan.value_or(loaded.settings.minimumAge);
    rules.dryRun = invocation.dryRun;
    rules.keep = loaded.settings.keep;
    rules.keep.insert(rules.keep.end(), invocation.keep.begin(), invocation.keep.end());
    return rules;
}

int runClean(const Invocation &invocation, TempCleaner &cleaner, const WorkMonitor &monitor)
{
    cleaner.setRules(cleanRules(invocation));
    {
        const ProgressLine progress(monitor, stderrIsTerminal());
        cleaner.scan();
    }
    if (monitor.stopRequested())
        return interrupted();
    std::optional<std::vector<std::string>> wouldGo;
    if (invocation.dryRun && invocation.verbose)
        wouldGo.emplace(cleaner.FindFile1.Files().begin(), cleaner.FindFile1.Files().end());

    CleanReport report;
    {
        const ProgressLine progress(monitor, stderrIsTerminal());
        report = cleaner.clean();
    }
    if (wouldGo) {
        std::unordered_set<std::string_view> kept;
        for (const KeptEntry &entry : report.kept)
            kept.insert(entry.path);
        std::erase_if(*wouldGo, [&](const std::string &path) { return kept.contains(path); });
    }
    printClean({cleaner.TempDir(), report, invocation.dryRun, invocation.verbose, wouldGo ? &*wouldGo : nullptr},
               invocation.json);
    if (report.stopped)
        return interrupted();
    if (report.useUnknown) {
        complain("which files are in use could not be told, so nothing was deleted");
        return kExitKept;
    }
    return report.kept.empty() ? kExitDone : kExitKept;
}

}  // namespace

int runCommand(const Invocation &invocation)
{
    if (invocation.tempDir) {
        // An empty TMPDIR would mean the system's default folder: not what was asked.
        if (invocation.tempDir->empty()) {
            complain("--temp-dir needs a folder");
            return kExitUsage;
        }
        setTemporaryFolder(*invocation.tempDir);
    }
    const auto os = makeSystemServices();
    TempCleaner cleaner(*os);
    // Scan's two passes may then run at once, each with services of its own.
    cleaner.setServicesFactory(makeSystemServices);
    if (!cleaner.locateTempDir()) {
        const std::string named = invocation.tempDir.value_or(environmentValue("TMPDIR").value_or("the default"));
        complain("no usable temporary folder (" + named + "): " + std::string(refusalText(os->tempFolderRefusal())));
        return kExitUsage;
    }
#ifdef _WIN32
    // The POSIX services refuse the home folder themselves, with the reason.
    if (holdsHomeFolder(cleaner.TempDir())) {
        complain("no usable temporary folder (" + cleaner.TempDir() + "): " +
                 std::string(refusalText(TempFolderRefusal::homeFolder)));
        return kExitUsage;
    }
#endif

    WorkMonitor monitor;
    cleaner.setMonitor(&monitor);
    const InterruptStopsWork interrupts(monitor);
    if (invocation.command == Command::clean)
        return runClean(invocation, cleaner, monitor);

    ScanReport report;
    {
        const ProgressLine progress(monitor, stderrIsTerminal());
        report = cleaner.scan();
    }
    if (monitor.stopRequested())
        return interrupted();
    if (invocation.command == Command::list)
        printPaths(cleaner.FindFile1.Files(), invocation.nulSeparated);
    else
        printScan(cleaner.TempDir(), report, invocation.json);
    return kExitDone;
}

}  // namespace belmarin::cli
