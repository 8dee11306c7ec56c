/*
 * Turns argv into an Invocation with CLI11. Top-level options and three subcommands write into the
 * invocation directly, or into strings that are parsed later. Help, version and parser errors
 * return at once with a status. The age, size and pattern texts are then checked in turn. The
 * first bad one is reported as one line on stderr, and the parse returns kExitUsage without an
 * invocation.
 */
#include "cli/Arguments.h"

#include "cleaner/KeepPatterns.h"
#include "cleaner/Settings.h"
#include "cleaner/WholeFolders.h"
#include "cli/ExitStatus.h"
#include "cli/System.h"

#include <BelmarinVersion.h>

#include <CLI/CLI.hpp>

#include <cctype>
#include <iostream>
#include <tuple>

namespace belmarin::cli {

namespace {

// The option named in a parser message ("--older-than: ..."), or empty.
std::string optionNamedIn(const std::string &message)
{
    // Takes the first "--" and the run of letters, digits and hyphens after it: "--older-than:
    // ..." gives "--older-than".
    const std::size_t start = message.find("--");
    if (start == std::string::npos)
        return {};
    std::size_t end = start + 2;
    while (end < message.size() && (std::isalnum(static_cast<unsigned char>(message[end])) || message[end] == '-'))
        ++end;
    return message.substr(start, end - start);
}

// The parser's errors said as this program says things.
std::string usageProblem(const CLI::ParseError &error)
{
    const std::string message = error.what();
    if (dynamic_cast<const CLI::ExtrasError *>(&error)) {
        // The parser lists the words it did not expect last to first.
        std::string word = message.substr(message.rfind(": ") + 2);
        word = word.substr(word.rfind(' ') + 1);
        if (word.starts_with('-'))
            return "unknown option '" + word + "'";
        return "unexpected argument '" + word + "'";
    }
    // The error raised when an option is given without its value; a message naming no option falls
    // through to the general text below.
    if (dynamic_cast<const CLI::ArgumentMismatch *>(&error)) {
        const std::string option = optionNamedIn(message);
        if (!option.empty())
            return option + " needs a value";
    }
    // Keeps the parser's own message, so no error is lost for lack of a closer wording.
    return "cannot make sense of the arguments (" + message + ")";
}

int usageError(const std::string &problem)
{
    std::cerr << "belmarin-cli: " << problem << " (see belmarin-cli --help)\n";
    return kExitUsage;
}

}  // namespace

ParsedArguments parseArguments(int argc, const char *const *argv)
{
    Invocation invocation;
    std::string olderThan;
    std::string defaultOlderThan;
    std::string maxSize;
    std::string maxSizeOlderThan;
    bool version = false;

    CLI::App app("Reports on and empties the temporary folder.", "belmarin-cli");
    app.footer(std::string(helpPlaces()) +
               "Ages are time spans as systemd writes them: 90min, 12h, 7d, 1d12h, 1.5w.\n"
               "Sizes count in 1024s: 500M, 2G, 1.5GiB (B, K, M, G, T, P, E), plain bytes,\n"
               "a share of the folder's file system (25%), or infinity for no limit.\n"
               "Exit status: 0 done, nothing of yours kept; 1 done, something of yours kept;\n"
               "2 bad usage, settings or folder; 3 use could not be told, nothing deleted;\n"
               "4 output failed; 130 and 143 stopped by SIGINT and SIGTERM.");
    // Lets the main options follow a subcommand, as in "clean --temp-dir DIR".
    app.fallthrough();
    // Zero subcommands are allowed so that --version works alone; a missing command is reported
    // after --version has been checked.
    app.require_subcommand(0, 1);
    // An option given twice takes the last value, as GNU tools do: a script
    // may add to a command line it was given.
    app.add_option("--temp-dir", invocation.tempDir, "Work on DIR instead of the temporary folder")
        ->type_name("DIR")
        ->take_last();
    app.add_flag("--version", version, "Print the version and exit");

    CLI::App *scan = app.add_subcommand("scan", "Count the subfolders, files and bytes below the folder");
    scan->add_flag("--json", invocation.json, "One JSON object instead of text");

    CLI::App *list = app.add_subcommand("list", "Print the files found, one path a line");
    list->add_flag("-0,--null", invocation.nulSeparated, "End each path with NUL instead of a new line");

    CLI::App *clean = app.add_subcommand("clean", "Delete the files found and the folders left empty");
    clean->add_flag("--dry-run", invocation.dryRun, "Say what would go; change nothing");
    clean->add_flag("-v,--verbose", invocation.verbose, "Name each entry deleted or kept, and why kept");
    clean->add_flag("--json", invocation.json, "One JSON object instead of text");
    clean->add_option("--older-than", olderThan, "Keep entries changed or read within AGE (overrides MinimumAge)")
        ->type_name("AGE")
        ->take_last();
    clean->add_option("--default-older-than", defaultOlderThan, "As --older-than, when the settings set no MinimumAge")
        ->type_name("AGE")
        ->take_last();
    // Extra arguments let one --keep take several patterns, as in "--keep a b"; without take_last,
    // repeated uses add up.
    clean->add_option("--keep", invocation.keep, "Keep what matches PATTERN below the folder")
        ->type_name("PATTERN")
        ->allow_extra_args(true);
    clean->add_option("--whole", invocation.whole, "Delete a folder matching PATTERN only whole, or keep all of it")
        ->type_name("PATTERN")
        ->allow_extra_args(true);
    clean->add_option("--max-size", maxSize, "Then delete the oldest files kept for their age until SIZE is left")
        ->type_name("SIZE")
        ->take_last();
    clean->add_option("--max-size-older-than", maxSizeOlderThan, "But none changed or read within AGE (default 1h)")
        ->type_name("AGE")
        ->take_last();

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &help) {
        // CLI11 prints the help and gives the status to exit with.
        return {std::nullopt, app.exit(help, std::cout, std::cerr)};
    } catch (const CLI::ParseError &error) {
        return {std::nullopt, usageError(usageProblem(error))};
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
    else
        return {std::nullopt, usageError("a command is needed: scan, list or clean")};

    // Only options actually given are parsed; the rest stay empty, so the settings or defaults
    // apply later. An empty result means the text is not an age.
    for (auto [option, text, age] :
         {std::tuple{"--older-than", &olderThan, &invocation.olderThan},
          std::tuple{"--default-older-than", &defaultOlderThan, &invocation.defaultOlderThan},
          std::tuple{"--max-size-older-than", &maxSizeOlderThan, &invocation.maxSizeOlderThan}}) {
        if (clean->count(option) == 0)
            continue;
        *age = parseAge(*text);
        if (!*age)
            return {std::nullopt, usageError(std::string(option) + ": '" + *text + "' " + ageProblem(*text))};
    }
    // Same for the size limit: it is parsed only when given, and an empty result is a bad size.
    if (clean->count("--max-size") != 0) {
        invocation.maxSize = parseSizeLimit(maxSize);
        if (!invocation.maxSize)
            return {std::nullopt, usageError("--max-size: '" + maxSize + "' " + sizeLimitProblem(maxSize))};
    }
    // Patterns are checked here, so a bad one stops the command before any folder is read.
    for (const std::string &pattern : invocation.keep)
        if (const auto problem = keepPatternProblem(pattern))
            return {std::nullopt, usageError("--keep: '" + pattern + "' is " + *problem)};
    for (const std::string &pattern : invocation.whole)
        if (const auto problem = wholePatternProblem(pattern))
            return {std::nullopt, usageError("--whole: '" + pattern + "' is " + *problem)};
    // A status of kExitDone together with an invocation means the command is to be run.
    return {std::move(invocation), kExitDone};
}

}  // namespace belmarin::cli
