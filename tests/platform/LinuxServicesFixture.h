// The Linux services' part of the contract suite: the private temporary
// folder, and how this system makes each kind of entry.
#pragma once

#include "tests/contract/ServicesFixture.h"
#include "tests/platform/ChildProcess.h"
#include "tests/platform/TempFolderFixture.h"
#include "tests/support/PastHiddenUseGrace.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace belmarin::test {

// Past the grace for folders changed lately, so that what the contract
// promises of folders holds for root and an ordinary user alike.
class ServicesFixture : public TempFolderTestWith<PastHiddenUseGrace<LinuxOsServices>>, public ServicesTable {
protected:
    using Services = PastHiddenUseGrace<LinuxOsServices>;

    // On this system a leading dot alone makes a name hidden, so nothing needs changing; this only
    // checks that the contract passed such a name.
    void makeHidden(const std::string &path) override
    {
        ASSERT_EQ(path[path.rfind('/') + 1], '.') << "a hidden name starts with \".\": " << path;
    }
    void makeReadOnly(const std::string &path) override
    {
        // lstat judges a link as itself when telling a folder from a file.
        struct stat status {};
        ASSERT_EQ(::lstat(path.c_str(), &status), 0) << path;
        // A read-only folder keeps its search bits, so its entries stay reachable.
        ASSERT_EQ(::chmod(path.c_str(), S_ISDIR(status.st_mode) ? 0555 : 0444), 0) << path;
    }
    // Read-only here means no one has the write bit, whoever owns the entry.
    bool isReadOnly(const std::string &path) override { return (permissionsOf(path) & 0222) == 0; }
    // A FIFO stands for a system entry on this platform, reported through the faSystem attribute.
    void makeSystemEntry(const std::string &path) override { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path; }
    std::uint32_t systemEntryAttributes() const override { return faSystem; }
    // Every attribute bit takes part in comparisons on this platform.
    std::uint32_t comparedBits() const override { return ~std::uint32_t{0}; }
    void makeSparse(const std::string &path, std::uint64_t size) override
    {
        // truncate extends the file without writing data, which leaves a hole of `size` bytes.
        ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0) << path;
    }
    void makeHardLink(const std::string &existing, const std::string &link) override
    {
        ASSERT_EQ(::link(existing.c_str(), link.c_str()), 0) << link;
    }
    std::unique_ptr<HeldOpen> holdOpen(const std::string &path) override
    {
        struct Held : HeldOpen {
            // The child opens the file and stays alive holding it until the Held object releases
            // it.
            explicit Held(const std::string &path) : child([&] { return ::open(path.c_str(), O_RDONLY) >= 0; }) {}
            HeldByChild child;
        };
        auto held = std::make_unique<Held>(path);
        // nullptr tells the contract that the file could not be held open at all.
        return held->child.ready() ? std::move(held) : nullptr;
    }

    void moveFolder(const std::string &from, const std::string &to) override
    {
        ASSERT_EQ(::rename(from.c_str(), to.c_str()), 0) << from;
    }
    bool takenFolderFollowsAMove() const override { return true; }

    // Folders are taken and reported by the same path on this platform.
    std::string asTaken(const std::string &folder) const override { return folder; }
    std::string fileSystemRoot(const std::string &) const override { return "/"; }
    // No link below the temporary folder is followed.
    std::vector<std::string> ownFoldersNotReadFromHere() override
    {
        // The relative target "folder" is resolved beside the link; the trailing slashes below ask
        // to go through each link.
        EXPECT_EQ(::symlink("folder", in("folder-link").c_str()), 0);
        EXPECT_EQ(::symlink(outside.c_str(), in("outside-link").c_str()), 0);
        return {in("folder-link/"), in("outside-link/")};
    }
    std::vector<std::string> ownWaysOut() override
    {
        EXPECT_EQ(::symlink(outside.c_str(), in("link").c_str()), 0);
        return {in("link")};
    }
};

}  // namespace belmarin::test
