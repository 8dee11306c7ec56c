// A private folder for one test, made below the build tree and removed with
// everything in it afterwards. Tests point TMPDIR here, never at the
// machine's own temporary folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace belmarin::test {

class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;

    // The folder, without a trailing separator.
    const std::string &path() const { return path_; }
    // path() + "/" + relative
    std::string operator/(std::string_view relative) const;

    // Makes a folder (and its parents) below path().
    std::string makeDir(std::string_view relative) const;
    // Makes a file of `size` bytes (parents included); its bytes are 'x'.
    std::string makeFile(std::string_view relative, std::uint64_t size = 0) const;

private:
    std::string path_;
};

// Sets TMPDIR for the life of the object and puts the old value back after.
class ScopedTmpdir {
public:
    explicit ScopedTmpdir(const std::string &value);
    ~ScopedTmpdir();
    ScopedTmpdir(const ScopedTmpdir &) = delete;
    ScopedTmpdir &operator=(const ScopedTmpdir &) = delete;

private:
    std::optional<std::string> old_;
};

}  // namespace belmarin::test
