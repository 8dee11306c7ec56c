// A folder's path as a prefix of the paths below it, the same on every
// system: how the services tell an entry below the temporary folder from
// anything else.
#pragma once

#include "platform/PathSeparator.h"

#include <optional>
#include <string>
#include <string_view>

namespace belmarin {

// `folder` with any separators at its end replaced by exactly one.
inline std::string folderPrefix(std::string_view folder)
{
    while (!folder.empty() && folder.back() == kPathSeparator)
        folder.remove_suffix(1);
    std::string prefix(folder);
    prefix += kPathSeparator;
    return prefix;
}

// The part of `path` below the folder whose prefix is `prefix`, without a
// leading separator: empty for the folder itself, nothing outside it.
inline std::optional<std::string_view> partBelow(std::string_view prefix, std::string_view path)
{
    if (path.starts_with(prefix))
        return path.substr(prefix.size());
    if (path == prefix.substr(0, prefix.size() - 1))
        return std::string_view();
    return std::nullopt;
}

}  // namespace belmarin
