// How paths are shown: text quoted so that no name can forge a line or move
// the cursor, and JSON that keeps every byte.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace belmarin::cli {

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates).
bool isUtf8(std::string_view text);

// The path as it is when every byte is printable and it holds no quote (' or
// ") and no backslash (one that separates folders, as on Windows, is plain);
// otherwise the whole path in bash's $'...' quoting, with \n, \t, \e, \' and
// \\ and \xHH for the rest (" stands as it is), as ls shows such names on a
// terminal. Pasted into bash it gives the path back, byte for byte.
std::string shownPath(std::string_view path);

// A JSON string for a UTF-8 path; otherwise {"bytes": "<base64>"}, its exact
// bytes.
nlohmann::ordered_json pathJson(std::string_view path);

}  // namespace belmarin::cli
