// The system's own cleaning exclusions: the "x" and "X" lines of tmpfiles.d.
// What systemd-tmpfiles is told never to clean, Clean leaves too.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace belmarin {

// What the specifiers a tmpfiles.d path may hold stand for.
struct SpecifierValues {
    std::string bootId;     // %b, 32 hexadecimal digits
    std::string machineId;  // %m, 32 hexadecimal digits
    std::string hostName;   // %H

    static SpecifierValues ofThisMachine();
};

// `path` with %b, %m, %H and %% replaced; nothing when it holds any other
// specifier or one whose value is not known.
std::optional<std::string> expandSpecifiers(std::string_view path, const SpecifierValues &values);

class TmpfilesRules {
public:
    // Reads every "*.conf" of `folders`, where a file in an earlier folder
    // overrides one of the same name in a later one, and keeps the exclusions
    // that reach below the temporary folder, which `tempFolders` names (its
    // path as configured and as resolved). A missing folder, an unreadable
    // file or a malformed line is skipped.
    static TmpfilesRules read(const std::vector<std::string> &folders, const std::vector<std::string> &tempFolders,
                              const SpecifierValues &values);

    // Takes one line of a tmpfiles.d file; lines of other types are ignored.
    void addLine(std::string_view line, const std::vector<std::string> &tempFolders, const SpecifierValues &values);

    // True when an exclusion covers the entry `relative` names below the
    // temporary folder.
    bool keeps(std::string_view relative) const;

private:
    struct Exclusion {
        std::string pattern;       // below the temporary folder, no leading separator
        std::string literalStart;  // what every match starts with
        std::size_t parts;    // names in `pattern`
        bool withContents;    // "x": everything below too; "X": the entry itself only
    };
    std::vector<Exclusion> exclusions_;
    bool keepsEverything_ = false;  // an "x" line names the temporary folder or a folder above it
};

}  // namespace belmarin
