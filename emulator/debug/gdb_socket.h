// The stub's TCP side: one listening socket and at most one GDB connected
// to it.  Nothing blocks unless asked to: wait() sleeps until a byte or a
// connection comes or the time runs out, so the simulator's loop can go on
// running the board meanwhile.  A second GDB that connects while one is
// attached is turned away.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace emu::gdb {

class SocketError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class GdbSocket {
public:
    // Listens on host:port (port 0: any free one).  Throws SocketError.
    GdbSocket(const std::string& host, int port);
    ~GdbSocket();
    GdbSocket(const GdbSocket&) = delete;
    GdbSocket& operator=(const GdbSocket&) = delete;

    int port() const { return port_; }
    bool connected() const { return client_ >= 0; }

    // Takes a waiting connection (true when one was taken now), turning
    // away any beyond the first.
    bool accept();
    // Sleeps up to `timeoutMs` (0: not at all) for a connection or input.
    void wait(int timeoutMs);
    // What the client has sent; empty when nothing.  A closed connection
    // is dropped (connected() then false).
    std::string receive();
    void send(std::string_view bytes);
    void disconnect();

private:
    int listener_ = -1;
    int client_ = -1;
    int port_ = 0;
};

}  // namespace emu::gdb
