#include "platform/InUseFiles.h"

#include "platform/BoundSockets.h"
#include "platform/DirHandle.h"

#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <string_view>

namespace belmarin {

namespace {

DirHandle openDir(int at, const char *name)
{
    return readFolder(UniqueFd(::openat(at, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
}

bool isProcessId(std::string_view name)
{
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string readAll(int at, const char *name)
{
    std::string text;
    UniqueFd fd(::openat(at, name, O_RDONLY | O_CLOEXEC));
    if (!fd)
        return text;
    std::array<char, 16 * 1024> chunk{};
    for (;;) {
        const ssize_t n = ::read(fd.get(), chunk.data(), chunk.size());
        if (n <= 0)
            break;
        text.append(chunk.data(), static_cast<std::size_t>(n));
    }
    return text;
}

// Reads the descriptors of one process; each resolves to the file it holds.
void appendOpenFiles(int processFolder, std::vector<FileId> &ids)
{
    const DirHandle fds = openDir(processFolder, "fd");
    if (!fds)
        return;
    while (const dirent *entry = ::readdir(fds.get())) {
        struct stat status {};
        if (::fstatat(::dirfd(fds.get()), entry->d_name, &status, 0) == 0 && !S_ISDIR(status.st_mode))
            ids.push_back({status.st_dev, status.st_ino});
    }
}

// The next space-separated field of `line`, consumed.
std::string_view nextField(std::string_view &line)
{
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        line = {};
        return {};
    }
    line.remove_prefix(start);
    const std::size_t end = std::min(line.find(' '), line.size());
    const std::string_view field = line.substr(0, end);
    line.remove_prefix(end);
    return field;
}

template <typename Number>
bool parse(std::string_view text, Number &value, int base)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return error == std::errc() && end == text.data() + text.size();
}

// Hands every line of `text` to `append`.
void appendLines(const std::string &text, std::vector<FileId> &ids,
                 void (*append)(std::string_view, std::vector<FileId> &))
{
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        append(rest.substr(0, end), ids);
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
}

// A line of a maps file: "start-end perms offset major:minor inode path".
void appendMappedFile(std::string_view line, std::vector<FileId> &ids)
{
    for (int skipped = 0; skipped < 3; ++skipped)
        nextField(line);
    const std::string_view device = nextField(line);
    const std::string_view inodeText = nextField(line);
    const std::size_t colon = device.find(':');
    unsigned int major = 0;
    unsigned int minor = 0;
    ino_t inode = 0;
    if (colon == std::string_view::npos || !parse(device.substr(0, colon), major, 16) ||
        !parse(device.substr(colon + 1), minor, 16) || !parse(inodeText, inode, 10) || inode == 0)
        return;
    ids.push_back({makedev(major, minor), inode});
}

// A mapping outlives the descriptor it was made from.
void appendMappedFiles(int processFolder, std::vector<FileId> &ids)
{
    appendLines(readAll(processFolder, "maps"), ids, appendMappedFile);
}

void appendLockedFile(std::string_view line, std::vector<FileId> &ids)
{
    if (const auto id = lockedFileOf(line))
        ids.push_back(*id);
}

}  // namespace

std::optional<FileId> lockedFileOf(std::string_view line)
{
    // The id is the one field with two colons; "1:" and "->" come before it.
    std::string_view field;
    do {
        field = nextField(line);
    } while (!field.empty() && std::count(field.begin(), field.end(), ':') != 2);
    const std::size_t first = field.find(':');
    const std::size_t second = field.find(':', first + 1);
    unsigned int major = 0;
    unsigned int minor = 0;
    ino_t inode = 0;
    if (field.empty() || !parse(field.substr(0, first), major, 16) ||
        !parse(field.substr(first + 1, second - first - 1), minor, 16) ||
        !parse(field.substr(second + 1), inode, 10))
        return std::nullopt;
    return FileId{makedev(major, minor), inode};
}

InUseFiles InUseFiles::takePicture(std::string_view, const PictureSources &)
{
    InUseFiles picture;
    std::vector<FileId> &ids = picture.ids_;
    // Without privileges only this user's processes can be looked at; their
    // files are the ones this user could delete.
    if (const DirHandle proc = openDir(AT_FDCWD, "/proc")) {
        while (const dirent *entry = ::readdir(proc.get())) {
            if (!isProcessId(entry->d_name))
                continue;
            // A process that ends meanwhile just yields nothing.
            const UniqueFd process(::openat(::dirfd(proc.get()), entry->d_name, O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (!process)
                continue;
            appendOpenFiles(process.get(), ids);
            appendMappedFiles(process.get(), ids);
        }
    }
    appendLines(readAll(AT_FDCWD, "/proc/locks"), ids, appendLockedFile);
    picture.everySocketLive_ = !appendBoundSocketFiles(ids);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return picture;
}

KeepReason InUseFiles::judgeFile(const EntryFacts &entry) const
{
    return contains(entry.status) ? KeepReason::inUse : KeepReason::none;
}

KeepReason InUseFiles::judgeFolder(const EntryFacts &) const { return KeepReason::none; }

bool InUseFiles::contains(const struct stat &status) const
{
    if (everySocketLive_ && S_ISSOCK(status.st_mode))
        return true;
    return std::binary_search(ids_.begin(), ids_.end(), FileId{status.st_dev, status.st_ino});
}

}  // namespace belmarin
