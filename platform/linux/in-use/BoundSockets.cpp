/*
 * Lists the device and inode of each Unix socket bound to a file, taken from the kernel's socket
 * diagnostics over netlink. appendBoundSocketFiles sends one dump request, then reads replies
 * until the kernel ends the dump, and adds each socket's file through appendFileOf.
 * appendBoundSocketFilesOf runs that same read inside another process's network namespace.
 */
#include "platform/linux/in-use/BoundSockets.h"

#include "platform/linux/UniqueFd.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/sysmacros.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

namespace belmarin {

namespace {

// The socket table gives devices in the kernel's own encoding.
dev_t fromKernelDevice(std::uint32_t device) { return makedev(device >> 20, device & 0xfffffU); }

bool requestDump(int sock)
{
    struct {
        nlmsghdr header;
        unix_diag_req request;
    } message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    message.request.sdiag_family = AF_UNIX;
    // Every state, so that listening, connected and unconnected sockets are all dumped. The VFS
    // flag asks for each socket's file.
    message.request.udiag_states = ~0U;
    message.request.udiag_show = UDIAG_SHOW_VFS;
    return ::send(sock, &message, sizeof message, 0) == static_cast<ssize_t>(sizeof message);
}

void appendFileOf(const nlmsghdr *header, std::vector<FileId> &ids)
{
    // A message too short for the fixed socket header holds no socket and is skipped.
    if (header->nlmsg_len < NLMSG_LENGTH(sizeof(unix_diag_msg)))
        return;
    const auto *socketInfo = static_cast<const unix_diag_msg *>(NLMSG_DATA(header));
    int left = static_cast<int>(header->nlmsg_len - NLMSG_LENGTH(sizeof *socketInfo));
    for (auto *attribute = reinterpret_cast<const rtattr *>(socketInfo + 1); RTA_OK(attribute, left);
         attribute = RTA_NEXT(attribute, left)) {
        // A socket not bound to a file has no VFS attribute, so it adds no id.
        if (attribute->rta_type != UNIX_DIAG_VFS || RTA_PAYLOAD(attribute) < sizeof(unix_diag_vfs))
            continue;
        unix_diag_vfs file{};
        std::memcpy(&file, RTA_DATA(attribute), sizeof file);
        // The device packs the major above bit 20, so 0x00800003 becomes makedev(8, 3).
        ids.push_back({fromKernelDevice(file.udiag_vfs_dev), static_cast<ino_t>(file.udiag_vfs_ino)});
    }
}

}  // namespace

bool appendBoundSocketFiles(std::vector<FileId> &ids)
{
    UniqueFd sock(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (!sock || !requestDump(sock.get()))
        return false;

    // Aligned so that headers can be read in place from the buffer.
    alignas(nlmsghdr) std::array<char, 64 * 1024> buffer{};
    for (;;) {
        const ssize_t received = ::recv(sock.get(), buffer.data(), buffer.size(), 0);
        // The dump ended before NLMSG_DONE, so the list is incomplete and false is returned. `ids`
        // may already hold part of it.
        if (received <= 0)
            return false;
        int left = static_cast<int>(received);
        for (auto *header = reinterpret_cast<const nlmsghdr *>(buffer.data()); NLMSG_OK(header, left);
             header = NLMSG_NEXT(header, left)) {
            // A dump may span several receives, and only this message ends it.
            if (header->nlmsg_type == NLMSG_DONE)
                return true;
            if (header->nlmsg_type == NLMSG_ERROR)
                return false;
            appendFileOf(header, ids);
        }
    }
}

bool appendBoundSocketFilesOf(pid_t pid, std::vector<FileId> &ids)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/ns/net";
    const UniqueFd space(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!space)
        return false;
    // The thread writes `read` and `ids`, and join() finishes before either is read.
    bool read = false;
    // Only the thread that enters changes namespace; it ends right after.
    std::thread([&] { read = ::setns(space.get(), CLONE_NEWNET) == 0 && appendBoundSocketFiles(ids); }).join();
    return read;
}

}  // namespace belmarin
