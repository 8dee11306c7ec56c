// Name matching with the wildcard rules of the system the program comes from,
// so that a pattern selects the same names here as there.
#pragma once

#include <string_view>

namespace belmarin {

// True when `name` matches `pattern`. Letters match either case (ASCII only).
// First, as there, the pattern loses its trailing dots and spaces, and gets
// one dot back when it ended with a dot: "*. " selects like "*", "aa? " like
// "aa?", and "*..", "* ." and "*. ." like "*."; a pattern of nothing else
// matches no name. Then "*" matches any run of characters and "?" any one;
// besides, as there:
//  - "?" also matches nothing at a "." or at the end of the name ("a??" takes "a");
//  - a "." followed by "*", "?" or nothing also matches the end of the name,
//    so "*.*" takes every name, with or without a dot;
//  - a "*" followed by "." stops before the name's last dot, so "*." takes
//    only names without one.
bool matchesWildcard(std::string_view name, std::string_view pattern);

}  // namespace belmarin
