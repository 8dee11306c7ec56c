// The names a path is made of, for every part of the program that walks or
// checks a path name by name; what a name may be is each caller's rule.
#pragma once

#include <string_view>
#include <vector>

namespace belmarin {

// The names of `path` between separators, in order. Trailing separators are
// dropped; every other empty name stays ("/a//b/" gives "", "a", "", "b"),
// for the caller to judge.
inline std::vector<std::string_view> namesOfPath(std::string_view path, char separator)
{
    while (!path.empty() && path.back() == separator)
        path.remove_suffix(1);
    std::vector<std::string_view> names;
    while (!path.empty()) {
        const std::size_t end = path.find(separator);
        names.push_back(path.substr(0, end));
        path.remove_prefix(end == std::string_view::npos ? path.size() : end + 1);
    }
    return names;
}

// A name that leads only to an entry of its own folder: not empty, "." or "..".
inline bool isPlainName(std::string_view name) { return !name.empty() && name != "." && name != ".."; }

}  // namespace belmarin
