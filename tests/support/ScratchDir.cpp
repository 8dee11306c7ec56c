/*
 * Gives each test its own folder below the build's scratch root, named uniquely by mkdtemp, and
 * removes it with everything in it when the object goes. Before removing, it gives write
 * permission back to every folder. Paths are joined as plain strings with "/", and makeDir and
 * makeFile create any missing parents, so a test can name a deep path directly. ScopedTmpdir saves
 * TMPDIR, sets it, then restores or unsets it.
 */
#include "tests/support/ScratchDir.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace belmarin::test {

ScratchDir::ScratchDir()
{
    const fs::path root = BELMARIN_SCRATCH_ROOT;
    fs::create_directories(root);
    // mkdtemp rewrites the trailing XXXXXX in place, so the pattern is copied into a writable,
    // NUL-terminated buffer.
    std::string pattern = (root / "t-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data()))
        throw std::runtime_error("mkdtemp failed below " + root.string());
    path_ = buffer.data();
}

ScratchDir::~ScratchDir()
{
    // Tests leave read-only folders behind; give write permission back first
    // so that everything can go. Links are not followed.
    std::error_code ec;
    // Errors go to ec, which ends the walk instead of throwing out of a destructor; folders that
    // cannot be opened are passed over.
    for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_directory(ec) && !it->is_symlink(ec))
            ::chmod(it->path().c_str(), 0700);
    }
    ::chmod(path_.c_str(), 0700);
    // Whatever still cannot be removed is left in place without an error.
    fs::remove_all(path_, ec);
}

std::string ScratchDir::operator/(std::string_view relative) const
{
    return path_ + "/" + std::string(relative);
}

std::string ScratchDir::makeDir(std::string_view relative) const
{
    const std::string full = *this / relative;
    fs::create_directories(full);
    return full;
}

std::string ScratchDir::makeFile(std::string_view relative, std::uint64_t size) const
{
    const std::string full = *this / relative;
    fs::create_directories(fs::path(full).parent_path());
    std::ofstream out(full, std::ios::binary);
    const std::string chunk(64 * 1024, 'x');
    // Writes in 64 KiB chunks: a size of 70000 gives 65536 bytes, then 4464. A size of 0 writes
    // nothing but still leaves an empty file.
    for (std::uint64_t left = size; left > 0;) {
        const std::uint64_t n = left < chunk.size() ? left : chunk.size();
        out.write(chunk.data(), static_cast<std::streamsize>(n));
        left -= n;
    }
    if (!out)
        throw std::runtime_error("cannot write " + full);
    return full;
}

ScopedTmpdir::ScopedTmpdir(const std::string &value)
{
    if (const char *old = std::getenv("TMPDIR"))
        old_ = old;
    ::setenv("TMPDIR", value.c_str(), 1);
}

ScopedTmpdir::~ScopedTmpdir()
{
    if (old_)
        ::setenv("TMPDIR", old_->c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

}  // namespace belmarin::test
