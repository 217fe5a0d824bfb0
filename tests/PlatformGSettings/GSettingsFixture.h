#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv::test {

/// A private GSettings world for child processes: schemas compiled into a temporary folder, the keyfile
/// backend, and private configuration and runtime folders. `run` starts programs inside it.
class GSettingsWorld {
public:
    struct Result {
        int exitCode = -1;
        QString out;
    };

    /// `schemas` is the body of a <schemalist>.
    void create(const QString& schemas)
    {
        ASSERT_TRUE(m_root.isValid());
        const QString dir = m_root.filePath(QStringLiteral("schemas"));
        ASSERT_TRUE(QDir().mkpath(dir));
        QFile xml(dir + QLatin1String("/test.gschema.xml"));
        ASSERT_TRUE(xml.open(QIODevice::WriteOnly));
        xml.write(QStringLiteral("<schemalist>%1</schemalist>").arg(schemas).toUtf8());
        xml.close();
        QProcess compile;
        compile.start(QStringLiteral("glib-compile-schemas"), {dir});
        ASSERT_TRUE(compile.waitForFinished(30000));
        ASSERT_EQ(compile.exitCode(), 0) << compile.readAllStandardError().constData();
        for (const char* sub : {"config", "runtime"})
            ASSERT_TRUE(QDir().mkpath(m_root.filePath(QString::fromLatin1(sub))));
        QFile::setPermissions(m_root.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("GSETTINGS_SCHEMA_DIR"), dir);
        m_env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("keyfile"));
        m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_root.filePath(QStringLiteral("config")));
        m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_root.filePath(QStringLiteral("runtime")));
    }

    QString keyfile() const { return m_root.filePath(QStringLiteral("config/glib-2.0/settings/keyfile")); }
    const QProcessEnvironment& environment() const { return m_env; }

    Result run(const QString& program, const QStringList& args) const
    {
        QProcess p;
        p.setProcessEnvironment(m_env);
        p.start(program, args);
        EXPECT_TRUE(p.waitForFinished(30000));
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()).trimmed()};
    }
    Result gsettings(const QStringList& args) const { return run(QStringLiteral("gsettings"), args); }

private:
    QTemporaryDir m_root;
    QProcessEnvironment m_env;
};

}  // namespace qv::test
