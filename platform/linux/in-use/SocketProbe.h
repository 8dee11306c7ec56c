// Whether a server listens on a socket file, asked of the socket itself at
// the moment of the delete. A table of bound sockets can miss one (another
// network namespace, a device number that differs from the one stat gives,
// a socket made since the table was read); a connection attempt cannot. It
// is asked only about files no table knows: a socket bound and not (yet)
// listening refuses it as a file nobody binds does, and a server started per
// connection would start.
#pragma once

#include <string>

namespace belmarin {

enum class SocketAnswer {
    nobodyListens,  // the kernel refused the connection: no server listens behind the file
    listening,      // a server accepted, or would when it has room
    unknown,        // no answer (permission, a name too long to reach, anything else)
};

// Tries to connect to the socket file `name` in the folder `parent` (any
// descriptor of it, O_PATH will do), as a stream, a sequenced-packet and a
// datagram client in turn, and drops the connection at once. The socket file
// is reached by name: the caller checks afterwards that it is still the file
// it meant.
SocketAnswer probeSocket(int parent, const std::string &name);

}  // namespace belmarin
