// The stub's TCP side: one listening socket and at most one GDB connected
// to it.  Nothing blocks unless asked to: wait() sleeps until a byte or a
// connection comes or the time runs out, so the simulator's loop can go on
// running the board meanwhile.  A second GDB that connects while one is
// attached is turned away.
//
// Bounded both ways: receive() takes at most kReceiveLimit bytes a call, so
// a client that floods the stub waits in the kernel's buffers (TCP makes it
// wait) instead of growing ours; send() gives up on a client that has taken
// none of a reply's bytes for the send timeout (one that never reads),
// drops it and says why in dropReason().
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

    // The most one receive() returns.
    static constexpr std::size_t kReceiveLimit = 64 * 1024;
    // How long send() waits for a client to take a byte, by default.
    static constexpr int kSendTimeoutMs = 5000;

    int port() const { return port_; }
    bool connected() const { return client_ >= 0; }

    // Takes a waiting connection (true when one was taken now), turning
    // away any beyond the first.
    bool accept();
    // Sleeps up to `timeoutMs` (0: not at all) for a connection or input.
    void wait(int timeoutMs);
    // What the client has sent, at most kReceiveLimit bytes; empty when
    // nothing.  A closed connection is dropped (connected() then false).
    std::string receive();
    // All of `bytes`, unless the client goes away or takes none of them for
    // the send timeout: it is then dropped, dropReason() saying so.
    void send(std::string_view bytes);
    void setSendTimeout(int ms) { sendTimeoutMs_ = ms; }
    void disconnect();
    // Why send() dropped the last client; empty when it did not.
    const std::string& dropReason() const { return dropReason_; }

private:
    int listener_ = -1;
    int client_ = -1;
    int port_ = 0;
    int sendTimeoutMs_ = kSendTimeoutMs;
    std::string dropReason_;
};

}  // namespace emu::gdb
