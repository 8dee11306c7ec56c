#include "cli/Arguments.h"

#include "cleaner/KeepPatterns.h"
#include "cleaner/Settings.h"
#include "cli/ExitStatus.h"

#include <BelmarinVersion.h>

#include <CLI/CLI.hpp>

#include <iostream>

namespace belmarin::cli {

namespace {

const CLI::Validator kAge(
    [](std::string &text) -> std::string {
        return parseAge(text) ? "" : "'" + text + "' is not an age: use 0, or a whole number with s, m, h, d or w";
    },
    "");

const CLI::Validator kPattern(
    [](std::string &text) -> std::string {
        const auto problem = keepPatternProblem(text);
        return problem ? "'" + text + "' is " + *problem : "";
    },
    "");

}  // namespace

ParsedArguments parseArguments(int argc, const char *const *argv)
{
    Invocation invocation;
    std::string olderThan;
    bool version = false;

    CLI::App app("Reports on and empties the temporary folder.", "belmarin-cli");
    app.footer("The temporary folder is --temp-dir, else $TMPDIR, else /tmp.\n"
               "Settings: $XDG_CONFIG_HOME/belmarin/belmarin.conf (MinimumAge=, Keep=).\n"
               "Exit status: 0 done, nothing kept; 1 done, something kept;\n"
               "2 bad usage or no usable temporary folder; 130 interrupted.");
    app.fallthrough();
    app.require_subcommand(0, 1);
    app.add_option("--temp-dir", invocation.tempDir, "Work on DIR instead of the temporary folder")
        ->type_name("DIR");
    app.add_flag("--version", version, "Print the version and exit");

    CLI::App *scan = app.add_subcommand("scan", "Count the subfolders, files and bytes below the folder");
    scan->add_flag("--json", invocation.json, "One JSON object instead of text");

    CLI::App *list = app.add_subcommand("list", "Print the files found, one path a line");
    list->add_flag("-0,--null", invocation.nulSeparated, "End each path with NUL instead of a new line");

    CLI::App *clean = app.add_subcommand("clean", "Delete the files found and the folders left empty");
    clean->add_flag("--dry-run", invocation.dryRun, "Say what would go; change nothing");
    clean->add_flag("-v,--verbose", invocation.verbose, "Name each entry kept, and why");
    clean->add_flag("--json", invocation.json, "One JSON object instead of text");
    clean->add_option("--older-than", olderThan, "Keep files changed or read within AGE (30m, 12h, 7d, 2w)")
        ->check(kAge)
        ->type_name("AGE");
    clean->add_option("--keep", invocation.keep, "Keep what matches PATTERN below the folder (repeatable)")
        ->check(kPattern)
        ->type_name("PATTERN")
        ->allow_extra_args(false);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &help) {
        return {std::nullopt, app.exit(help, std::cout, std::cerr)};
    } catch (const CLI::ParseError &error) {
        std::cerr << "belmarin-cli: " << error.what() << " (see belmarin-cli --help)\n";
        return {std::nullopt, kExitUsage};
    }

    if (version) {
        std::cout << versionText("belmarin-cli");
        return {std::nullopt, kExitDone};
    }
    if (scan->parsed())
        invocation.command = Command::scan;
    else if (list->parsed())
        invocation.command = Command::list;
    else if (clean->parsed())
        invocation.command = Command::clean;
    else {
        std::cerr << "belmarin-cli: a command is needed: scan, list or clean (see belmarin-cli --help)\n";
        return {std::nullopt, kExitUsage};
    }
    if (!olderThan.empty())
        invocation.olderThan = parseAge(olderThan);
    return {std::move(invocation), kExitDone};
}

}  // namespace belmarin::cli
