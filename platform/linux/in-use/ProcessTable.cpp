#include "platform/linux/in-use/ProcessTable.h"

#include "platform/linux/FolderReader.h"
#include "platform/linux/in-use/BoundedLines.h"
#include "platform/linux/in-use/InotifyWatches.h"
#include "platform/linux/in-use/ProcFiles.h"

#include <fcntl.h>
#include <linux/kcmp.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/inotify.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string_view>

namespace belmarin {

namespace {

// Room for a maps line naming a path as long as PATH_MAX, many times over.
constexpr std::size_t kMapsBuffer = 64 * 1024;

constexpr std::array<std::string_view, 3> kNamedFileVariables{"XAUTHORITY=", "ICEAUTHORITY=", "KRB5CCNAME="};

std::optional<FileId> idOf(int at, const char *name)
{
    struct stat status {};
    if (::fstatat(at, name, &status, 0) != 0)
        return std::nullopt;
    return FileId{status.st_dev, status.st_ino};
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

// True when the two tasks share the kind of table `what` names; false when
// they do not, or when the kernel cannot say.
bool shareTable(pid_t first, pid_t second, int what)
{
    return ::syscall(SYS_kcmp, first, second, what, 0, 0) == 0;
}

bool sharesWithAny(const std::vector<pid_t> &tasks, pid_t task, int what)
{
    return std::any_of(tasks.begin(), tasks.end(), [&](pid_t other) { return shareTable(other, task, what); });
}

// One pass over /proc. Every call saved counts: the picture is taken again
// every second of a long clean.
class ProcessWalk {
public:
    ProcessWalk(ProcessTable &table, bool overlay, const EnvironmentLimits &limits, const MapsLimits &mapsLimits)
        : table_(table), overlay_(overlay), limits_(limits), budget_(limits.perPicture), mapsLimits_(mapsLimits),
          mapsBudget_(mapsLimits.perPicture), maps_(kMapsBuffer)
    {
        // Every inotify descriptor shares one anonymous inode: knowing it
        // spares a look at what each of the others is.
        const UniqueFd own(::inotify_init1(IN_CLOEXEC));
        struct stat status {};
        if (own && ::fstat(own.get(), &status) == 0)
            anonymousInode_ = FileId{status.st_dev, status.st_ino};
    }

    bool run()
    {
        struct statfs fileSystem {};
        const UniqueFd proc(::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!proc || ::fstatfs(proc.get(), &fileSystem) != 0 || fileSystem.f_type != PROC_SUPER_MAGIC)
            return false;
        const auto ownNetwork = idOf(proc.get(), "self/ns/net");
        const pid_t self = ::getpid();
        bool sawSelf = false;
        for (const pid_t pid : idsIn(proc.get(), ".")) {
            // A process that ends meanwhile just yields nothing.
            const UniqueFd process(
                ::openat(proc.get(), std::to_string(pid).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (!process)
                continue;
            sawSelf = sawSelf || pid == self;
            ++table_.processes;
            appendUsers(process.get());
            ownProcess_ = pid == self;
            partlyRead_ = false;
            if (!readProcess(process.get())) {
                // What root may not read belongs to a supervisor above this
                // system (a container's manager): no clean could ever see it,
                // and counting it would keep everything no lease covers.
                if (!privileged_)
                    ++table_.unreadable;
                continue;
            }
            if (partlyRead_) {
                ++table_.unreadable;
                table_.partlyRead.push_back(pid);
            }
            noteNamespace(network_, process.get(), "ns/net", pid);
            noteNamespace(mount_, process.get(), "ns/mnt", pid);
        }
        for (const Seen &seen : network_) {
            if (!ownNetwork || seen.inode != ownNetwork->inode)
                table_.otherNetworkNamespaces.push_back(seen.pid);
        }
        for (const Seen &seen : mount_)
            table_.mountNamespaces.push_back(seen.pid);
        // A /proc that does not list this very process shows some other world.
        return sawSelf;
    }

private:
    struct Seen {
        ino_t inode;
        pid_t pid;
    };

    std::vector<pid_t> idsIn(int at, const char *folder)
    {
        std::vector<pid_t> ids;
        const UniqueFd dir(::openat(at, folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        reader_.forEach(dir, [&](std::string_view name, unsigned char) {
            const auto id = numberOf<pid_t>(name);
            if (id && *id > 0)
                ids.push_back(*id);
        });
        return ids;
    }

    // The users a process runs as: its folder is always its effective
    // user's. A set-user-id program (su, sudo) runs as root for the user who
    // started it, whom its status, which anyone may read, names first:
    // "Uid:\t<real>\t<effective>\t<saved>\t<file system>".
    void appendUsers(int process)
    {
        struct stat folder {};
        if (::fstat(process, &folder) != 0)
            return;
        table_.users.push_back(folder.st_uid);
        if (folder.st_uid != 0)
            return;
        forEachLine(readAll(process, "status"), [&](std::string_view line) {
            constexpr std::string_view kUsers = "Uid:\t";
            if (!line.starts_with(kUsers))
                return;
            line.remove_prefix(kUsers.size());
            if (const auto real = numberOf<uid_t>(line.substr(0, line.find('\t'))))
                table_.users.push_back(*real);
        });
    }

    // False when the process may not be looked at.
    bool readProcess(int process)
    {
        // A task folder links once to each of its threads.
        struct stat tasks {};
        if (::fstatat(process, "task", &tasks, 0) == 0 && tasks.st_nlink <= 3)
            return readTask(process, true, true, true);
        std::vector<pid_t> filesRead;
        std::vector<pid_t> foldersRead;
        bool memoryRead = false;
        for (const pid_t task : idsIn(process, "task")) {
            const UniqueFd taskFolder(
                ::openat(process, ("task/" + std::to_string(task)).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (!taskFolder)
                continue;
            // A thread that called unshare(CLONE_FILES) holds descriptors of
            // its own, one that called unshare(CLONE_FS) a working folder.
            const bool files = !sharesWithAny(filesRead, task, KCMP_FILES);
            const bool folders = !sharesWithAny(foldersRead, task, KCMP_FS);
            if (!readTask(taskFolder.get(), files, folders, !memoryRead) && filesRead.empty())
                return false;
            if (files)
                filesRead.push_back(task);
            if (folders)
                foldersRead.push_back(task);
            // Threads share one memory, but a main thread that has ended shows none.
            memoryRead = memoryRead || mappedSomething_;
        }
        return true;
    }

    bool readTask(int task, bool files, bool folders, bool memory)
    {
        if (files && !appendOpenFiles(task))
            return false;
        if (folders) {
            for (const char *folder : {"cwd", "root"}) {
                if (const auto id = idOf(task, folder))
                    table_.files.push_back(*id);
            }
        }
        mappedSomething_ = memory && appendMappedFiles(task);
        // Kernel threads map nothing and have no environment.
        if (mappedSomething_)
            appendNamedFiles(task);
        return true;
    }

    // Every descriptor resolves to the file or folder it holds. False when the
    // task may not be looked at.
    bool appendOpenFiles(int task)
    {
        const UniqueFd fds(::openat(task, "fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!fds)
            return errno != EACCES;
        bool denied = false;
        reader_.forEach(fds, [&](std::string_view name, unsigned char) {
            struct stat status {};
            if (denied || name.front() == '.')
                return;
            if (::fstatat(fds.get(), name.data(), &status, 0) == 0) {
                // This process's own open folders are the services' way in.
                if (!ownProcess_ || !S_ISDIR(status.st_mode))
                    table_.files.push_back({status.st_dev, status.st_ino});
                if (anonymousInode_ && *anonymousInode_ == FileId{status.st_dev, status.st_ino})
                    appendWatches(task, fds.get(), name);
            }
            else
                denied = errno == EACCES;
        });
        return !denied;
    }

    // What the limits leave of the task's maps, a line at a time; sets
    // partlyRead_ when there was more. True when the task maps anything.
    bool appendMappedFiles(int task)
    {
        const UniqueFd file(::openat(task, "maps", O_RDONLY | O_CLOEXEC));
        if (!file)
            return false;
        const std::size_t limit = std::min(mapsLimits_.perProcess, mapsBudget_);
        const LinesRead read = forEachLineWithin(
            file.get(), maps_, limit, [&](std::string_view line, bool whole) { appendMappedFile(line, whole); });
        mapsBudget_ -= read.bytes;
        partlyRead_ = partlyRead_ || read.cut;
        return read.bytes > 0 || read.cut;
    }

    // A line of a maps file: "start-end perms offset major:minor inode path".
    // One cut short still names the file, but not all of its path.
    void appendMappedFile(std::string_view line, bool whole)
    {
        for (int skipped = 0; skipped < 3; ++skipped)
            nextField(line);
        const auto device = deviceOf(nextField(line), 16);
        const auto inode = numberOf<ino_t>(nextField(line));
        if (!device || !inode || *inode == 0)
            return;
        table_.files.push_back({*device, *inode});
        if (!overlay_)
            return;
        table_.mappedInodes.push_back(*inode);
        if (!whole)
            partlyRead_ = true;
        else if (const std::size_t path = line.find('/'); path != std::string_view::npos)
            table_.paths.emplace_back(line.substr(path));
    }

    // What the inotify descriptor `name` watches, if it is one.
    void appendWatches(int task, int fds, std::string_view name)
    {
        std::array<char, 32> target{};
        const ssize_t length = ::readlinkat(fds, name.data(), target.data(), target.size());
        if (length <= 0 || std::string_view(target.data(), static_cast<std::size_t>(length)) != "anon_inode:inotify")
            return;
        appendWatchedFiles(readAll(task, ("fdinfo/" + std::string(name)).c_str()), table_.watched);
    }

    // At most what the limits leave of the environment, in whole entries;
    // sets partlyRead_ when there was more.
    std::string_view readEnvironment(int task)
    {
        const std::size_t limit = std::min(limits_.perProcess, budget_);
        const UniqueFd file(::openat(task, "environ", O_RDONLY | O_CLOEXEC));
        if (!file)
            return {};
        // One byte more than the limit tells whether there was more.
        if (environment_.size() < limit + 1)
            environment_.resize(limit + 1);
        std::size_t filled = 0;
        while (filled < limit + 1) {
            const ssize_t n = ::read(file.get(), environment_.data() + filled, limit + 1 - filled);
            if (n <= 0)
                break;
            filled += static_cast<std::size_t>(n);
        }
        std::string_view read(environment_.data(), std::min(filled, limit));
        budget_ -= read.size();
        if (filled > limit) {
            partlyRead_ = true;
            const std::size_t lastEnd = read.rfind('\0');
            read = read.substr(0, lastEnd == std::string_view::npos ? 0 : lastEnd + 1);
        }
        return read;
    }

    void appendNamedFiles(int task)
    {
        std::string_view rest = readEnvironment(task);
        while (!rest.empty()) {
            const std::size_t end = std::min(rest.find('\0'), rest.size());
            if (const auto path = namedFileOf(rest.substr(0, end))) {
                table_.paths.emplace_back(*path);
                // Looked up through the process's own root, which sees what it sees.
                if (const auto id = idOf(task, ("root" + std::string(*path)).c_str()))
                    table_.files.push_back(*id);
            }
            rest.remove_prefix(std::min(end + 1, rest.size()));
        }
    }

    static void noteNamespace(std::vector<Seen> &seen, int process, const char *name, pid_t pid)
    {
        const auto id = idOf(process, name);
        if (id && std::none_of(seen.begin(), seen.end(), [&](const Seen &s) { return s.inode == id->inode; }))
            seen.push_back({id->inode, pid});
    }

    ProcessTable &table_;
    const bool overlay_;
    const EnvironmentLimits limits_;
    std::size_t budget_;        // environment bytes left for the rest of the walk
    std::vector<char> environment_;  // room for one environment, reused
    const MapsLimits mapsLimits_;
    std::size_t mapsBudget_;    // maps bytes left for the rest of the walk
    std::vector<char> maps_;    // the window maps are read through
    std::optional<FileId> anonymousInode_;
    bool partlyRead_ = false;   // the process read last was not read whole
    const bool privileged_ = ::geteuid() == 0;
    FolderReader reader_;
    std::vector<Seen> network_;
    std::vector<Seen> mount_;
    bool mappedSomething_ = false;  // by the task read last
    bool ownProcess_ = false;       // the process being read is this one
};

}  // namespace

bool readProcessTable(ProcessTable &table, bool overlay, const EnvironmentLimits &limits,
                      const MapsLimits &mapsLimits)
{
    return ProcessWalk(table, overlay, limits, mapsLimits).run();
}

}  // namespace belmarin
