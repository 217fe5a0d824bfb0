#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace qv::test {

struct LogRecord {
    QtMsgType type;
    QString category;
    QString message;
};

/// While one is alive, log lines are recorded instead of failing the test. Tests compare the lines
/// they expect; anything at warning level or above outside a capture fails the running test.
class LogCapture final {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QList<LogRecord> records() const;
    /// Messages, optionally only those of one category ("app.quorvelle.settings").
    QStringList messages(const QString& category = {}) const;
    void clear();
};

/// Installs the suite-wide handler; called once by the test main.
void installTestMessageHandler();

}  // namespace qv::test
