#include "cli/Commands.h"

#include "cleaner/Settings.h"
#include "cleaner/TempCleaner.h"
#include "cli/ExitStatus.h"
#include "cli/Output.h"
#include "cli/PathText.h"
#include "cli/Progress.h"
#include "cli/System.h"
#include "platform/SystemServices.h"
#include "platform/TempFolderRefusal.h"
#include "platform/UserFolders.h"

#include <csignal>
#include <cstdio>
#include <optional>

namespace belmarin::cli {

namespace {

void complain(const std::string &message) { std::fprintf(stderr, "belmarin-cli: %s\n", message.c_str()); }

int interrupted()
{
    const bool terminated = InterruptStopsWork::signalSeen() == SIGTERM;
    complain(std::string(terminated ? "terminated" : "interrupted") + "; what was done so far stands");
    return terminated ? kExitTerminated : kExitInterrupted;
}

ProgressLine progressLine(const WorkMonitor &monitor)
{
    return ProgressLine(monitor, stderrIsTerminal(), terminalClearsLines());
}

// Named on stderr, whatever the output: what they hold was not looked at.
// Other users' folders, never meant to be read, are left to --verbose and
// --json.
void reportUnreadable(const ScanReport &scan)
{
    for (const std::string &folder : scan.unreadable)
        complain(shownPath(folder) + ": cannot be read; what it holds is neither counted nor cleaned");
}

// The rules a clean runs under: the settings file, then the command line.
// Nothing when a setting cannot be used: the clean would not do what the
// user wrote.
std::optional<CleanRules> cleanRules(const Invocation &invocation)
{
    const LoadedSettings loaded = loadSettings();
    for (const SettingsProblem &problem : loaded.problems)
        complain(problem.text);
    if (!loaded.problems.empty()) {
        complain("nothing was cleaned: the settings must be put right first");
        return std::nullopt;
    }
    CleanRules rules =
        cleanRulesFrom(loaded.settings, {}, invocation.defaultOlderThan.value_or(std::chrono::seconds{0}));
    rules.minimumAge = invocation.olderThan.value_or(rules.minimumAge);
    rules.keep.insert(rules.keep.end(), invocation.keep.begin(), invocation.keep.end());
    rules.whole.insert(rules.whole.end(), invocation.whole.begin(), invocation.whole.end());
    rules.maxSize = invocation.maxSize.value_or(rules.maxSize);
    rules.maxSizeMinimumAge = invocation.maxSizeOlderThan.value_or(rules.maxSizeMinimumAge);
    rules.dryRun = invocation.dryRun;
    rules.listDeleted = invocation.verbose || (invocation.dryRun && invocation.json);
    // What it kept, it knows: walking the tree twice more would only add the
    // files made while it ran.
    rules.countLeftByWalking = false;
    return rules;
}

int runClean(const Invocation &invocation, TempCleaner &cleaner, WorkMonitor &monitor)
{
    std::optional<CleanRules> rules = cleanRules(invocation);
    if (!rules)
        return kExitUsage;
    cleaner.setRules(std::move(*rules));
    CleanReport report;
    {
        const ProgressLine progress = progressLine(monitor);
        report = cleaner.scanAndClean();
    }
    const ScanReport &scanned = cleaner.lastScan();
    reportUnreadable(scanned);
    printClean({cleaner.TempDir(), report, scanned, invocation.dryRun, invocation.verbose}, invocation.json);
    if (report.stopped)
        return interrupted();
    if (report.useUnknown) {
        complain("which files are in use could not be told, so nothing was deleted");
        return kExitUnjudged;
    }
    return keptWhatConcernsUser(report) ? kExitKept : kExitDone;
}

}  // namespace

int runCommand(const Invocation &invocation)
{
    // An empty folder would read as none given, and the default is not what was asked.
    if (invocation.tempDir && invocation.tempDir->empty()) {
        complain("--temp-dir needs a folder");
        return kExitUsage;
    }
    const auto os = makeSystemServices(invocation.tempDir);
    TempCleaner cleaner(*os);
    if (!cleaner.locateTempDir()) {
        const std::string named = invocation.tempDir.value_or(environmentValue("TMPDIR").value_or("the default"));
        complain("no usable temporary folder (" + named + "): " + std::string(refusalText(os->tempFolderRefusal())));
        return kExitUsage;
    }

    WorkMonitor monitor;
    cleaner.setMonitor(&monitor);
    const InterruptStopsWork interrupts(monitor);
    if (invocation.command == Command::clean)
        return runClean(invocation, cleaner, monitor);

    ScanReport report;
    {
        const ProgressLine progress = progressLine(monitor);
        report = cleaner.scan();
    }
    if (monitor.stopRequested())
        return interrupted();
    reportUnreadable(report);
    if (invocation.command == Command::list)
        printPaths(cleaner.filesFound(), invocation.nulSeparated);
    else
        printScan(cleaner.TempDir(), report, invocation.json);
    return kExitDone;
}

}  // namespace belmarin::cli
