#pragma once

#include <functional>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QWidget>

#include "Common/WaitUntil.h"
#include "QvTestPaths.h"

// A module's page of the agent's preferences window on the test session's display, over a suite domain of the
// test's own that qvctl reads too. Header only: the including suite gives the paths of QvTestPaths.h (QVCTL_PATH).
namespace qv::test {

class PreferencesDisplayFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())
            || QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs the test session's display";
        ASSERT_TRUE(m_config.isValid());
        m_previousConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
    }
    void TearDown() override
    {
        if (m_previousConfig.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_previousConfig);
    }

    static bool waitFor(qv::FunctionRef<bool()> condition, int milliseconds = 15000)
    {
        return qv::test::waitUntil(condition, std::chrono::milliseconds(milliseconds));
    }

    /// `qvctl <module> settings` as the other process sees the stored domain; empty on failure.
    static QJsonObject qvctlSettings(const QString& module)
    {
        QProcess qvctl;
        qvctl.start(QVCTL_PATH, {module, QStringLiteral("settings")});
        if (!qvctl.waitForFinished(30000) || qvctl.exitCode() != 0) {
            ADD_FAILURE() << "qvctl " << module.toStdString()
                          << " settings: " << qvctl.readAllStandardError().constData();
            return {};
        }
        return QJsonDocument::fromJson(qvctl.readAllStandardOutput()).object();
    }

    /// Grabs the window's frame from the screen, checks it is drawn (not one flat colour) and keeps it beside the
    /// build as test-artifacts/<fileName>.
    static void keepPicture(QWidget* window, const QString& fileName)
    {
        QCoreApplication::processEvents();
        const QRect frame = window->frameGeometry();
        const QImage shot =
            window->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage();
        ASSERT_EQ(shot.size(), frame.size() * window->devicePixelRatio());
        QSet<QRgb> colours;
        for (int y = 0; y < shot.height() && colours.size() < 2; y += 4)
            for (int x = 0; x < shot.width() && colours.size() < 2; x += 4)
                colours.insert(shot.pixel(x, y));
        EXPECT_GE(colours.size(), 2) << "drawn content, not one flat colour";
        const QString folder = qv::test::buildPath(u"test-artifacts");
        ASSERT_TRUE(QDir().mkpath(folder));
        EXPECT_TRUE(shot.save(folder + QLatin1Char('/') + fileName));
    }

private:
    QTemporaryDir m_config;
    QByteArray m_previousConfig;
};

}  // namespace qv::test
