// A copy whose owner gives the selection to the next copy while one of our conversions is on its way to it: the order
// of the events is driven by two owners, one holding the request until the other has taken the selection, not by
// time.

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

#include <QDateTime>
#include <QProcess>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include "Clipboard/PasteboardWatcher.h"
#include "ClipboardX11/SystemPasteboardReader.h"
#include "Common/SessionDisplay.h"
#include "Common/WaitUntil.h"
#include "QvTestPaths.h"

namespace qv::clipboard {
namespace {

using namespace std::chrono_literals;
using qv::test::waitUntil;

// A qv-clipowner offering one text, told what to do by lines on its stdin.
class TextOwner final {
public:
    explicit TextOwner(QStringList args)
    {
        m_process.start(CLIPOWNER_PATH, args);
        m_started = saidLine("owner ");
    }
    ~TextOwner()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    bool started() const { return m_started; }
    bool saidLine(const QByteArray& prefix)
    {
        const QByteArray line = '\n' + prefix;
        const auto said = [&] { return m_said.startsWith(prefix) || m_said.contains(line); };
        return waitUntil([&] {
                   m_said += m_process.readAllStandardOutput();
                   return said() || m_process.state() == QProcess::NotRunning;
               })
               && said();
    }
    void tell(const QByteArray& line) { m_process.write(line + "\n"); }
    QByteArray said()
    {
        m_said += m_process.readAllStandardOutput();
        return m_said;
    }

private:
    QProcess m_process;
    QByteArray m_said;
    bool m_started = false;
};

// A reader and its watcher as the agent runs them, with the texts captured in order. The bounds are beyond the
// test's own: a read that waited for a silent owner's bound fails the test.
class Capturing final {
public:
    Capturing()
    {
        auto options = SystemPasteboardReader::defaultOptions();
        options.inactivityTimeout = 10min;
        options.overallTimeout = 10min;
        options.setupTimeout = 30s;
        auto started = SystemPasteboardReader::start({}, options);
        if (!started)
            return;
        m_reader = *started;
        m_watcher = std::make_unique<PasteboardWatcher>(m_reader, 1h, [] { return QDateTime::currentDateTimeUtc(); });
        QObject::connect(m_watcher.get(), &PasteboardWatcher::captured, [this](const ClipboardItem& item) {
            if (const auto* text = std::get_if<payload::Text>(&item.payload()))
                m_texts.append(text->text);
        });
        m_watcher->start();
    }
    /// Whether the reader started and changes are announced.
    bool announced() const { return m_watcher && m_watcher->isAnnounced(); }
    const QStringList& texts() const { return m_texts; }
    std::string joined() const { return m_texts.join(u'|').toStdString(); }
    qint64 missed() const { return m_watcher->missedChanges(); }
    qint64 changeCount() const { return m_reader->changeCount(); }

private:
    std::shared_ptr<SystemPasteboardReader> m_reader;
    std::unique_ptr<PasteboardWatcher> m_watcher;
    QStringList m_texts;
};

// A conversion that reached the owner before the next copy took the selection is answered by that owner alone: its
// text is the first copy's and is captured; one asked after the change would go to the next owner, so a copy whose
// targets came after the change is not read further. An owner that refuses or ends after the change holds nothing up:
// the next copy is read at once, far within the reader's bound for a silent owner.
TEST(SelectionHandOverTest, AnAnswerOnItsWayWhenTheNextCopyTookTheSelectionIsTheFirstCopys)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    struct Case {
        const char* name;
        const char* handOverOn;
        const char* then;
        QStringList captured;
        // Changes read in part only: after a refusal, the other text targets the owner offered would be asked of the
        // next owner.
        qint64 missed;
    };
    const Case cases[] = {
        {"the text answered after the change", "UTF8_STRING", "answer", {"first copy", "second copy"}, 0},
        {"the text refused after the change", "UTF8_STRING", "refuse", {"second copy"}, 1},
        {"the owner ended before answering", "UTF8_STRING", "end", {"second copy"}, 1},
        {"the targets answered after the change", "TARGETS", "answer", {"second copy"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Capturing capturing;
        ASSERT_TRUE(capturing.announced());
        TextOwner first({QStringLiteral("--text"), QStringLiteral("first copy"), QStringLiteral("--hold"),
                         QString::fromLatin1(c.handOverOn)});
        ASSERT_TRUE(first.started());
        ASSERT_TRUE(first.saidLine("holding "));
        // Once it says it owns, the server has counted the change: the reader hears of it before any answer.
        TextOwner second({QStringLiteral("--text"), QStringLiteral("second copy")});
        ASSERT_TRUE(second.started());
        first.tell(c.then);
        ASSERT_TRUE(waitUntil([&] { return capturing.texts().contains(QStringLiteral("second copy")); }))
            << capturing.joined();
        EXPECT_EQ(capturing.joined(), c.captured.join(u'|').toStdString());
        EXPECT_EQ(capturing.missed(), c.missed) << first.said().toStdString() << "--" << second.said().toStdString();
    }
}

// Copies that come and go while an earlier copy's answer is still awaited are each asked the moment they own the
// selection, not after that answer: every copy whose owner answered while it owned is captured, in the order of the
// copies. Each later copy takes the selection only once the one before it sent its text, and the first answers last.
TEST(SelectionHandOverTest, CopiesMadeWhileAnEarlierOneIsStillReadAreEachReadWhileTheyOwn)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    for (const int behind : {1, 5}) {
        SCOPED_TRACE(behind);
        Capturing capturing;
        ASSERT_TRUE(capturing.announced());
        QStringList copied{QStringLiteral("held copy")};
        TextOwner held(
            {QStringLiteral("--text"), copied.front(), QStringLiteral("--hold"), QStringLiteral("UTF8_STRING")});
        ASSERT_TRUE(held.started());
        ASSERT_TRUE(held.saidLine("holding "));
        std::vector<std::unique_ptr<TextOwner>> later;
        for (int i = 0; i < behind; ++i) {
            copied.append(QStringLiteral("later copy %1").arg(i));
            // Taking the selection ends the owner before.
            later.push_back(std::make_unique<TextOwner>(QStringList{QStringLiteral("--text"), copied.back()}));
            ASSERT_TRUE(later.back()->started());
            ASSERT_TRUE(later.back()->saidLine("sent UTF8_STRING")) << later.back()->said().toStdString();
        }
        held.tell("answer");
        ASSERT_TRUE(waitUntil([&] { return capturing.texts().size() >= copied.size(); })) << capturing.joined();
        EXPECT_EQ(capturing.joined(), copied.join(u'|').toStdString());
        EXPECT_EQ(capturing.missed(), 0);
    }
}

// One client copying texts with windows of its own, "copy N" from window N, in a process of its own (the reader
// reads no further than the targets of its own process's copies), told what to do over a socket. It answers whatever
// question reaches the window holding the selection, whatever the question's time (as xclip and the suite's burst
// owner do), or as a script says; a question to a window that lost the selection is refused.
class OneClientOwner final {
public:
    OneClientOwner()
    {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(fds[0]);
            ::_exit(Child(fds[1]).run());
        }
        ::close(fds[1]);
        m_fd = fds[0];
        m_ok = m_pid > 0 && said("ready");
    }
    ~OneClientOwner()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    bool ok() const { return m_ok; }

    /// Takes the selection with window `index`, once the server did.
    bool copy(int index) { return tell('c', QByteArray::number(index)); }
    /// While the server is held, only the owner's requests are carried out: the reader's questions wait.
    bool holdServer(bool held) { return tell('h', held ? "1" : "0"); }
    /// The next questions to the window holding the selection are answered (1) or refused (0) in turn; then every
    /// one is refused until the next copy, as by an owner busy making it.
    bool script(const QByteArray& answers) { return tell('s', answers); }
    /// Waits until the script's questions came.
    bool scripted() { return said("scripted"); }
    QByteArray log() { return tell('l', {}) ? m_lastLine : QByteArray(); }

private:
    bool tell(char command, const QByteArray& argument)
    {
        const QByteArray line = command + argument + '\n';
        return ::write(m_fd, line.constData(), size_t(line.size())) == line.size() && said("ok");
    }
    bool said(const QByteArray& word)
    {
        return waitUntil([&] {
            char buffer[4096];
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0)
                m_input.append(buffer, qsizetype(n));
            const qsizetype end = m_input.indexOf('\n');
            if (end < 0)
                return false;
            m_lastLine = m_input.left(end);
            m_input.remove(0, end + 1);
            return m_lastLine.startsWith(word);
        });
    }

    class Child {
    public:
        explicit Child(int fd) : m_fd(fd) {}
        int run()
        {
            m_c = xcb_connect(nullptr, nullptr);
            if (xcb_connection_has_error(m_c))
                return 1;
            m_clipboard = intern("CLIPBOARD");
            m_targets = intern("TARGETS");
            m_utf8 = intern("UTF8_STRING");
            const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
            for (xcb_window_t& w : m_windows) {
                w = xcb_generate_id(m_c);
                xcb_create_window(m_c, XCB_COPY_FROM_PARENT, w, screen->root, -1, -1, 1, 1, 0,
                                  XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
            }
            roundTrip();
            say("ready");
            std::string input;
            for (;;) {
                pollfd fds[2] = {{xcb_get_file_descriptor(m_c), POLLIN, 0}, {m_fd, POLLIN, 0}};
                serve();
                if (::poll(fds, 2, -1) < 0 || xcb_connection_has_error(m_c))
                    return 1;
                serve();
                if (!(fds[1].revents & (POLLIN | POLLHUP)))
                    continue;
                char buffer[256];
                const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
                if (n <= 0)
                    return 0;
                input.append(buffer, size_t(n));
                for (size_t end; (end = input.find('\n')) != std::string::npos; input.erase(0, end + 1))
                    command(input.substr(0, end));
            }
        }

    private:
        void say(const std::string& line) { (void)!::write(m_fd, (line + '\n').data(), line.size() + 1); }
        void roundTrip() { std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr)); }
        xcb_atom_t intern(const char* name)
        {
            auto* r = xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, quint16(std::strlen(name)), name), nullptr);
            const xcb_atom_t atom = r ? r->atom : XCB_NONE;
            std::free(r);
            return atom;
        }
        void command(const std::string& line)
        {
            const std::string argument = line.substr(1);
            if (line[0] == 'c') {
                m_current = std::stoi(argument);
                m_deaf = false;
                xcb_set_selection_owner(m_c, m_windows[size_t(m_current)], m_clipboard, XCB_CURRENT_TIME);
                roundTrip();
            } else if (line[0] == 'h') {
                if (argument == "1")
                    xcb_grab_server(m_c);
                else
                    xcb_ungrab_server(m_c);
                roundTrip();
            } else if (line[0] == 's') {
                m_script = argument;
            }
            say(line[0] == 'l' ? "ok " + m_log : "ok");
            if (line[0] == 's')
                serve();
        }
        void serve()
        {
            while (xcb_generic_event_t* e = xcb_poll_for_event(m_c)) {
                if ((e->response_type & 0x7F) == XCB_SELECTION_REQUEST)
                    answer(*reinterpret_cast<const xcb_selection_request_event_t*>(e));
                std::free(e);
            }
        }
        void answer(const xcb_selection_request_event_t& request)
        {
            xcb_selection_notify_event_t notify{};
            notify.response_type = XCB_SELECTION_NOTIFY;
            notify.time = request.time;
            notify.requestor = request.requestor;
            notify.selection = request.selection;
            notify.target = request.target;
            notify.property = XCB_NONE;
            const bool holds = m_current >= 0 && request.owner == m_windows[size_t(m_current)];
            bool serves = holds && !m_deaf;
            if (serves && !m_script.empty()) {
                serves = m_script[0] == '1';
                m_script.erase(0, 1);
                m_deaf = m_script.empty();
                if (m_deaf)
                    say("scripted");
            }
            for (size_t i = 0; i < m_windows.size(); ++i)
                if (request.owner == m_windows[i])
                    m_log += std::to_string(i) + (request.target == m_targets ? "T" : "U") + (serves ? "+ " : "- ");
            if (serves && request.target == m_targets) {
                const xcb_atom_t offered[] = {m_targets, m_utf8};
                xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, request.requestor, request.property, XCB_ATOM_ATOM, 32,
                                    2, offered);
                notify.property = request.property;
            } else if (serves && request.target == m_utf8) {
                const std::string text = "copy " + std::to_string(m_current);
                xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, request.requestor, request.property, m_utf8, 8,
                                    quint32(text.size()), text.data());
                notify.property = request.property;
            }
            xcb_send_event(m_c, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
            xcb_flush(m_c);
        }

        int m_fd;
        xcb_connection_t* m_c = nullptr;
        xcb_atom_t m_clipboard = XCB_NONE;
        xcb_atom_t m_targets = XCB_NONE;
        xcb_atom_t m_utf8 = XCB_NONE;
        std::array<xcb_window_t, 4> m_windows{};
        int m_current = -1;
        bool m_deaf = false;
        std::string m_script;
        std::string m_log;
    };

    pid_t m_pid = -1;
    int m_fd = -1;
    bool m_ok = false;
    QByteArray m_input;
    QByteArray m_lastLine;
};

// The questions of copy 1 reach the server only once copy 2 took the selection (the server is held meanwhile), so
// they go to copy 2's window, followed by copy 2's own; the owner, one client, answers them as the case says, then
// copies again. Answers given to copy 1's questions are copy 2's: they are kept for copy 2 when they make a whole
// copy (its targets and its text) and copy 2 had no answer of its own; copy 1 is missed.
TEST(SelectionHandOverTest, AnAnswerThatReachedTheNextCopyOfTheSameClientIsThatCopys)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    struct Case {
        const char* name;
        // Copy 1's targets and text, then copy 2's own, as they reach copy 2's window.
        QByteArray answers;
        QStringList captured;
        std::optional<qint64> missed;
    };
    const Case cases[] = {
        {"copy 1's questions answered, copy 2's read after the next copy", "11", {"copy 0", "copy 2", "copy 3"}, 1},
        {"copy 1's questions refused as older than copy 2", "0011", {"copy 0", "copy 2", "copy 3"}, 1},
        // Copy 2 is read again whole, and refused: whether that counts as missed is the watcher's rule.
        {"copy 1's text refused", "10", {"copy 0", "copy 3"}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Capturing capturing;
        ASSERT_TRUE(capturing.announced());
        OneClientOwner owner;
        ASSERT_TRUE(owner.ok());
        // A plain text first: the reader asks this client for its next text beside its targets, in one trip.
        ASSERT_TRUE(owner.copy(0));
        ASSERT_TRUE(waitUntil([&] { return capturing.texts().contains(QStringLiteral("copy 0")); }))
            << capturing.joined();
        const qint64 before = capturing.changeCount();
        ASSERT_TRUE(owner.holdServer(true));
        ASSERT_TRUE(owner.copy(1));
        ASSERT_TRUE(waitUntil([&] { return capturing.changeCount() == before + 1; }));
        ASSERT_TRUE(owner.copy(2));
        ASSERT_TRUE(waitUntil([&] { return capturing.changeCount() == before + 2; }));
        ASSERT_TRUE(owner.script(c.answers));
        ASSERT_TRUE(owner.holdServer(false));
        ASSERT_TRUE(owner.scripted()) << owner.log().constData();
        ASSERT_TRUE(owner.copy(3));
        ASSERT_TRUE(waitUntil([&] { return capturing.texts().contains(QStringLiteral("copy 3")); }))
            << capturing.joined();
        EXPECT_EQ(capturing.joined(), c.captured.join(u'|').toStdString()) << owner.log().constData();
        if (c.missed)
            EXPECT_EQ(capturing.missed(), *c.missed);
    }
}

}  // namespace
}  // namespace qv::clipboard
