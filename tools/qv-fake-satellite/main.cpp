// Stands in for a document application where tests need one: it checks the system requirement first (so
// QV_SIMULATE_MACOS shows the alert), owns its bundle identifier on the session bus and answers
// app.quorvelle.Application1, recording what reaches it.
//
//   qv-fake-satellite [--name BUNDLE_ID] [--refuse-quit] [--window] [--beacon] [ARGS...]
//
// Without --name the identifier comes from the bundle the program lies in (Contents/Info.json), so a copy
// started by the installer knows who it is. --refuse-quit ignores Quit(); --window shows a window;
// --beacon runs the unsaved-work beacon. Once the name is taken it prints "ready". Each event is one JSON
// line in "$QV_FAKE_SATELLITE_RECORD/<bundle id>.jsonl":
//   {"event":"launch","pid":N,"arguments":[every argument],"activates":"<QV_LAUNCH_ACTIVATES>"}
//   {"event":"activate"}  {"event":"quit"}  {"event":"refused"}
// Lines on standard input: "modified" and "clean" mark the window, "quit" ends the program.
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QSocketNotifier>

#include "QuorvelleCore/Bus/ApplicationIdentity.h"
#include "QuorvelleCore/Foundation/Json.h"
#include "QuorvelleCore/Satellites/ApplicationBundle.h"
#include "QuorvelleCoreUI/SystemRequirementAlert.h"
#include "QuorvelleCoreUI/UnsavedWorkBeacon.h"

namespace {

QString g_bundleID;

void record(QJsonObject event)
{
    const QString folder = qEnvironmentVariable("QV_FAKE_SATELLITE_RECORD");
    if (folder.isEmpty() || g_bundleID.isEmpty())
        return;
    QFile file(folder + u'/' + g_bundleID + QLatin1String(".jsonl"));
    if (file.open(QIODevice::Append | QIODevice::WriteOnly))
        file.write(qv::json::toBytes(event) + '\n');
}

}  // namespace

int main(int argc, char** argv)
{
    qv::SystemRequirementAlert::refuseUnsupportedSystem(qv::SystemRequirement::Program::documentApplication, argc,
                                                        argv);
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Read before the application object exists: it takes "--name" for itself.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QApplication app(argc, argv);

    const qsizetype nameAt = arguments.indexOf(QStringLiteral("--name"));
    if (nameAt >= 0)
        g_bundleID = arguments.value(nameAt + 1);
    else if (const auto bundle = qv::ApplicationBundle::main())
        g_bundleID = bundle->bundleIdentifier().value_or(QString());
    if (g_bundleID.isEmpty()) {
        std::fprintf(stderr, "qv-fake-satellite: no bundle identifier\n");
        return 2;
    }
    const bool refuseQuit = arguments.contains(QStringLiteral("--refuse-quit"));

    qv::ApplicationIdentity::setProcessBundleIdentifier(g_bundleID);
    qv::ApplicationIdentity identity(g_bundleID);
    QObject::connect(&identity, &qv::ApplicationIdentity::activateRequested, &app, [] {
        record({{QStringLiteral("event"), QStringLiteral("activate")}});
    });
    QObject::connect(&identity, &qv::ApplicationIdentity::quitRequested, &app, [refuseQuit] {
        record({{QStringLiteral("event"), QStringLiteral("quit")}});
        if (refuseQuit) {
            record({{QStringLiteral("event"), QStringLiteral("refused")}});
            return;
        }
        QCoreApplication::quit();
    });
    if (!identity.claim())
        return 3;
    record({{QStringLiteral("event"), QStringLiteral("launch")},
            {QStringLiteral("pid"), qint64(::getpid())},
            {QStringLiteral("arguments"), QJsonArray::fromStringList(arguments)},
            {QStringLiteral("activates"), qEnvironmentVariable("QV_LAUNCH_ACTIVATES")}});

    QLabel window(QStringLiteral("qv-fake-satellite %1").arg(g_bundleID));
    window.setObjectName(QStringLiteral("fakeSatelliteWindow"));
    window.setWindowTitle(QStringLiteral("%1[*]").arg(g_bundleID));
    if (arguments.contains(QStringLiteral("--window")))
        window.show();
    if (arguments.contains(QStringLiteral("--beacon")))
        qv::UnsavedWorkBeacon::start();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            return;
        }
        for (const QByteArray& line : QByteArray(buffer, n).split('\n')) {
            if (line == "modified")
                window.setWindowModified(true);
            else if (line == "clean")
                window.setWindowModified(false);
            else if (line == "quit")
                QCoreApplication::quit();
        }
    });

    std::printf("ready\n");
    std::fflush(stdout);
    return QApplication::exec();
}
