#pragma once

#include <chrono>
#include <memory>

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "QuorvelleCore/Foundation/Time.h"

namespace qv::test {

/// Private XDG folders for one test (config, runtime 0700, data, home), set in this process's
/// environment so that child processes inherit them.
class PrivateFolders final {
public:
    PrivateFolders();
    QString root() const { return m_root.path(); }
    QString config() const { return m_root.path() + QStringLiteral("/config"); }
    QString runtime() const { return m_root.path() + QStringLiteral("/runtime"); }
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

/// A wall clock the test moves by hand.
class ManualWallClock final {
public:
    WallClock::time_point now() const { return m_now; }
    void set(WallClock::time_point t) { m_now = t; }
    void advance(WallClock::duration d) { m_now += d; }
    WallNow function()
    {
        return [this] { return m_now; };
    }

private:
    WallClock::time_point m_now = WallClock::now();
};

}  // namespace qv::test
