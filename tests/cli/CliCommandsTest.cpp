// scan, list and clean as a user runs them: output and exit status.
#include "tests/cli/CliFixture.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <set>

namespace belmarin::test {
namespace {

// Three subfolders, three files, 9 bytes; one name holds a new line. The
// folders are new: a clean that removes them runs with its clock past the
// folder grace, as an ordinary user's would keep them for a while.
class CliOnATree : public CliTest {
protected:
    // Builds the tree the tests count: a/x (2 bytes), a/b/y (6) and "new\nline" (1) make 9 bytes,
    // and a, a/b and the empty c make the 3 subfolders.
    CliOnATree()
    {
        file("a/x", 2);
        file("a/b/y", 6);
        file("new\nline", 1);
        scratch.makeDir("tmp/c");
    }
    std::set<std::string> files() const { return {tmp + "/a/x", tmp + "/a/b/y", tmp + "/new\nline"}; }
};

// Collects the parts that each end with `separator` into a set, so order is ignored and duplicates
// merge. For example, "p\nq\n" gives {"p", "q"} and leaves start at 4, the size. A trailing part
// with no separator is dropped and the check fails. Empty text gives an empty set.
std::set<std::string> split(const std::string &text, char separator)
{
    std::set<std::string> parts;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1)
        parts.insert(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "the last part is not ended";
    return parts;
}

TEST_F(CliOnATree, ScanCountsAsTheWindowDoes)
{
    const CliResult text = run({"scan"});
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.err, "");  // no progress when stderr is not a terminal
    // 9 bytes is 2 + 6 + 1. Subfolders are a, a/b and c, and each path ends with a new line.
    EXPECT_EQ(text.out, "Temporary folder: " + tmp + "/\nSubfolders: 3\nFiles: 3\nSize: 9 bytes (9 B)\n");

    const CliResult json = run({"scan", "--json"});
    EXPECT_EQ(json.status, 0);
    const auto report = json.json();
    EXPECT_EQ(report.at("temp_dir"), tmp + "/");
    EXPECT_TRUE(report.at("subfolders").is_number_integer());
    EXPECT_EQ(report.at("subfolders"), 3);
    EXPECT_EQ(report.at("files"), 3);
    EXPECT_EQ(report.at("bytes"), 9);
    // Six entries means 3 files and 3 folders, the same as before the scans.
    EXPECT_EQ(snapshot().size(), 6U) << "scan changed the folder";
}

TEST_F(CliOnATree, ListPrintsEachFileAsItsBytes)
{
    const CliResult nul = run({"list", "-0"});
    EXPECT_EQ(nul.status, 0);
    // With -0 each path ends with a NUL, so the name holding a new line comes back raw.
    EXPECT_EQ(split(nul.out, '\0'), files());

    // One line a file: the name with a new line is quoted, as bash would
    // take it back.
    const CliResult lines = run({"list"});
    EXPECT_EQ(lines.status, 0);
    // In line mode the new line inside a name becomes \n within $'...'; the other names are
    // printed bare.
    EXPECT_EQ(split(lines.out, '\n'), (std::set<std::string>{tmp + "/a/x", tmp + "/a/b/y", "$'" + tmp + "/new\\nline'"}));
}

TEST_F(CliOnATree, CleanDeletesEverythingAndSaysSo)
{
    // Without the moved clock, an ordinary user's clean would keep the new folders, and the counts
    // below would not hold.
    if (!clockPastFolderGrace())
        GTEST_SKIP() << kNoFakeTime;
    const CliResult text = run({"clean"});
    EXPECT_EQ(text.status, 0) << text.err;
    // All 3 folders go because the command's clock is past the folder grace.
    EXPECT_EQ(text.out, "Removed 3 files, 9 bytes (9 B), and 3 folders.\nNothing was kept.\n");
    EXPECT_TRUE(snapshot().empty());
    EXPECT_TRUE(std::filesystem::is_directory(tmp)) << "the folder itself stays";
}

TEST_F(CliOnATree, CleanReportsInJson)
{
    if (!clockPastFolderGrace())
        GTEST_SKIP() << kNoFakeTime;
    const CliResult json = run({"clean", "--json"});
    EXPECT_EQ(json.status, 0) << json.err;
    const auto report = json.json();
    EXPECT_EQ(report.at("subfolders_removed"), 3);
    EXPECT_EQ(report.at("files_removed"), 3);
    EXPECT_EQ(report.at("bytes_recovered"), 9);
    EXPECT_EQ(report.at("kept"), nlohmann::json::array());
    EXPECT_EQ(report.at("dry_run"), false);
}

TEST_F(CliOnATree, DryRunChangesNothing)
{
    if (!clockPastFolderGrace())
        GTEST_SKIP() << kNoFakeTime;
    const auto before = snapshot();
    const CliResult text = run({"clean", "--dry-run", "--verbose"});
    EXPECT_EQ(text.status, 0) << text.err;
    // The folders are those the real clean removes (CleanDeletesEverythingAndSaysSo).
    EXPECT_NE(text.out.find("Would delete 3 files, 9 bytes (9 B), and 3 folders. Nothing was changed.\n"),
              std::string::npos)
        << text.out;
    // Each path named by --verbose is quoted the same way list quotes it.
    for (const std::string &path : {tmp + "/a/x", tmp + "/a/b/y", "$'" + tmp + "/new\\nline'"})
        EXPECT_NE(text.out.find("would delete: " + path + "\n"), std::string::npos) << path;

    const CliResult json = run({"clean", "--dry-run", "--json"});
    EXPECT_EQ(json.status, 0);
    EXPECT_EQ(json.json().at("files_removed"), 3);
    EXPECT_EQ(json.json().at("subfolders_removed"), 3);
    EXPECT_EQ(json.json().at("dry_run"), true);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(CliOnATree, AFileInUseIsKeptNamedAndGivesStatusOne)
{
    if (!clockPastFolderGrace())
        GTEST_SKIP() << kNoFakeTime;
    // O_CLOEXEC keeps this descriptor out of the command after exec, so only the test process
    // holds the file open.
    const int held = ::open((tmp + "/a/x").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    const CliResult text = run({"clean", "--verbose"});
    ::close(held);
    EXPECT_EQ(text.status, 1) << text.err;
    EXPECT_NE(text.out.find("kept: " + tmp + "/a/x (in use)\n"), std::string::npos) << text.out;
    // 7 bytes is 1 + 6. The 2 folders removed are a/b and c; a stays because it still holds x.
    EXPECT_NE(text.out.find("Removed 2 files, 7 bytes (7 B), and 2 folders.\nKept 1 entry.\n"), std::string::npos)
        << text.out;
    EXPECT_TRUE(exists("a/x"));
    EXPECT_FALSE(exists("a/b"));
}

TEST_F(CliOnATree, JsonNamesWhatWasKeptAndWhy)
{
    if (!clockPastFolderGrace())
        GTEST_SKIP() << kNoFakeTime;
    const int held = ::open((tmp + "/a/b/y").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    const CliResult json = run({"clean", "--json"});
    ::close(held);
    EXPECT_EQ(json.status, 1);
    const auto kept = json.json().at("kept");
    // Only the held file is listed, not the folders a and a/b that had to stay around it.
    ASSERT_EQ(kept.size(), 1U) << kept;
    EXPECT_EQ(kept[0].at("path"), tmp + "/a/b/y");
    EXPECT_EQ(kept[0].at("reason"), "in use");
}

// What bash prints for `words` pasted after printf %s.
std::string bashPrints(const std::string &words)
{
    // If the pipe cannot be made, the result is empty, which no case expects, so the check fails.
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        return {};
    const pid_t child = ::fork();
    // In the child, dup2 makes a copy of the write end without close-on-exec, so bash's stdout
    // survives exec. Exit status 127 marks an exec that failed.
    if (child == 0) {
        ::dup2(pipe[1], STDOUT_FILENO);
        ::execl("/bin/bash", "bash", "--norc", "-c", ("printf %s " + words).c_str(), nullptr);
        ::_exit(127);
    }
    ::close(pipe[1]);
    std::string printed;
    std::array<char, 4096> buffer{};
    // The parent closed its write end first, so read returns 0 once bash exits, and the loop ends.
    for (ssize_t n; (n = ::read(pipe[0], buffer.data(), buffer.size())) > 0;)
        printed.append(buffer.data(), static_cast<std::size_t>(n));
    ::close(pipe[0]);
    ::waitpid(child, nullptr, 0);
    return printed;
}

// Names holding a quote of either kind are shown whole in $'...', as the
// README says of quotes; pasted into bash each line gives the path back.
TEST_F(CliTest, NamesWithQuotesAreQuotedSoThatBashGivesThemBack)
{
    // Each shown form escapes a single quote as \', doubles a backslash, writes a new line as \n
    // and writes a non-ASCII byte as \x with two hex digits, while double quotes stay as they are.
    const struct {
        std::string name;
        std::string shown;  // between $' and ', after the folder
    } cases[] = {
        {"say \"hi\"", "say \"hi\""},
        {"\"", "\""},
        {"it's \"x\"", "it\\'s \"x\""},
        {"\"\n\"", "\"\\n\""},
        {"back\\\"", "back\\\\\""},
        {"\"\xff", "\"\\xff"},
    };
    std::set<std::string> expected;
    for (const auto &c : cases) {
        file(c.name);
        expected.insert("$'" + tmp + "/" + c.shown + "'");
    }
    const CliResult listed = run({"list"});
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(split(listed.out, '\n'), expected);

    // This check comes after the list check, so the listing is tested even where bash is missing.
    if (::access("/bin/bash", X_OK) != 0)
        GTEST_SKIP() << "no bash here to paste the lines into";
    for (const auto &c : cases)
        EXPECT_EQ(bashPrints("$'" + tmp + "/" + c.shown + "'"), tmp + "/" + c.name) << c.shown;
}

TEST_F(CliTest, HelpAndVersion)
{
    const CliResult help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char *word : {"scan", "list", "clean", "--temp-dir", "Exit status"})
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    // 24 lines is taken as one terminal screen.
    EXPECT_LE(std::count(help.out.begin(), help.out.end(), '\n'), 24) << "more than one screen";

    const CliResult cleanHelp = run({"clean", "--help"});
    EXPECT_EQ(cleanHelp.status, 0);
    for (const char *word : {"--dry-run", "--older-than AGE", "--default-older-than AGE", "--keep PATTERN ...", "--json", "--verbose"})
        EXPECT_NE(cleanHelp.out.find(word), std::string::npos) << word;

    const CliResult version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    // Only the first line must be exactly the name and version; the licence may come on any later
    // line.
    EXPECT_EQ(version.out.substr(0, version.out.find('\n')), "belmarin-cli " BELMARIN_VERSION);
    EXPECT_NE(version.out.find("License GPLv3+"), std::string::npos) << version.out;
}

}  // namespace
}  // namespace belmarin::test
