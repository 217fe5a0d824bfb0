// Stands in for the desktop's screen saver on the session bus, for the screen-lock tests.
//
//   qv-fake-screensaver [--no-name]
//
// Takes the name org.freedesktop.ScreenSaver (with --no-name it stays an anonymous client, a sender the
// observers must ignore) and prints "ready". Then reads commands from standard input, one per line:
//   active true|false   emits ActiveChanged on /org/freedesktop/ScreenSaver, then makes a round trip to the bus
//                       daemon, so that every receiver has been sent the signal, and prints "sent"
// It ends at the end of its input. Problems go to standard error with exit status 1.
#include <cstdio>

#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QSocketNotifier>

namespace {

void say(const char* line)
{
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

int fail(const QString& message)
{
    std::fprintf(stderr, "qv-fake-screensaver: %s\n", qPrintable(message));
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const bool named = !args.contains(QStringLiteral("--no-name"));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return fail(QStringLiteral("no session bus"));
    if (named) {
        const auto reply = bus.interface()->registerService(QStringLiteral("org.freedesktop.ScreenSaver"),
                                                            QDBusConnectionInterface::DontQueueService,
                                                            QDBusConnectionInterface::DontAllowReplacement);
        if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered)
            return fail(QStringLiteral("the name org.freedesktop.ScreenSaver is taken"));
    }
    say("ready");

    const auto run = [&bus](const QString& command) -> bool {
        if (command != QLatin1String("active true") && command != QLatin1String("active false")) {
            fail(QStringLiteral("unknown command \"%1\"").arg(command));
            return false;
        }
        QDBusMessage signal =
            QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/ScreenSaver"),
                                       QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("ActiveChanged"));
        signal << (command == QLatin1String("active true"));
        if (!bus.send(signal)) {
            fail(QStringLiteral("the signal could not be sent"));
            return false;
        }
        // The daemon handles one connection's messages in order: once it answered, the signal went out.
        const QDBusMessage ping = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId"));
        if (bus.call(ping, QDBus::Block, 10'000).type() != QDBusMessage::ReplyMessage) {
            fail(QStringLiteral("the bus did not answer"));
            return false;
        }
        say("sent");
        return true;
    };

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    int status = 0;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            app.exit(status);
            return;
        }
        pending.append(buffer, n);
        qsizetype end = 0;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QString command = QString::fromUtf8(pending.left(end)).trimmed();
            pending.remove(0, end + 1);
            if (!run(command))
                status = 1;
        }
    });
    return app.exec();
}
