#pragma once

// The built explorer started in the test session with private folders, home and bus: the set-up its process tests
// share. Every wait is for something to become true, with a bound.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "QuorvelleCore/PrivateSessionBus.h"
#include "QvTestPaths.h"

namespace qv::explorerapp::test {

class ExplorerProcessFixture : public ::testing::Test {
protected:
    static constexpr int kProcessBound = 60000;

    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "runs inside scripts/test-session";
        QString problem;
        ASSERT_TRUE(qv::test::startPrivateSessionBus(&problem)) << problem.toStdString();
        ASSERT_TRUE(m_root.isValid());
        for (const char* folder : {"config", "data", "runtime", "home", "files", "cwd"})
            QDir(m_root.path()).mkpath(QString::fromLatin1(folder));
        QFile::setPermissions(path(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        m_environment.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
        m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("runtime")));
        m_environment.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
        m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_environment.remove(QStringLiteral("QV_TEST_WIDGETS"));
    }

    void TearDown() override
    {
        for (const auto& explorer : m_processes)
            if (explorer->state() != QProcess::NotRunning) {
                explorer->kill();
                explorer->waitForFinished(kProcessBound);
            }
    }

    QString path(const QString& relative) const { return m_root.filePath(relative); }

    /// Starts the program (the built explorer unless told) in the private folders, from the folder "cwd".
    QProcess* launch(const QStringList& arguments, const QString& program = QV_EXPLORER_PATH)
    {
        auto explorer = std::make_unique<QProcess>();
        explorer->setProcessEnvironment(m_environment);
        explorer->setWorkingDirectory(path(QStringLiteral("cwd")));
        explorer->start(program, arguments);
        EXPECT_TRUE(explorer->waitForStarted(kProcessBound));
        m_processes.push_back(std::move(explorer));
        return m_processes.back().get();
    }

    QTemporaryDir m_root;
    QProcessEnvironment m_environment;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

}  // namespace qv::explorerapp::test
