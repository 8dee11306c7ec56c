// The private test folder on Windows, made and removed through the wide
// calls so that long paths and any name work.
#include "tests/support/ScratchDir.h"

#include "platform/win32/Win32Handle.h"
#include "platform/win32/Win32Text.h"

#include <windows.h>

#include <algorithm>
#include <stdexcept>

namespace belmarin::test {

namespace {

// Relative paths written with '/' become Win32 paths. For example, "tmp/a/b" becomes "tmp\a\b".
std::string withBackslashes(std::string_view path)
{
    std::string result(path);
    std::replace(result.begin(), result.end(), '/', '\\');
    return result;
}

std::wstring longPath(const std::string &path) { return withLongPathPrefix(toWide(path)); }

void makeFolders(const std::string &path)
{
    // The search starts at index 3 to step past a drive root. For "C:\a\b", it makes "C:\a", then
    // finds no more separators, makes the whole path and returns. Folders that already exist are
    // passed over.
    for (std::size_t end = path.find('\\', 3); ; end = path.find('\\', end + 1)) {
        const std::string part = path.substr(0, end);
        if (!::CreateDirectoryW(longPath(part).c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
            throw std::runtime_error("cannot make " + part);
        if (end == std::string::npos)
            return;
    }
}

// Removes everything below `folder` and the folder itself. A junction or a
// link goes as such; what it leads to is not entered.
void removeTree(const std::wstring &folder)
{
    WIN32_FIND_DATAW data{};
    const UniqueFindHandle find(::FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &data,
                                                   FindExSearchNameMatch, nullptr, 0));
    if (find) {
        do {
            const std::wstring name = data.cFileName;
            if (name == L"." || name == L"..")
                continue;
            const std::wstring path = folder + L"\\" + name;
            const DWORD attributes = data.dwFileAttributes;
            const bool link = attributes & FILE_ATTRIBUTE_REPARSE_POINT;
            // Attributes such as read-only are cleared so that the delete or remove below can
            // succeed. A link's attributes are left as they are.
            if (!link)
                ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            // Files are deleted, links to folders are removed without being entered, and real
            // folders are emptied by recursion. Failures are ignored, including the final removal
            // of `folder`.
            if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
                ::DeleteFileW(path.c_str());
            else if (link)
                ::RemoveDirectoryW(path.c_str());
            else
                removeTree(path);
        } while (::FindNextFileW(find.get(), &data));
    }
    ::RemoveDirectoryW(folder.c_str());
}

}  // namespace

ScratchDir::ScratchDir()
{
    const std::string root = withBackslashes(BELMARIN_SCRATCH_ROOT);
    makeFolders(root);
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        // Time, process id and attempt number are mixed, and the remainder modulo 1,000,000 names
        // the folder. CreateDirectoryW fails on a name in use, so a clash moves on to the next
        // attempt, and the constructor throws after 100 of them.
        const unsigned long long seed = ::GetTickCount64() * 31 + ::GetCurrentProcessId() * 7 + attempt;
        const std::string candidate = root + "\\t-" + std::to_string(seed % 1'000'000);
        if (::CreateDirectoryW(longPath(candidate).c_str(), nullptr)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot make a folder below " + root);
}

// Removal goes through the long-path prefix, so trees deeper than MAX_PATH made by the tests are
// removed too.
ScratchDir::~ScratchDir() { removeTree(longPath(path_)); }

std::string ScratchDir::operator/(std::string_view relative) const { return path_ + "\\" + withBackslashes(relative); }

std::string ScratchDir::makeDir(std::string_view relative) const
{
    const std::string full = *this / relative;
    makeFolders(full);
    return full;
}

std::string ScratchDir::makeFile(std::string_view relative, std::uint64_t size) const
{
    const std::string full = *this / relative;
    // Every folder above the file is made first, up to the last backslash.
    makeFolders(full.substr(0, full.rfind('\\')));
    const UniqueHandle file(::CreateFileW(longPath(full).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        throw std::runtime_error("cannot make " + full);
    // The file is filled with 'x' in 64 KiB writes. A size of 70000 writes 65536 bytes, then 4464;
    // a size of 0 leaves the file empty.
    const std::string chunk(64 * 1024, 'x');
    for (std::uint64_t left = size; left > 0;) {
        const DWORD n = static_cast<DWORD>(std::min<std::uint64_t>(left, chunk.size()));
        DWORD written = 0;
        if (!::WriteFile(file.get(), chunk.data(), n, &written, nullptr) || written != n)
            throw std::runtime_error("cannot write " + full);
        left -= n;
    }
    return full;
}

// GetTempPath2W and GetTempPathW both look at TMP first.
ScopedTmpdir::ScopedTmpdir(const std::string &value)
{
    // 32768 wide characters is the longest an environment value can be. An unset TMP returns 0 and
    // leaves `old_` empty, so the destructor then deletes TMP instead of restoring it.
    std::wstring old(32768, L'\0');
    const DWORD length = ::GetEnvironmentVariableW(L"TMP", old.data(), static_cast<DWORD>(old.size()));
    if (length > 0 && length < old.size())
        old_ = toUtf8(std::wstring_view(old.data(), length));
    ::SetEnvironmentVariableW(L"TMP", toWide(value).c_str());
}

ScopedTmpdir::~ScopedTmpdir()
{
    ::SetEnvironmentVariableW(L"TMP", old_ ? toWide(*old_).c_str() : nullptr);
}

}  // namespace belmarin::test
