/*
 * Moves and closes the socket descriptor that a SocketHandle owns, and fetches the shared
 * BaseState.
 */
#include "base/base_state.h"

#include "base/program_state.h"

#include <unistd.h>

SocketHandle& SocketHandle::operator=(SocketHandle&& other) noexcept {
    // Moving onto itself would close the descriptor.
    if (this != &other) {
        Reset(other.fd_);
        other.fd_ = -1;
    }
    return *this;
}

SocketHandle::~SocketHandle() {
    Reset(-1);
}

void SocketHandle::Reset(int fd) {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
}

BaseState& Base() {
    return ProgramState<BaseState>();
}
