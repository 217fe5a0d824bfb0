#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <QByteArray>

namespace qv::windowkit::test {

/// A slow X server for the tests: a proxy in front of the test session's server, on a display of its own (an
/// abstract socket, so no file is made), that forwards everything both ways until told to hold. From the first
/// request a rule matches on, it holds back every reply, error and event the server sends about that request or
/// later ones, in order, until released: to its client the server simply answers late. It can also hide an
/// extension (the server's answer to QueryExtension says it is absent). Descriptors a client passes with its
/// requests (a shared memory file) go on to the server with them.
///
/// Several clients may connect; a rule applies to the first request that matches on any of them.
class SlowServerProxy final {
public:
    /// The part of a request the rules look at.
    struct Request {
        quint8 opcode = 0;
        /// The second byte: an extension's minor opcode, or a core request's small argument.
        quint8 data = 0;
        /// The first four bytes after the header: the window of most window requests.
        quint32 firstWord = 0;
    };
    using Rule = std::function<bool(const Request&)>;

    static constexpr quint8 kGetWindowAttributes = 3;
    static constexpr quint8 kGetProperty = 20;
    static constexpr quint8 kSendEvent = 25;

    /// Starts forwarding to $DISPLAY; `displayName()` is empty when it could not.
    explicit SlowServerProxy(QByteArray hiddenExtension = {});
    ~SlowServerProxy();
    SlowServerProxy(const SlowServerProxy&) = delete;
    SlowServerProxy& operator=(const SlowServerProxy&) = delete;

    /// ":N", for DISPLAY or `X11WindowConnection::open`.
    QByteArray displayName() const { return m_displayName; }

    /// Holds from the next request `rule` matches on. With `swallow` that request never reaches the server: it
    /// goes on as a NoOperation of the same length, so the sequence numbers still agree.
    void holdFrom(Rule rule, bool swallow = false);
    /// Turns the next request `rule` matches on into a NoOperation of the same length, holding nothing back.
    void drop(Rule rule);
    /// Sends what was held and holds nothing more.
    void release();

private:
    struct Link;

    void run();
    void accept();
    /// False once either end closed.
    bool pump(Link& link, bool fromClient);
    /// The complete requests read so far, as they go on to the server.
    QByteArray takeRequests(Link& link);
    void forwardFromServer(Link& link);

    QByteArray m_displayName;
    QByteArray m_hiddenExtension;
    QByteArray m_serverDisplay;
    int m_listener = -1;
    int m_wake = -1;
    std::thread m_thread;
    std::mutex m_mutex;
    Rule m_rule;
    Rule m_dropRule;
    bool m_swallow = false;
    bool m_stop = false;
    std::vector<std::unique_ptr<Link>> m_links;
};

}  // namespace qv::windowkit::test
