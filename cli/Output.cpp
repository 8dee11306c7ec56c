#include "cli/Output.h"

#include "cleaner/WholeFolders.h"
#include "cli/PathText.h"
#include "cli/SizeBudgetOutput.h"
#include "cli/System.h"
#include "platform/FolderPrefix.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>

namespace belmarin::cli {

namespace {

void write(std::string_view text) { writeStdout(text); }

// As JSON indented by two spaces a level, `indent` spaces in. Every path is
// UTF-8 or given as bytes (pathJson), so nothing is replaced.
std::string jsonText(const nlohmann::ordered_json &value, std::size_t indent = 0)
{
    const std::string text = value.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::strict);
    std::string shifted(indent, ' ');
    for (const char c : text) {
        shifted += c;
        if (c == '\n')
            shifted.append(indent, ' ');
    }
    return shifted;
}

void writeJson(const nlohmann::ordered_json &value)
{
    write(jsonText(value));
    write("\n");
}

// An object whose members are written one after the other, as
// writeJson() would write them all at once: a list of thousands of long
// paths is never held as JSON whole.
class JsonObjectWriter {
public:
    JsonObjectWriter() { write("{"); }
    ~JsonObjectWriter() { write(first_ ? "}\n" : "\n}\n"); }
    JsonObjectWriter(const JsonObjectWriter &) = delete;
    JsonObjectWriter &operator=(const JsonObjectWriter &) = delete;

    void member(std::string_view key, const nlohmann::ordered_json &value)
    {
        startMember(key);
        write(jsonText(value, 2).substr(2));
    }

    // An array member of `count` elements, each made by `element(i)` when
    // it is written.
    template <typename Element>
    void arrayMember(std::string_view key, std::size_t count, const Element &element)
    {
        startMember(key);
        if (count == 0) {
            write("[]");
            return;
        }
        write("[");
        for (std::size_t i = 0; i < count; ++i) {
            write(i == 0 ? "\n" : ",\n");
            write(jsonText(element(i), 4));
        }
        write("\n  ]");
    }

private:
    void startMember(std::string_view key)
    {
        write(first_ ? "\n  " : ",\n  ");
        first_ = false;
        write(jsonText(nlohmann::ordered_json(key)) + ": ");
    }

    bool first_ = true;
};

template <typename Paths>
nlohmann::ordered_json pathsJson(const Paths &paths)
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (std::string_view path : paths)
        list.push_back(pathJson(path));
    return list;
}

std::string counted(std::int64_t count, const char *one, const char *many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string bytesText(std::int64_t bytes) { return counted(bytes, "byte", "bytes") + " (" + humanBytes(bytes) + ")"; }

// "Kept 3 entries; --verbose names them and why." Entries no clean of the
// user's would ever remove are said to be so, not to alarm.
std::string keptLine(const CleanReport &report, bool dryRun, bool verbose)
{
    const auto count = static_cast<std::int64_t>(report.kept.size());
    std::string line = (dryRun ? "Would keep " : "Kept ") + counted(count, "entry", "entries");
    const bool anyOfTheUsers = keptWhatConcernsUser(report);
    if (!anyOfTheUsers)
        line += count == 1 ? " of another user or the system" : " of other users or the system";
    if (!verbose)
        line += anyOfTheUsers ? "; --verbose names them and why" : "; --verbose names them";
    return line + ".\n";
}

// A path as the report names it below the temporary folder, quoted where needed.
std::string belowTempDir(const std::string &tempDir, std::string_view path)
{
    const std::optional<std::string_view> below = partBelow(folderPrefix(tempDir), path);
    return shownPath(below && !below->empty() ? *below : path);
}

// "build-1/ kept whole: build-1/src/a.o stays (in use)", one line for each
// folder kept whole, however verbose: a whole folder left is news.
void writeKeptWhole(const CleanOutput &clean)
{
    for (const KeptWholeFolder &folder : clean.report.keptWhole)
        write(belowTempDir(clean.tempDir, folder.folder) + (clean.dryRun ? " would be kept whole: " : " kept whole: ") +
              belowTempDir(clean.tempDir, folder.blocking) + " stays (" +
              std::string(keptWholeReasonText(folder.reason)) + ")\n");
}

}  // namespace

std::string humanBytes(std::int64_t bytes)
{
    static constexpr std::array units{"B", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    if (bytes < 1024)
        return std::to_string(bytes) + " B";
    auto value = static_cast<double>(bytes);
    std::size_t unit = 0;
    while (value >= 1024 && unit + 1 < units.size()) {
        value /= 1024;
        ++unit;
    }
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%.1f %s", value, units[unit]);
    return text.data();
}

void printScan(const std::string &tempDir, const ScanReport &report, bool json)
{
    if (json) {
        writeJson({{"temp_dir", pathJson(tempDir)},
                   {"subfolders", report.TotalDir},
                   {"files", report.TotalFile},
                   {"bytes", report.TotalSpace},
                   {"unreadable", pathsJson(report.unreadable)},
                   {"unreadable_of_others", pathsJson(report.othersUnreadable)}});
        return;
    }
    write("Temporary folder: " + shownPath(tempDir) + "\n");
    write("Subfolders: " + std::to_string(report.TotalDir) + "\n");
    write("Files: " + std::to_string(report.TotalFile) + "\n");
    write("Size: " + bytesText(report.TotalSpace) + "\n");
}

void printPaths(const TStringList &paths, bool nulSeparated)
{
    for (std::string_view path : paths) {
        if (nulSeparated) {
            write(path);
            write(std::string_view("\0", 1));
        } else {
            write(shownPath(path) + "\n");
        }
    }
}

void printClean(const CleanOutput &clean, bool json)
{
    const CleanReport &report = clean.report;
    if (json) {
        JsonObjectWriter out;
        out.member("temp_dir", pathJson(clean.tempDir));
        out.member("dry_run", clean.dryRun);
        out.member("subfolders_removed", report.dirsRemoved);
        out.member("files_removed", report.filesRemoved);
        out.member("bytes_recovered", report.bytesRecovered);
        out.member("files_left", report.filesLeft);
        out.arrayMember("kept", report.kept.size(), [&](std::size_t i) {
            const KeptEntry &entry = report.kept[i];
            return nlohmann::ordered_json{{"path", pathJson(entry.path())},
                                          {"reason", keepReasonText(entry.reason)}};
        });
        out.arrayMember("kept_whole", report.keptWhole.size(), [&](std::size_t i) {
            const KeptWholeFolder &folder = report.keptWhole[i];
            return nlohmann::ordered_json{{"folder", pathJson(folder.folder)},
                                          {"entry", pathJson(folder.blocking)},
                                          {"reason", keptWholeReasonText(folder.reason)}};
        });
        if (clean.dryRun) {
            out.arrayMember("would_delete", report.deleted.size(),
                            [&](std::size_t i) { return pathJson(report.deleted[i]); });
        }
        out.member("unreadable", pathsJson(clean.scanned.unreadable));
        out.member("unreadable_of_others", pathsJson(clean.scanned.othersUnreadable));
        out.member("use_unknown", report.useUnknown);
        out.member("stopped", report.stopped);
        if (report.budget)
            out.member("size_budget", sizeBudgetJson(*report.budget));
        return;
    }
    if (clean.verbose) {
        // The budget's deletes come last, and say so.
        const std::size_t forBudget = report.budget ? report.budget->deleted.size() : 0;
        for (std::size_t i = 0; i < report.deleted.size(); ++i)
            write((clean.dryRun ? "would delete: " : "deleted: ") + shownPath(report.deleted[i]) +
                  (i + forBudget >= report.deleted.size() ? " (for the size budget)\n" : "\n"));
        // Always named one to a line and quoted: another user chooses these names.
        for (const KeptEntry &entry : report.kept)
            write("kept: " + shownPath(entry.path()) + " (" + std::string(keepReasonText(entry.reason)) + ")\n");
        // Not worth a warning (the user's own are named on stderr), but not hidden.
        for (const std::string &folder : clean.scanned.othersUnreadable)
            write("not read: " + shownPath(folder) + " (another user's folder)\n");
    }
    const std::string filesAndBytes = counted(report.filesRemoved, "file", "files") + ", " +
                                      bytesText(report.bytesRecovered) + ", and " +
                                      counted(report.dirsRemoved, "folder", "folders");
    if (clean.dryRun)
        write("Would delete " + filesAndBytes + ". Nothing was changed.\n");
    else
        write("Removed " + filesAndBytes + ".\n");
    if (report.budget && !report.stopped && !report.useUnknown)
        write(sizeBudgetLine(*report.budget, report, clean.dryRun));
    // The clean deletes as it walks: after a stop, what the walk had not
    // reached is neither counted nor cleaned.
    if (report.stopped)
        write("Stopped before the end: " + std::to_string(report.filesLeft) + " of the files found " +
              (report.filesLeft == 1 ? "is" : "are") + " left, and the rest of the folder was not looked at.\n");
    writeKeptWhole(clean);
    if (report.useUnknown) {
        write("Everything was kept: which files are in use could not be told.\n");
    } else if (report.kept.empty()) {
        if (!report.stopped)
            write(clean.dryRun ? "Nothing would be kept.\n" : "Nothing was kept.\n");
    } else {
        write(keptLine(report, clean.dryRun, clean.verbose));
    }
}

bool keptWhatConcernsUser(const CleanReport &report)
{
    return std::any_of(report.kept.begin(), report.kept.end(),
                       [](const KeptEntry &entry) { return concernsUser(entry.reason); });
}

std::optional<std::string> outputFailure()
{
    errno = 0;
    std::cout.flush();
    const bool flushed = std::fflush(stdout) == 0;
    if (flushed && !std::ferror(stdout) && std::cout.good())
        return std::nullopt;
    return errno != 0 ? std::string(std::strerror(errno)) : std::string("write error");
}

}  // namespace belmarin::cli
