#pragma once

#include <thread>

namespace qv::platform::test {

/// An X server that accepts the connection, answers the setup with one 640 by 480 screen and then never answers
/// again: the other end of a socket pair, served by a thread until the connection request has been answered.
class SilentXServer final {
public:
    SilentXServer();
    ~SilentXServer();
    SilentXServer(const SilentXServer&) = delete;
    SilentXServer& operator=(const SilentXServer&) = delete;

    /// The client's end, for xcb_connect_to_fd (which takes it over); -1 when no socket pair could be made.
    int clientEnd() const { return m_client; }

private:
    int m_client = -1;
    int m_server = -1;
    std::thread m_thread;
};

}  // namespace qv::platform::test
