#include "platform/linux/in-use/SocketProbe.h"

#include "platform/linux/UniqueFd.h"

#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>

namespace belmarin {

SocketAnswer probeSocket(int parent, const std::string &name)
{
    // Through the folder's descriptor: the full path may be longer than an
    // address can hold, and the folder is the one already checked.
    const std::string path = "/proc/self/fd/" + std::to_string(parent) + "/" + name;
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path)
        return SocketAnswer::unknown;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    for (const int type : {SOCK_STREAM, SOCK_SEQPACKET, SOCK_DGRAM}) {
        const UniqueFd client(::socket(AF_UNIX, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        if (!client)
            return SocketAnswer::unknown;
        if (::connect(client.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
            return SocketAnswer::listening;
        switch (errno) {
        case ECONNREFUSED:
            return SocketAnswer::nobodyListens;
        case EPROTOTYPE:
            continue;  // a server of another type may listen: ask as one
        case EAGAIN:
        case EINPROGRESS:
            return SocketAnswer::listening;  // its queue is full
        default:
            return SocketAnswer::unknown;
        }
    }
    return SocketAnswer::unknown;
}

}  // namespace belmarin
