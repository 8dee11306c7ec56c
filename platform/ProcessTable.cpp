#include "platform/ProcessTable.h"

#include "platform/DirHandle.h"
#include "platform/ProcFiles.h"

#include <fcntl.h>
#include <linux/kcmp.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace belmarin {

namespace {

constexpr std::array<std::string_view, 3> kNamedFileVariables{"XAUTHORITY=", "ICEAUTHORITY=", "KRB5CCNAME="};

std::vector<pid_t> idsIn(int at, const char *folder)
{
    std::vector<pid_t> ids;
    if (const DirHandle dir = readFolder(UniqueFd(::openat(at, folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC)))) {
        while (const dirent *entry = ::readdir(dir.get())) {
            const auto id = numberOf<pid_t>(entry->d_name);
            if (id && *id > 0)
                ids.push_back(*id);
        }
    }
    return ids;
}

std::optional<FileId> idOf(int at, const char *name)
{
    struct stat status {};
    if (::fstatat(at, name, &status, 0) != 0)
        return std::nullopt;
    return FileId{status.st_dev, status.st_ino};
}

// Every descriptor resolves to the file or folder it holds.
void appendOpenFiles(int taskFolder, std::vector<FileId> &files)
{
    const DirHandle fds = readFolder(UniqueFd(::openat(taskFolder, "fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
    if (!fds)
        return;
    while (const dirent *entry = ::readdir(fds.get())) {
        if (entry->d_name[0] == '.')
            continue;
        if (const auto id = idOf(::dirfd(fds.get()), entry->d_name))
            files.push_back(*id);
    }
}

// A line of a maps file: "start-end perms offset major:minor inode path".
void appendMappedFile(std::string_view line, ProcessTable &table, bool overlay)
{
    for (int skipped = 0; skipped < 3; ++skipped)
        nextField(line);
    const auto device = deviceOf(nextField(line), 16);
    const auto inode = numberOf<ino_t>(nextField(line));
    if (!device || !inode || *inode == 0)
        return;
    table.files.push_back({*device, *inode});
    if (!overlay)
        return;
    table.mappedInodes.push_back(*inode);
    if (const std::size_t path = line.find('/'); path != std::string_view::npos)
        table.paths.emplace_back(line.substr(path));
}

// The path an environment entry such as "KRB5CCNAME=FILE:/tmp/krb5cc_1000"
// names, or nothing for another kind of entry or a credential cache that is
// not a file.
std::optional<std::string_view> namedFileOf(std::string_view entry)
{
    for (const std::string_view variable : kNamedFileVariables) {
        if (!entry.starts_with(variable))
            continue;
        std::string_view value = entry.substr(variable.size());
        if (value.starts_with("FILE:"))
            value.remove_prefix(5);
        if (value.starts_with('/'))
            return value;
    }
    return std::nullopt;
}

void appendNamedFiles(int taskFolder, ProcessTable &table)
{
    const std::string environment = readAll(taskFolder, "environ");
    std::string_view rest = environment;
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find('\0'), rest.size());
        if (const auto path = namedFileOf(rest.substr(0, end))) {
            table.paths.emplace_back(*path);
            // Looked up through the process's own root, which sees what it sees.
            if (const auto id = idOf(taskFolder, ("root" + std::string(*path)).c_str()))
                table.files.push_back(*id);
        }
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
}

// True when the two tasks share the kind of table `what` names; false when
// they do not, or when the kernel cannot say.
bool shareTable(pid_t first, pid_t second, int what)
{
    return ::syscall(SYS_kcmp, first, second, what, 0, 0) == 0;
}

// Tasks that do not share a `what` table with any earlier task of the list.
bool sharesWithAny(const std::vector<pid_t> &read, pid_t task, int what)
{
    return std::any_of(read.begin(), read.end(), [&](pid_t other) { return shareTable(other, task, what); });
}

struct Namespaces {
    struct Seen {
        ino_t inode;
        pid_t pid;
    };
    std::vector<Seen> network;
    std::vector<Seen> mount;
    ino_t ownNetwork = 0;

    static void note(std::vector<Seen> &seen, int processFolder, const char *name, pid_t pid)
    {
        const auto id = idOf(processFolder, name);
        if (id && std::none_of(seen.begin(), seen.end(), [&](const Seen &s) { return s.inode == id->inode; }))
            seen.push_back({id->inode, pid});
    }
};

void readProcess(int processFolder, pid_t pid, ProcessTable &table, bool overlay)
{
    std::vector<pid_t> tasks = idsIn(processFolder, "task");
    if (tasks.empty())
        tasks.push_back(pid);
    std::vector<pid_t> filesRead;
    std::vector<pid_t> foldersRead;
    bool memoryRead = false;
    for (const pid_t task : tasks) {
        const std::string taskName = "task/" + std::to_string(task);
        const UniqueFd taskFolder(::openat(processFolder, taskName.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!taskFolder)
            continue;
        // A thread that called unshare(CLONE_FILES) holds descriptors of its own.
        if (!sharesWithAny(filesRead, task, KCMP_FILES)) {
            appendOpenFiles(taskFolder.get(), table.files);
            filesRead.push_back(task);
        }
        if (!sharesWithAny(foldersRead, task, KCMP_FS)) {
            for (const char *folder : {"cwd", "root"}) {
                if (const auto id = idOf(taskFolder.get(), folder))
                    table.files.push_back(*id);
            }
            foldersRead.push_back(task);
        }
        // Threads share one memory; a main thread that has ended shows none.
        if (!memoryRead) {
            const std::string maps = readAll(taskFolder.get(), "maps");
            forEachLine(maps, [&](std::string_view line) { appendMappedFile(line, table, overlay); });
            if (!maps.empty()) {
                appendNamedFiles(taskFolder.get(), table);
                memoryRead = true;
            }
        }
    }
}

}  // namespace

bool readProcessTable(ProcessTable &table, bool overlay)
{
    struct statfs fileSystem {};
    const UniqueFd proc(::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!proc || ::fstatfs(proc.get(), &fileSystem) != 0 || fileSystem.f_type != PROC_SUPER_MAGIC)
        return false;
    Namespaces namespaces;
    if (const auto own = idOf(proc.get(), "self/ns/net"))
        namespaces.ownNetwork = own->inode;
    const pid_t self = ::getpid();
    bool sawSelf = false;
    for (const pid_t pid : idsIn(proc.get(), ".")) {
        // A process that ends meanwhile just yields nothing.
        const UniqueFd process(::openat(proc.get(), std::to_string(pid).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!process)
            continue;
        sawSelf = sawSelf || pid == self;
        ++table.processes;
        readProcess(process.get(), pid, table, overlay);
        Namespaces::note(namespaces.network, process.get(), "ns/net", pid);
        Namespaces::note(namespaces.mount, process.get(), "ns/mnt", pid);
    }
    for (const auto &seen : namespaces.network) {
        if (seen.inode != namespaces.ownNetwork)
            table.otherNetworkNamespaces.push_back(seen.pid);
    }
    for (const auto &seen : namespaces.mount)
        table.mountNamespaces.push_back(seen.pid);
    // A /proc that does not list this very process shows some other world.
    return sawSelf;
}

}  // namespace belmarin
