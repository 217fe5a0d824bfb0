// Stands in for the agent where tests need one on the session bus. In the agent's order it replaces the
// session key, observes preference-pane requests and only then takes its bus name; it then records what
// reaches it, one line per event, in the file named by QV_STUB_AGENT_LOG:
//   ready            the name is taken
//   pane NAME        a verified request to show a pane
//   activate         Activate() was called
//   open PATH...     Open() was called
//   quit             Quit() was called (the stub then exits)
// QV_STUB_AGENT_NAME overrides the bus name ("app.quorvelle.rerur"); QV_STUB_AGENT_KEEP_KEY=1 keeps the
// current key instead of replacing it.
#include <QCoreApplication>
#include <QFile>

#include "QuorvelleCore/Bus/ApplicationIdentity.h"
#include "QuorvelleCore/Bus/PreferencesRequest.h"
#include "QuorvelleCore/Bus/SessionKeychain.h"
#include "QuorvelleCore/Bus/SignedChannel.h"

namespace {

void record(const QString& line)
{
    const QString path = qEnvironmentVariable("QV_STUB_AGENT_LOG");
    if (path.isEmpty())
        return;
    QFile file(path);
    if (file.open(QIODevice::Append | QIODevice::WriteOnly))
        file.write(line.toUtf8() + '\n');
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString name = qEnvironmentVariable("QV_STUB_AGENT_NAME", qv::PreferencesRequest::rerurBundleID);

    if (qEnvironmentVariable("QV_STUB_AGENT_KEEP_KEY") != QLatin1String("1") && !qv::SessionKeychain::rotate())
        return 1;
    auto requests = qv::SignedChannel::rerur().observe(
        qv::PreferencesRequest::notificationName, &app, [](const QJsonObject& payload) {
            record(QStringLiteral("pane ") + qv::PreferencesRequest::pane(payload).value_or(QString()));
        });

    qv::ApplicationIdentity identity(name);
    QObject::connect(&identity, &qv::ApplicationIdentity::activateRequested, &app,
                     [] { record(QStringLiteral("activate")); });
    QObject::connect(&identity, &qv::ApplicationIdentity::openRequested, &app,
                     [](const QStringList& paths) { record(QStringLiteral("open ") + paths.join(QLatin1Char(' '))); });
    QObject::connect(&identity, &qv::ApplicationIdentity::quitRequested, &app, [] {
        record(QStringLiteral("quit"));
        QCoreApplication::quit();
    });
    if (!identity.claim())
        return 1;
    record(QStringLiteral("ready"));
    return QCoreApplication::exec();
}
