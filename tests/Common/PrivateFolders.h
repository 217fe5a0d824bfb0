#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace qv::test {

/// Private XDG folders for one test (config, runtime 0700, data, cache, home), set in this process's
/// environment so that child processes inherit them.
class PrivateFolders final {
public:
    PrivateFolders();
    QString root() const { return m_root.path(); }
    QString config() const { return m_root.path() + QStringLiteral("/config"); }
    QString runtime() const { return m_root.path() + QStringLiteral("/runtime"); }
    QString data() const { return m_root.path() + QStringLiteral("/data"); }
    QString cache() const { return m_root.path() + QStringLiteral("/cache"); }
    QString settingsFolder() const { return config() + QStringLiteral("/quorvelle"); }
    QString rerurFile() const { return settingsFolder() + QStringLiteral("/app.quorvelle.rerur.sqlite"); }

private:
    QTemporaryDir m_root;
};

struct ProcessResult {
    int exitCode = -1;
    QString out;
    QString err;
};

/// Runs a program to its end (bounded), the event loop turning meanwhile so that bus calls into this
/// process are answered.
ProcessResult runProgram(const QString& program, const QStringList& args,
                         const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

}  // namespace qv::test
