#include "cli/Output.h"

#include "cli/System.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>

namespace belmarin::cli {

namespace {

void write(std::string_view text) { writeStdout(text); }

// Paths are bytes; JSON needs UTF-8, so a name that is not valid UTF-8 shows
// U+FFFD where its bad bytes were (-0 and the text output keep them exact).
void writeJson(const nlohmann::ordered_json &value)
{
    write(value.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    write("\n");
}

std::string counted(std::int64_t count, const char *one, const char *many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string bytesText(std::int64_t bytes) { return counted(bytes, "byte", "bytes") + " (" + humanBytes(bytes) + ")"; }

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
        writeJson({{"temp_dir", tempDir},
                   {"subfolders", report.TotalDir},
                   {"files", report.TotalFile},
                   {"bytes", report.TotalSpace}});
        return;
    }
    write("Temporary folder: " + tempDir + "\n");
    write("Subfolders: " + std::to_string(report.TotalDir) + "\n");
    write("Files: " + std::to_string(report.TotalFile) + "\n");
    write("Size: " + bytesText(report.TotalSpace) + "\n");
}

void printPaths(const TStringList &paths, bool nulSeparated)
{
    const char end = nulSeparated ? '\0' : '\n';
    for (std::string_view path : paths) {
        write(path);
        write(std::string_view(&end, 1));
    }
}

void printClean(const CleanOutput &clean, bool json)
{
    const CleanReport &report = clean.report;
    if (json) {
        nlohmann::ordered_json kept = nlohmann::ordered_json::array();
        for (const KeptEntry &entry : report.kept)
            kept.push_back({{"path", entry.path}, {"reason", keepReasonText(entry.reason)}});
        writeJson({{"temp_dir", clean.tempDir},
                   {"dry_run", clean.dryRun},
                   {"subfolders_removed", report.dirsRemoved},
                   {"files_removed", report.filesRemoved},
                   {"bytes_recovered", report.bytesRecovered},
                   {"files_left", report.filesLeft},
                   {"kept", std::move(kept)},
                   {"use_unknown", report.useUnknown},
                   {"stopped", report.stopped}});
        return;
    }
    if (clean.verbose && clean.wouldGo)
        for (const std::string &path : *clean.wouldGo)
            write("would delete: " + path + "\n");
    if (clean.verbose)
        for (const KeptEntry &entry : report.kept)
            write("kept: " + entry.path + " (" + std::string(keepReasonText(entry.reason)) + ")\n");
    if (clean.dryRun)
        write("Would delete " + counted(report.filesRemoved, "file", "files") + ", " +
              bytesText(report.bytesRecovered) + ". Nothing was changed.\n");
    else
        write("Removed " + counted(report.filesRemoved, "file", "files") + ", " + bytesText(report.bytesRecovered) +
              ", and " + counted(report.dirsRemoved, "folder", "folders") + ".\n");
    if (report.kept.empty())
        write(clean.dryRun ? "Nothing would be kept.\n" : "Nothing was kept.\n");
    else
        write((clean.dryRun ? "Would keep " : "Kept ") + counted(static_cast<std::int64_t>(report.kept.size()), "entry", "entries") +
              (clean.verbose ? ".\n" : "; --verbose names them and why.\n"));
}

}  // namespace belmarin::cli
