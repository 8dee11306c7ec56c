// The Windows services' part of the contract suite: the private temporary
// folder, and how this system makes each kind of entry.
#pragma once

#include "tests/contract/ServicesFixture.h"
#include "tests/windows/Win32Fixtures.h"
#include "tests/windows/Win32TempFolderFixture.h"

namespace belmarin::test {

class ServicesFixture : public TempFolderTest, public ServicesTable {
protected:
    using Services = Win32OsServices;

    void makeHidden(const std::string &path) override
    {
        ASSERT_TRUE(setAttributes(path, attributesOf(path) | FILE_ATTRIBUTE_HIDDEN)) << path;
    }
    void makeReadOnly(const std::string &path) override
    {
        ASSERT_TRUE(setAttributes(path, attributesOf(path) | FILE_ATTRIBUTE_READONLY)) << path;
    }
    bool isReadOnly(const std::string &path) override
    {
        const DWORD attributes = attributesOf(path);
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
    }
    void makeSystemEntry(const std::string &path) override
    {
        {
            const UniqueHandle file(::CreateFileW(withLongPathPrefix(toWide(path)).c_str(), GENERIC_WRITE, 0, nullptr,
                                                  CREATE_NEW, 0, nullptr));
            ASSERT_TRUE(file) << path;
        }
        ASSERT_TRUE(setAttributes(path, FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE)) << path;
    }
    std::uint32_t systemEntryAttributes() const override { return faSystem | faArchive; }
    // Windows adds its own bits above these (not indexed, sparse...).
    std::uint32_t comparedBits() const override { return kAllAttributes; }
    void makeSparse(const std::string &path, std::uint64_t size) override
    {
        const UniqueHandle file(::CreateFileW(withLongPathPrefix(toWide(path)).c_str(), GENERIC_WRITE, 0, nullptr,
                                              OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(file) << path;
        DWORD returned = 0;
        // Sparse where the file system can, so that no disk space is taken.
        ::DeviceIoControl(file.get(), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
        LARGE_INTEGER end{};
        end.QuadPart = static_cast<LONGLONG>(size);
        ASSERT_TRUE(::SetFilePointerEx(file.get(), end, nullptr, FILE_BEGIN));
        ASSERT_TRUE(::SetEndOfFile(file.get()));
    }
    void makeHardLink(const std::string &existing, const std::string &link) override
    {
        ASSERT_TRUE(::CreateHardLinkW(withLongPathPrefix(toWide(link)).c_str(),
                                      withLongPathPrefix(toWide(existing)).c_str(), nullptr))
            << link;
    }
    // Held without sharing, the way most programs open a file.
    std::unique_ptr<HeldOpen> holdOpen(const std::string &path) override
    {
        struct Held : HeldOpen {
            explicit Held(UniqueHandle handle) : handle(std::move(handle)) {}
            UniqueHandle handle;
        };
        UniqueHandle handle = test::holdOpen(path);
        return handle ? std::make_unique<Held>(std::move(handle)) : nullptr;
    }

    void moveFolder(const std::string &from, const std::string &to) override
    {
        ASSERT_TRUE(::MoveFileW(withLongPathPrefix(toWide(from)).c_str(), withLongPathPrefix(toWide(to)).c_str()))
            << from;
    }
    bool takenFolderFollowsAMove() const override { return false; }

    // Windows answers with one separator at the end.
    std::string asTaken(const std::string &folder) const override
    {
        return folder.back() == '\\' ? folder : folder + "\\";
    }
    std::string fileSystemRoot(const std::string &folder) const override { return folder.substr(0, 3); }
    // Neither "/" nor a stream name slips by.
    std::vector<std::string> ownFoldersNotReadFromHere() override
    {
        return {root + "\\folder/", in("folder:stream\\")};
    }
    // With "/", which Windows takes as a separator too.
    std::vector<std::string> ownWaysOut() override { return {root + "/../outside", root + "\\x/../../outside"}; }
};

}  // namespace belmarin::test
