// What one enumeration of a folder gave, by name, for tests of the services
// on either system.
#pragma once

#include "platform/OsServices.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace belmarin::test {

// name -> (attribute word, size)
using Listing = std::map<std::string, std::pair<std::uint32_t, std::uint64_t>>;
using Names = std::set<std::string>;

// Lists the folder at `path` as a walk lists the folder it starts from.
inline FolderListing enumeratePath(OsServices &os, std::string_view path, std::string_view wildcard,
                                   std::uint32_t mask, const EntrySink &sink)
{
    FolderTable table;
    return os.enumerateFolder(table, table.addTop(path), wildcard, mask, sink);
}

inline FolderListing enumeratePathSubfolders(OsServices &os, std::string_view path, const NameSink &sink)
{
    FolderTable table;
    return os.enumerateFolderSubfolders(table, table.addTop(path), sink);
}

// The entries of the folder at `path`; `outcome`, when given, tells how the
// listing went.
inline Listing listFolder(OsServices &os, const std::string &folder, std::string_view wildcard = "*.*",
                          std::uint32_t mask = kAllAttributes, FolderListing *outcome = nullptr)
{
    Listing listing;
    const FolderListing listed = enumeratePath(os, folder, wildcard, mask, [&](const DirEntry &entry) {
        const bool first = listing.emplace(std::string(entry.name), std::pair(entry.attributes, entry.size)).second;
        EXPECT_TRUE(first) << "listed twice: " << entry.name;
    });
    if (outcome)
        *outcome = listed;
    return listing;
}

// The names enumerateFolder() gives with the directory bit, and those
// enumerateFolderSubfolders() gives, each in the order it gave them.
inline std::pair<std::vector<std::string>, std::vector<std::string>> folderEntriesAndSubfolders(
    OsServices &os, const std::string &folder)
{
    std::vector<std::string> entries;
    enumeratePath(os, folder, "*", kAllAttributes, [&](const DirEntry &entry) {
        if (entry.attributes & faDirectory)
            entries.emplace_back(entry.name);
    });
    std::vector<std::string> subfolders;
    enumeratePathSubfolders(os, folder, [&](std::string_view name) { subfolders.emplace_back(name); });
    return {entries, subfolders};
}

inline Names namesOf(const Listing &listing)
{
    Names names;
    for (const auto &entry : listing)
        names.insert(entry.first);
    return names;
}

}  // namespace belmarin::test
