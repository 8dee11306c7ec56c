// The one separator of folders and names in this system's paths.
#pragma once

namespace belmarin {

// Separates folders and names in a path; a normalised folder path ends with it.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

}  // namespace belmarin
