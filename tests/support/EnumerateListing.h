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

namespace belmarin::test {

// name -> (attribute word, size)
using Listing = std::map<std::string, std::pair<std::uint32_t, std::uint64_t>>;
using Names = std::set<std::string>;

inline Listing listFolder(OsServices &os, const std::string &folder, std::string_view wildcard = "*.*",
                          std::uint32_t mask = kAllAttributes)
{
    Listing listing;
    os.enumerate(folder, wildcard, mask, [&](const DirEntry &entry) {
        const bool first = listing.emplace(std::string(entry.name), std::pair(entry.attributes, entry.size)).second;
        EXPECT_TRUE(first) << "listed twice: " << entry.name;
    });
    return listing;
}

inline Names namesOf(const Listing &listing)
{
    Names names;
    for (const auto &entry : listing)
        names.insert(entry.first);
    return names;
}

}  // namespace belmarin::test
