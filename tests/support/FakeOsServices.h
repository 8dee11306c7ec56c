// An in-memory folder tree behind the services interface, for what only a
// double can show: a chosen entry order, or a folder that changes between
// two calls.
#pragma once

#include "platform/OsServices.h"

#include <map>
#include <string>
#include <vector>

namespace belmarin::test {

class FakeOsServices : public OsServices {
public:
    struct Entry {
        std::string name;
        std::uint32_t attributes = faArchive;
        std::uint64_t size = 0;
    };

    // Entries of each folder (path with trailing separator), in the order
    // they are to be enumerated.
    std::map<std::string, std::vector<Entry>, std::less<>> folders;
    std::vector<std::string> enumerated;  // paths of the folders enumerateFolder() listed
    int openEnumerations = 0;
    int maxOpenEnumerations = 0;

    FolderListing enumerateFolder(const FolderTable &table, FolderId folder, std::string_view, std::uint32_t mask,
                                  const EntrySink &sink) override
    {
        const std::string path = table.pathOf(folder);
        enumerated.push_back(path);
        const auto it = folders.find(path);
        if (it == folders.end())
            return FolderListing::read;
        Open open(*this);
        for (const Entry &entry : it->second) {
            if (!maskLetsThrough(entry.attributes, mask))
                continue;
            sink(DirEntry{entry.name, entry.attributes, entry.size});
        }
        return FolderListing::read;
    }

    FolderListing enumerateFolderSubfolders(const FolderTable &table, FolderId folder, const NameSink &sink) override
    {
        const auto it = folders.find(table.pathOf(folder));
        if (it == folders.end())
            return FolderListing::read;
        Open open(*this);
        for (const Entry &entry : it->second) {
            if (entry.attributes & faDirectory)
                sink(entry.name);
        }
        return FolderListing::read;
    }

    // The tree is only listed: no clean is judged here.
    std::unique_ptr<Deletes> prepareDeletes(const DeleteRules &) override { return nullptr; }
    std::string tempPath() override { return {}; }
    void pause(std::chrono::milliseconds) override {}

private:
    // Counts enumerations open at once.
    struct Open {
        explicit Open(FakeOsServices &fake) : fake(fake)
        {
            if (++fake.openEnumerations > fake.maxOpenEnumerations)
                fake.maxOpenEnumerations = fake.openEnumerations;
        }
        ~Open() { --fake.openEnumerations; }
        FakeOsServices &fake;
    };
};

}  // namespace belmarin::test
