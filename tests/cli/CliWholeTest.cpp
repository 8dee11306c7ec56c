// Folders kept whole (Whole=, --whole) on real trees: a folder whose name a
// pattern matches goes entirely or stays untouched, its young folders and
// files alike; the report names the entry that kept it and why, a dry run
// says so beforehand, and the size budget takes nothing out of it.
#include "tests/cli/CliFixture.h"

#include "platform/linux/UniqueFd.h"

#include <set>

namespace belmarin::test {
namespace {

// A project unpacked into the temporary folder, a folder no pattern names,
// and a file at the top.
constexpr const char *kProjectFiles[] = {"build-1/a.o", "build-1/src/b.o", "other/c.o", "loose.txt"};
constexpr const char *kEmptyFolder = "build-1/src/deep";
const std::set<std::string> kWholeFolder{"build-1", "build-1/a.o", "build-1/src", "build-1/src/b.o",
                                         "build-1/src/deep"};

class CliWhole : public CliTest {
protected:
    void makeTree() const
    {
        for (const char *name : kProjectFiles)
            file(name);
        scratch.makeDir("tmp/" + std::string(kEmptyFolder));
    }

    // Every entry below the temporary folder, relative to it.
    std::set<std::string> left() const
    {
        std::set<std::string> entries;
        for (const auto &entry : std::filesystem::recursive_directory_iterator(tmp))
            entries.insert(entry.path().string().substr(tmp.size() + 1));
        return entries;
    }

    // The "kept_whole" list of a JSON report, relative to the temporary folder.
    std::vector<std::vector<std::string>> keptWhole(const nlohmann::json &report) const
    {
        std::vector<std::vector<std::string>> folders;
        for (const auto &folder : report.at("kept_whole"))
            folders.push_back({folder.at("folder").get<std::string>().substr(tmp.size() + 1),
                               folder.at("entry").get<std::string>().substr(tmp.size() + 1),
                               folder.at("reason").get<std::string>()});
        return folders;
    }
};

struct WholeCase {
    const char *name;
    const char *settings;
    std::vector<std::string> args;  // after "clean"
    const char *young;              // a file just used, or none
    const char *held;               // a file held open, or none
    std::set<std::string> left;     // entries still there afterwards
    // The folder kept whole, the entry that kept it and why; empty when none was.
    std::vector<std::string> keptWhole;
};

TEST_F(CliWhole, FolderGoesWholeOrStaysUntouched)
{
    const std::vector<std::string> young{"--older-than", "10min", "--whole", "build-*"};
    const auto plus = [](std::set<std::string> entries, std::initializer_list<std::string> more) {
        entries.insert(more);
        return entries;
    };
    const WholeCase cases[] = {
        {"all of it may go", "", young, nullptr, nullptr, {}, {}},
        {"one young file keeps it all", "", young, "build-1/src/b.o", nullptr, kWholeFolder,
         {"build-1/", "build-1/src/b.o", "too young"}},
        {"one held file keeps it all", "", young, nullptr, "build-1/src/b.o", kWholeFolder,
         {"build-1/", "build-1/src/b.o", "in use"}},
        {"a keep pattern inside keeps it all", "", {"--older-than", "10min", "--whole", "build-1", "--keep", "**/a.o"},
         nullptr, nullptr, kWholeFolder, {"build-1/", "build-1/a.o", "kept by a rule"}},
        {"set in the settings", "Whole=build-* # unpacked builds\n", {"--older-than", "10min"}, "build-1/a.o", nullptr,
         kWholeFolder, {"build-1/", "build-1/a.o", "too young"}},
        {"a folder no pattern names is cleaned as before", "Whole=dist-*\n", {"--older-than", "10min"},
         "build-1/src/b.o", nullptr, {"build-1", "build-1/src", "build-1/src/b.o"}, {}},
        // Every file is too young for the usual rules and old enough for the
        // budget's: it takes all but those of the folder kept whole.
        {"the size budget takes nothing from it", "MinimumAge=1d\nWhole=build-*\n",
         {"--max-size", "0", "--max-size-older-than", "10min"}, nullptr, nullptr, plus(kWholeFolder, {"other"}),
         {"build-1/", "build-1/a.o", "too young"}},
    };
    if (!clockPastFolderGrace())
        GTEST_SKIP() << kNoFakeTime;
    for (const WholeCase &c : cases) {
        SCOPED_TRACE(c.name);
        writeSettings(c.settings);
        makeTree();
        if (c.young) {
            ASSERT_TRUE(usedLater(tmp + "/" + c.young, kPastFolderGrace));
        }
        UniqueFd held;
        if (c.held)
            held = UniqueFd(::open((tmp + "/" + c.held).c_str(), O_RDONLY | O_CLOEXEC));
        std::vector<std::string> args{"clean"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::vector<std::string> dryRun = args;
        dryRun.push_back("--dry-run");
        std::vector<std::string> json = args;
        json.push_back("--json");
        std::vector<std::string> dryRunJson = dryRun;
        dryRunJson.push_back("--json");
        std::vector<std::vector<std::string>> expected;
        if (!c.keptWhole.empty())
            expected.push_back(c.keptWhole);

        const auto before = snapshot();
        const CliResult promised = run(dryRun);
        const CliResult promisedJson = run(dryRunJson);
        EXPECT_EQ(snapshot(), before) << "a dry run changes nothing";
        EXPECT_EQ(keptWhole(promisedJson.json()), expected);
        const std::string line =
            c.keptWhole.empty() ? std::string(" kept whole: ")
                                : c.keptWhole[0] + " would be kept whole: " + c.keptWhole[1] + " stays (" +
                                      c.keptWhole[2] + ")\n";
        EXPECT_EQ(promised.out.find(line) != std::string::npos, !c.keptWhole.empty()) << promised.out;

        const CliResult result = run(json);
        EXPECT_EQ(result.status, c.left.empty() ? 0 : 1) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(left(), c.left);
        const nlohmann::json report = result.json();
        EXPECT_EQ(keptWhole(report), expected);
        // Each entry of a folder kept whole is kept for it, save one a keep pattern names.
        for (const auto &[path, reason] : keptReasons(report)) {
            if (!c.keptWhole.empty() && path.starts_with(c.keptWhole[0]) && reason != "kept by a rule") {
                EXPECT_EQ(reason, "in a folder kept whole") << path;
            }
        }
        if (!c.keptWhole.empty()) {
            EXPECT_EQ(keptReasons(report).at("build-1"), "in a folder kept whole");
        }
        emptyTempFolder();
    }
}

// The text of a clean, not only of a dry run, names the folder kept whole
// however little it says of the rest.
TEST_F(CliWhole, TextNamesWhatKeptTheFolder)
{
    if (!clockPastFolderGrace())
        GTEST_SKIP() << kNoFakeTime;
    makeTree();
    const UniqueFd held(::open((tmp + "/build-1/a.o").c_str(), O_RDONLY | O_CLOEXEC));
    const CliResult result = run({"clean", "--older-than", "10min", "--whole", "build-*", "--whole", "dist-*"});
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.out, "Removed 2 files, 2 bytes (2 B), and 1 folder.\n"
                          "build-1/ kept whole: build-1/a.o stays (in use)\n"
                          "Kept 5 entries; --verbose names them and why.\n");
    EXPECT_EQ(left(), kWholeFolder);
}

// Patterns that could never name a folder directly below stop the command
// before it deletes anything.
TEST_F(CliWhole, UnusablePatternsAreRefused)
{
    const struct {
        const char *settings;
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {"", {"--whole", "build/src"},
         "belmarin-cli: --whole: 'build/src' is more than one name: it names folders directly below the temporary "
         "folder (see belmarin-cli --help)\n"},
        {"", {"--whole", "/build"}, "belmarin-cli: --whole: '/build' is "},
        {"Whole=**/build\n", {}, "CONF:1: Whole=**/build: not a usable pattern: more than one name"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        const std::string err = refusedClean(c.settings, c.args);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
}

}  // namespace
}  // namespace belmarin::test
