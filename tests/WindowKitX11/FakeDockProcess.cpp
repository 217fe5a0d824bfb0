#include "FakeDockProcess.h"

#include <QDeadlineTimer>

#include "QvTestPaths.h"
#include "X11TestSupport.h"

namespace qv::windowkit::test {

FakeDockProcess::FakeDockProcess(const QStringList& arguments) : m_process(std::make_unique<QProcess>())
{
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->start(qv::test::buildPath(u"tools/qv-fakedock/qv-fakedock"), arguments);
    QString line;
    if (m_process->waitForStarted(kWaitMs) && waitForLine(line) && line.startsWith(QLatin1String("ready ")))
        m_window = line.mid(6).toUInt(nullptr, 0);
}

FakeDockProcess::~FakeDockProcess()
{
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(kWaitMs);
    }
    // The next dock gets this one's window number.
    if (m_window != 0 && m_process->state() == QProcess::NotRunning)
        waitUntilUnmanaged({m_window});
}

bool FakeDockProcess::waitForLine(QString& line)
{
    // A title given for an icon may take the fake dock a while to find.
    for (QDeadlineTimer deadline(3 * kWaitMs); !deadline.hasExpired();) {
        if (m_process->canReadLine()) {
            line = QString::fromUtf8(m_process->readLine()).trimmed();
            return true;
        }
        if (m_process->state() == QProcess::NotRunning)
            return false;
        m_process->waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
    }
    return false;
}

bool FakeDockProcess::command(const QString& line)
{
    m_process->write(line.toUtf8() + '\n');
    QString answer;
    return waitForLine(answer) && answer == QLatin1String("ok");
}

bool FakeDockProcess::quit()
{
    m_process->write("quit\n");
    m_process->closeWriteChannel();
    return m_process->waitForFinished(kWaitMs) && m_process->exitCode() == 0;
}

}  // namespace qv::windowkit::test
