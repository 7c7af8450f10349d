/*
 * Wraps POSIX TCP sockets around two descriptors, the listener and a single client slot, where -1
 * means no client. The constructor resolves, binds and listens; accept() fills the slot, receive()
 * and send() work on it, and disconnect() empties it, which also ends their loops. Both
 * descriptors are non-blocking, so once listening the class sleeps only in poll(): in wait(), and
 * in send() when the kernel takes no more bytes.
 */
#include "debug/gdb_socket.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace emu::gdb {

namespace {

void setNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

}  // namespace

GdbSocket::GdbSocket(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (int e = getaddrinfo(host.c_str(), service.c_str(), &hints, &found); e != 0)
        throw SocketError("cannot listen for GDB on " + host + ": " + gai_strerror(e));
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    const bool ok =
        listener_ >= 0 && bind(listener_, found->ai_addr, found->ai_addrlen) == 0 && listen(listener_, 1) == 0;
    // Kept at once, since freeaddrinfo() and close() may overwrite errno before the message is
    // built.
    const int error = errno;
    freeaddrinfo(found);
    if (!ok) {
        if (listener_ >= 0) close(listener_);
        throw SocketError("cannot listen for GDB on " + host + ":" + service + ": " + std::strerror(error));
    }
    // Lets the loop in accept() end with an error when no connection is waiting, instead of
    // blocking there.
    setNonBlocking(listener_);
    sockaddr_in bound{};
    socklen_t size = sizeof bound;
    // With port 0 the kernel picks the port in bind(), so the real number is read back from the
    // socket.
    getsockname(listener_, reinterpret_cast<sockaddr*>(&bound), &size);
    port_ = ntohs(bound.sin_port);
}

GdbSocket::~GdbSocket() {
    disconnect();
    close(listener_);
}

bool GdbSocket::accept() {
    bool taken = false;
    for (;;) {
        const int fd = ::accept(listener_, nullptr, nullptr);
        if (fd < 0) return taken;
        if (client_ >= 0) {
            close(fd);  // one debugger at a time
            continue;
        }
        setNonBlocking(fd);
        // The reason for an earlier drop stays readable until a new client is taken.
        dropReason_.clear();
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        client_ = fd;
        taken = true;
    }
}

void GdbSocket::wait(int timeoutMs) {
    pollfd fds[2] = {{listener_, POLLIN, 0}, {client_, POLLIN, 0}};
    poll(fds, client_ >= 0 ? 2 : 1, timeoutMs);
}

std::string GdbSocket::receive() {
    std::string out;
    while (client_ >= 0 && out.size() < kReceiveLimit) {
        char buffer[4096];
        // The last read shrinks to what the limit leaves: after 65000 bytes, at most 536 more.
        const ssize_t n = recv(client_, buffer, std::min(sizeof buffer, kReceiveLimit - out.size()), 0);
        if (n > 0) {
            out.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (n < 0 && errno == EINTR) continue;
        // Bytes gathered before the close are still returned, as the emptied slot just ends the
        // loop.
        disconnect();  // closed by GDB, or broken
    }
    return out;
}

void GdbSocket::send(std::string_view bytes) {
    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + std::chrono::milliseconds(sendTimeoutMs_);
    while (client_ >= 0 && !bytes.empty()) {
        const ssize_t n = ::send(client_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            // Progress restarts the time, so a slow reader may take longer than the timeout over a
            // whole reply and stay connected.
            deadline = Clock::now() + std::chrono::milliseconds(sendTimeoutMs_);
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            disconnect();
            return;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            char seconds[32];
            std::snprintf(seconds, sizeof seconds, "%g", sendTimeoutMs_ / 1000.0);
            dropReason_ = std::string("the GDB client has not read its replies for ") + seconds +
                          " s: it is dropped, and the firmware runs on";
            disconnect();
            return;
        }
        // A full buffer or a signal leads here: sleep for the time left at most, then try again.
        pollfd out{client_, POLLOUT, 0};
        poll(&out, 1, static_cast<int>(left));
    }
}

void GdbSocket::disconnect() {
    if (client_ < 0) return;
    close(client_);
    client_ = -1;
}

}  // namespace emu::gdb
